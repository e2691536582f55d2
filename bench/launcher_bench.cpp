// The launcher against its floors and against an NSIS package of the same job,
// all measured in one run: every round runs each trial once, in an order
// shuffled afresh each round (from a fixed seed) so that drift, and what a
// trial leaves to the next (a large file just written or deleted, a process
// still exiting), hits every program alike; after one warm-up round that is
// not counted. Prints, for each figure, the median, lower quartile and range
// of every program, then the per-round ratios (or differences) that the
// launcher is held to, each beside its target.
// Usage: launcher_bench ROUNDS SECONDS  (stops early once SECONDS have passed,
// though never before 40 rounds)
#include <windows.h>
#include <psapi.h>
#include <winternl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "base/win32_owners.h"
#include "bench/winmain_stamp.h"
#include "content/embedded_blocks.h"
#include "content/packaged_paths.h"
#include "host/win32_host_services.h"
#include "support/launcher_process.h"
#include "support/window_probe.h"
#include "processes.h"

namespace {

constexpr double kNone = NAN;
constexpr DWORD kShowTimeoutMs = 20000;

// Figures, each a row of the table.
constexpr char kVisible[] = "start to window visible, ms";
constexpr char kWinMain[] = "process start to WinMain, ms";
constexpr char kCpu[] = "process CPU time up to visible, ms";
constexpr char kClick[] = "click of button 1 to lesson visible, ms";
constexpr char kWrite[] = "lesson write (create, write, close), ms";
constexpr char kMemoryAtStart[] = "anonymous memory after start, MiB";
constexpr char kMemoryAfterWrite[] = "anonymous memory after the write, MiB";
constexpr char kClose[] = "WM_CLOSE to process exit, ms";

// Programs and writes, each a column of a row.
constexpr char kLauncher[] = "launcher";
constexpr char kStampedLauncher[] = "launcher (stamped build)";
constexpr char kBare[] = "bare window";
constexpr char kBrowser[] = "window with browser";
constexpr char kNsis[] = "NSIS package";
constexpr char kLesson[] = "lesson started directly";
constexpr char kLessonJustWritten[] = "lesson just written, started";
constexpr char kWriteFile[] = "WriteFile floor";
constexpr char kBlockWriteFile[] = "WriteFile floor, the same mapped block";
constexpr char kTouchedBlock[] = "launcher's write, block touched first";
constexpr char kLinuxWrite[] = "Linux write()";

constexpr char kFirstButtonCaption[] = "开始观看教程";

LONGLONG Counter() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

double MsBetween(LONGLONG from, LONGLONG to) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return double(to - from) * 1000.0 / double(f.QuadPart);
}

double MsSince(LONGLONG from) { return MsBetween(from, Counter()); }

double AnonymousMiB(HANDLE process) {
  // Wine reports the process's RssAnon as its pagefile usage.
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof c;
  if (!GetProcessMemoryInfo(process, &c, sizeof c)) return kNone;
  return double(c.PagefileUsage) / (1024.0 * 1024.0);
}

// Wine answers GetProcessTimes of another process with the caller's own times;
// its process list carries each process's real ones (in 10 ms steps).
double CpuMs(DWORD process_id) {
  std::vector<std::uint8_t> list(1 << 20);
  ULONG length = 0;
  if (NtQuerySystemInformation(SystemProcessInformation, list.data(), ULONG(list.size()), &length) != 0)
    return kNone;
  for (std::size_t at = 0;;) {
    const auto* p = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(list.data() + at);
    if (HandleToUlong(p->UniqueProcessId) == process_id)
      return double(p->KernelTime.QuadPart + p->UserTime.QuadPart) / 10000.0;
    if (p->NextEntryOffset == 0) return kNone;
    at += p->NextEntryOffset;
  }
}

// Polls as often as the system lets a thread sleep, so a window is seen
// within about a millisecond of showing.
bool PollUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  const LONGLONG start = Counter();
  while (!done()) {
    if (MsSince(start) > timeout_ms) return false;
    Sleep(1);
  }
  return true;
}

struct FindByCaption {
  const char* caption;
  HWND found;
};

BOOL CALLBACK MatchCaption(HWND w, LPARAM p) {
  auto* search = reinterpret_cast<FindByCaption*>(p);
  char text[64] = "";
  GetWindowTextA(w, text, sizeof text);
  if (lstrcmpA(text, search->caption) != 0) return TRUE;
  search->found = w;
  return FALSE;
}

HWND DescendantWithCaption(HWND top, const char* caption) {
  FindByCaption search{caption, nullptr};
  EnumChildWindows(top, MatchCaption, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The samples of one run: per figure and program, one value per round
// (kNone where that trial failed).
class Samples {
public:
  explicit Samples(int rounds) : rounds_(rounds) {}
  static constexpr int kWarmUp = -1;  // a round whose samples are dropped

  void Add(const std::string& figure, const std::string& program, int round, double value) {
    if (round == kWarmUp) return;
    auto& series = series_[figure + "|" + program];
    series.resize(rounds_, kNone);
    series[round] = value;
  }
  std::vector<double> Of(const std::string& figure, const std::string& program) const {
    const auto it = series_.find(figure + "|" + program);
    return it == series_.end() ? std::vector<double>(rounds_, kNone) : it->second;
  }

private:
  int rounds_;
  std::map<std::string, std::vector<double>> series_;
};

// A program the bench started, ended when the trial is over whatever happened.
class Started {
public:
  Started() = default;
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  ~Started() {
    if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT)
      TerminateProcess(process_.get(), 1);
  }
  bool Start(const std::string& path) {
    std::string command = "\"" + path + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    started_at_ = Counter();
    if (!CreateProcessA(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      return false;
    CloseHandle(pi.hThread);
    process_.reset(pi.hProcess);
    id_ = pi.dwProcessId;
    return true;
  }
  // Waits until the program has a visible top-level window; false if it never does.
  bool WaitForWindow() {
    return PollUntil([&] { return (window_ = FindMainWindowOfAnyClass(id_)) != nullptr; }, kShowTimeoutMs);
  }
  // Closes its window as the close box would and waits for the process to end.
  double CloseAndTimeExit() {
    const LONGLONG asked = Counter();
    PostMessageA(window_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.get(), kShowTimeoutMs) != WAIT_OBJECT_0) return kNone;
    return MsSince(asked);
  }
  // Lets it finish what it does after showing before memory is read.
  void Settle() const {
    WaitForInputIdle(process_.get(), 5000);
    Sleep(300);
  }
  HANDLE process() const { return process_.get(); }
  DWORD id() const { return id_; }
  HWND window() const { return window_; }
  LONGLONG started_at() const { return started_at_; }

private:
  OwnedHandle process_;
  DWORD id_ = 0;
  HWND window_ = nullptr;
  LONGLONG started_at_ = 0;
};

// Sees the lesson's window appear, however the lesson was started: a visible
// top-level window of a process whose executable is named like the lesson.
// Each process is looked up once, so every poll costs about what watching a
// known process costs, whichever way the lesson came.
class LessonWatch {
public:
  bool Visible() {
    EnumWindows(Check, reinterpret_cast<LPARAM>(this));
    return seen_;
  }

private:
  static BOOL CALLBACK Check(HWND w, LPARAM self) {
    auto* watch = reinterpret_cast<LessonWatch*>(self);
    if (!IsWindowVisible(w)) return TRUE;
    DWORD id = 0;
    GetWindowThreadProcessId(w, &id);
    auto known = watch->is_lesson_.find(id);
    if (known == watch->is_lesson_.end()) known = watch->is_lesson_.emplace(id, IsLesson(id)).first;
    const bool lesson = known->second;
    watch->seen_ = lesson;
    return !lesson;
  }
  static bool IsLesson(DWORD id) {
    const OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    char path[MAX_PATH];
    DWORD length = MAX_PATH;
    if (!process || !QueryFullProcessImageNameA(process.get(), 0, path, &length)) return false;
    const char* slash = std::strrchr(path, '\\');
    return lstrcmpiA(slash ? slash + 1 : path, kTutorialProcessName) == 0;
  }

  std::map<DWORD, bool> is_lesson_;
  bool seen_ = false;
};

// Whether the lesson still runs or its folder is still there after a close.
bool LeftLessonBehind() {
  return !ProcessesNamed(kTutorialProcessName).empty() ||
         GetFileAttributesA(kWorkingFolder) != INVALID_FILE_ATTRIBUTES;
}

class Bench {
public:
  explicit Bench(int rounds) : samples_(rounds) {
    stamp_.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONGLONG),
                                    kWinMainStampName));
    stamp_view_ = static_cast<LONGLONG*>(MapViewOfFile(stamp_.get(), FILE_MAP_WRITE, 0, 0, sizeof(LONGLONG)));
    CreateDirectoryA("C:\\bench", nullptr);
    host_.WriteBlockToFile(kLessonAlone, TutorialImage());
  }
  ~Bench() {
    UnmapViewOfFile(stamp_view_);
    DeleteFileA(kLessonAlone);
    RemoveDirectoryA("C:\\bench");
  }

  // The trials of one round, in their fixed order; each round starts at another.
  std::vector<std::function<void(int)>> Trials() {
    return {
        [this](int r) { Program(r, kLauncher, "launcher.exe", true); },
        [this](int r) { StampedLauncher(r); },
        [this](int r) { Program(r, kBare, "bare_window.exe", false); },
        [this](int r) { Program(r, kBrowser, "browser_window.exe", false); },
        [this](int r) { Program(r, kNsis, "nsis_peer.exe", true); },
        [this](int r) { LessonAlone(r, false); },
        [this](int r) { LessonAlone(r, true); },
        [this](int r) { WriteInFreshProcess(r, kWriteFile, "floor", kFloorTarget); },
        [this](int r) { WriteInFreshProcess(r, kBlockWriteFile, "block-floor", kFloorTarget); },
        [this](int r) { WriteInFreshProcess(r, kLauncher, "block", kTutorialPath); },
        [this](int r) { WriteInFreshProcess(r, kTouchedBlock, "touched-block", kTutorialPath); },
        [this](int r) { LinuxWrite(r); },
    };
  }

  const Samples& samples() const { return samples_; }

private:
  static constexpr char kLessonAlone[] = "C:\\bench\\velto77.exe";
  static constexpr char kFloorTarget[] = "C:\\Program Files\\zorvalin\\floor-write.bin";
  static constexpr char kLinuxTarget[] = "C:\\Program Files\\zorvalin\\linux-write.bin";
  static constexpr char kLinuxResult[] = "C:\\bench\\linux-write.txt";

  // Start, memory, the first button (for the two that have one) and close.
  void Program(int round, const char* name, const char* file, bool has_lesson_button) {
    *stamp_view_ = 0;
    Started p;
    if (!p.Start(DriverFolder() + file) || !p.WaitForWindow()) {
      std::fprintf(stderr, "round %d: %s showed no window\n", round, name);
      return;
    }
    samples_.Add(kVisible, name, round, MsSince(p.started_at()));
    samples_.Add(kCpu, name, round, CpuMs(p.id()));
    if (*stamp_view_) samples_.Add(kWinMain, name, round, MsBetween(p.started_at(), *stamp_view_));
    p.Settle();
    samples_.Add(kMemoryAtStart, name, round, AnonymousMiB(p.process()));
    if (has_lesson_button) {
      const HWND button = DescendantWithCaption(p.window(), kFirstButtonCaption);
      const LONGLONG clicked = Counter();
      PostMessageA(button, BM_CLICK, 0, 0);
      LessonWatch lesson;
      if (button && PollUntil([&] { return lesson.Visible(); }, kShowTimeoutMs))
        samples_.Add(kClick, name, round, MsSince(clicked));
      else
        std::fprintf(stderr, "round %d: %s started no lesson\n", round, name);
    }
    p.Settle();
    samples_.Add(kMemoryAfterWrite, name, round, AnonymousMiB(p.process()));
    samples_.Add(kClose, name, round, p.CloseAndTimeExit());
    if (has_lesson_button && LeftLessonBehind())
      std::fprintf(stderr, "round %d: %s left the lesson or its folder behind\n", round, name);
    EndAll(kTutorialProcessName);
  }

  // The launcher built with a WinMain stamp, for that one figure.
  void StampedLauncher(int round) {
    *stamp_view_ = 0;
    Started p;
    if (!p.Start(DriverFolder() + "stamped_launcher.exe") || !p.WaitForWindow() || !*stamp_view_) {
      std::fprintf(stderr, "round %d: the stamped launcher showed no window\n", round);
      return;
    }
    samples_.Add(kWinMain, kStampedLauncher, round, MsBetween(p.started_at(), *stamp_view_));
    p.Settle();
    p.CloseAndTimeExit();
  }

  // The lesson from the copy made at the start of the run; or, to tell the
  // start of a file that has only just been written from the write itself,
  // from the launcher's own path right after an untimed write.
  void LessonAlone(int round, bool just_written) {
    const char* name = just_written ? kLessonJustWritten : kLesson;
    const char* path = just_written ? kTutorialPath : kLessonAlone;
    if (just_written) {
      CreateDirectoryA(kWorkingFolder, nullptr);
      host_.WriteBlockToFile(kTutorialPath, TutorialImage());
    }
    {
      Started p;
      LessonWatch lesson;
      if (!p.Start(path) || !PollUntil([&] { return lesson.Visible(); }, kShowTimeoutMs)) {
        std::fprintf(stderr, "round %d: the %s showed no window\n", round, name);
        return;
      }
      samples_.Add(kClick, name, round, MsSince(p.started_at()));
      if (p.WaitForWindow()) {
        p.Settle();
        p.CloseAndTimeExit();
      }
    }
    if (just_written) DeleteFileA(kTutorialPath);
  }

  // Each write in a process of its own: the launcher writes once in its life,
  // from a block it has not touched before.
  void WriteInFreshProcess(int round, const char* name, const char* mode, const char* target) {
    CreateDirectoryA(kWorkingFolder, nullptr);
    std::string command = "\"" + DriverFolder() + "write_once.exe\" " + mode + " \"" + target + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &si, &pi))
      return;
    const OwnedHandle process(pi.hProcess), thread(pi.hThread);
    DWORD microseconds = 0;
    if (WaitForSingleObject(process.get(), kShowTimeoutMs) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process.get(), &microseconds) && microseconds > 0)
      samples_.Add(kWrite, name, round, microseconds / 1000.0);
    DeleteFileA(target);
  }

  void LinuxWrite(int round) {
    CreateDirectoryA(kWorkingFolder, nullptr);
    DeleteFileA(kLinuxResult);
    // Wine starts a Linux program from CreateProcess but hands back no handle.
    std::string command = "\"" + DriverFolder() + "linux_write\" " +
                                std::to_string(TutorialImage()->size()) +
                                " \"" + UnixPath(kLinuxTarget) + "\" \"" + UnixPath(kLinuxResult) + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      return;
    const OwnedHandle process(pi.hProcess), thread(pi.hThread);
    const auto reported = [] { return GetFileAttributesA(kLinuxResult) != INVALID_FILE_ATTRIBUTES; };
    if (!PollUntil(reported, 10000)) return;
    FILE* result = std::fopen(kLinuxResult, "r");
    double ms;
    if (result && std::fscanf(result, "%lf", &ms) == 1) samples_.Add(kWrite, kLinuxWrite, round, ms);
    if (result) std::fclose(result);
    DeleteFileA(kLinuxResult);
  }

  // Wine's own mapping of a Windows path to the Linux one.
  static std::string UnixPath(const char* windows_path) {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    static const auto to_unix =
        reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, windows_path, -1, wide, MAX_PATH);
    char* unix_path = to_unix ? to_unix(wide) : nullptr;
    const std::string path = unix_path ? unix_path : "";
    if (unix_path) HeapFree(GetProcessHeap(), 0, unix_path);
    return path;
  }

  Samples samples_;
  OwnedHandle stamp_;
  LONGLONG* stamp_view_ = nullptr;
  Win32HostServices host_;
};

// ---- the table ----

std::vector<double> Present(std::vector<double> v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
  std::sort(v.begin(), v.end());
  return v;
}

double Quantile(const std::vector<double>& sorted, double q) {
  const double at = q * double(sorted.size() - 1);
  const size_t below = size_t(at);
  const double above = below + 1 < sorted.size() ? sorted[below + 1] : sorted[below];
  return sorted[below] + (above - sorted[below]) * (at - double(below));
}

void PrintSpread(const char* label, const std::vector<double>& values, int decimals, const char* tail = "") {
  const std::vector<double> v = Present(values);
  if (v.empty()) {
    std::printf("  %-56s %s\n", label, "n/a");
    return;
  }
  std::printf("  %-56s %9.*f %9.*f %9.*f - %-9.*f %3zu %s\n", label, decimals, Quantile(v, 0.5), decimals,
              Quantile(v, 0.25), decimals, v.front(), decimals, v.back(), v.size(), tail);
}

struct Comparison {
  const char* figure;
  const char* ours;
  const char* against;
  bool difference;  // ours - against, else ours / against
  double target;    // the median must be at most this
};

void PrintComparison(const Samples& s, const Comparison& c) {
  const std::vector<double> a = s.Of(c.figure, c.ours), b = s.Of(c.figure, c.against);
  std::vector<double> per_round;
  for (size_t i = 0; i < a.size(); ++i) per_round.push_back(c.difference ? a[i] - b[i] : a[i] / b[i]);
  const std::vector<double> v = Present(per_round);
  char label[160];
  std::snprintf(label, sizeof label, "%s %s %s", c.ours, c.difference ? "-" : "/", c.against);
  char target[64] = "";
  if (!std::isnan(c.target))
    std::snprintf(target, sizeof target, "target <= %.2f%s: %s", c.target, c.difference ? " MiB" : " x",
                  v.empty() ? "n/a" : Quantile(v, 0.5) <= c.target ? "met" : "MISSED");
  std::printf("%s\n", c.figure);
  PrintSpread(label, per_round, 3, target);
}

void PrintTable(const Samples& s, int rounds, DWORD launcher_extra, DWORD nsis_extra) {
  const char* programs[] = {kLauncher, kStampedLauncher,   kBare,      kBrowser,   kNsis,
                            kLesson,   kLessonJustWritten, kWriteFile, kBlockWriteFile, kTouchedBlock,
                            kLinuxWrite};
  const char* figures[] = {kVisible, kWinMain,       kCpu,           kClick,
                           kWrite,   kMemoryAtStart, kMemoryAfterWrite, kClose};
  std::printf("\n%d measured rounds, order shuffled each round\n\n", rounds);
  std::printf("  %-56s %9s %9s %21s %3s\n", "", "median", "lower q.", "min - max", "n");
  for (const char* figure : figures) {
    std::printf("%s\n", figure);
    for (const char* program : programs) {
      const std::vector<double> v = s.Of(figure, program);
      if (!Present(v).empty()) PrintSpread(program, v, 2);
    }
  }
  std::printf("\nper-round ratios (or differences) of the launcher, median against target\n");
  const Comparison comparisons[] = {
      {kVisible, kLauncher, kBrowser, false, 1.05},
      {kVisible, kLauncher, kNsis, false, 0.75},
      {kWinMain, kStampedLauncher, kBrowser, false, 1.10},
      {kCpu, kLauncher, kBrowser, false, kNone},
      {kClick, kLauncher, kLesson, false, 1.10},
      {kClick, kNsis, kLesson, false, kNone},
      {kClick, kLauncher, kNsis, false, kNone},
      {kClick, kLessonJustWritten, kLesson, false, kNone},
      {kWrite, kLauncher, kBlockWriteFile, false, 1.10},
      {kWrite, kLauncher, kWriteFile, false, kNone},
      {kWrite, kTouchedBlock, kWriteFile, false, kNone},
      {kWrite, kWriteFile, kLinuxWrite, false, kNone},
      {kMemoryAtStart, kLauncher, kBrowser, true, 0.5},
      {kMemoryAfterWrite, kLauncher, kBrowser, true, 1.0},
      {kClose, kLauncher, kBrowser, false, 2.0},
      {kClose, kNsis, kBrowser, false, kNone},
      {kClose, kLauncher, kNsis, false, 1.0},
  };
  for (const Comparison& c : comparisons) PrintComparison(s, c);
  std::printf("\nsize beyond the embedded bytes"
              " (file size minus the lesson's and both documents' lengths)\n");
  std::printf("  %-56s %9lu bytes = %.1f KiB, target <= 80 KiB: %s\n", kLauncher, launcher_extra,
              launcher_extra / 1024.0, launcher_extra <= 80 * 1024 ? "met" : "MISSED");
  std::printf("  %-56s %9lu bytes = %.1f KiB\n", kNsis, nsis_extra, nsis_extra / 1024.0);
}

DWORD SizeBeyondEmbedded(const char* file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA((DriverFolder() + file).c_str(), GetFileExInfoStandard, &data)) return 0;
  return data.nFileSizeLow - static_cast<DWORD>(TutorialImage()->size() + SubmissionNotice()->size() +
                                                TutorialNotes()->size());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 80;
  const double budget_ms = (argc > 2 ? std::atof(argv[2]) : 450.0) * 1000.0;
  Bench bench(rounds);
  const auto trials = bench.Trials();
  // One round to warm the caches and the prefix, counted nowhere.
  for (const auto& trial : trials) trial(Samples::kWarmUp);

  // Not rotated: a rotation keeps each trial behind the same neighbour.
  std::vector<size_t> order(trials.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::mt19937 shuffler(1);
  const LONGLONG start = Counter();
  int done = 0;
  // The time limit never cuts the run below the rounds that make a median worth reading.
  constexpr int kFewestRounds = 40;
  for (int round = 0; round < rounds && (round < kFewestRounds || MsSince(start) < budget_ms);
       ++round, ++done) {
    std::shuffle(order.begin(), order.end(), shuffler);
    for (size_t i : order) trials[i](round);
    std::fprintf(stderr, "round %d done at %.0f s\n", round + 1, MsSince(start) / 1000.0);
  }
  if (done < rounds) std::printf("stopped after %d of %d rounds: the time was up\n", done, rounds);
  PrintTable(bench.samples(), done, SizeBeyondEmbedded("launcher.exe"), SizeBeyondEmbedded("nsis_peer.exe"));
  return 0;
}
