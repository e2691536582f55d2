// The host operations against real files, processes, the shell and message
// boxes of a Wine prefix made for this run.
#include "host/win32_host_services.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/win32_owners.h"
#include "launcher_actions.h"
#include "launcher_process.h"
#include "processes.h"
#include "window_probe.h"

namespace {

const std::string kRoot = "C:\\hosttest";

std::string Folder(const std::string& name) {
  const std::string path = kRoot + "\\" + name;
  CreateDirectoryA(kRoot.c_str(), nullptr);
  CreateDirectoryA(path.c_str(), nullptr);
  return path;
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string ProbeProgram() { return DriverFolder() + "probe_program.exe"; }

// Processes whose parent is this test, by executable name.
std::vector<DWORD> ChildrenNamed(const char* name) { return ProcessesNamed(name, GetCurrentProcessId()); }

bool IsRunning(DWORD id) {
  const OwnedHandle p(OpenProcess(SYNCHRONIZE, FALSE, id));
  return p && WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT;
}

// Everything a test starts ends with it, whatever the outcome.
class HostTest : public testing::Test {
protected:
  void SetUp() override {
    log_ = Folder("logs") + "\\" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    DeleteFileA(log_.c_str());
    SetEnvironmentVariableA("PROBE_LOG", log_.c_str());
    SetEnvironmentVariableA("PROBE_TITLE", "probe");
  }
  void TearDown() override {
    for (const char* name : {"probe_program.exe", "notepad.exe", "velto77.exe", "乗velto77.exe", "Program.exe", "planted_editor.exe"})
      EndAll(name, GetCurrentProcessId());
  }
  // Starts a program the way a stranger would: not through the host.
  DWORD StartStranger(const std::string& path) { return StartProgram("\"" + path + "\"").id; }
  std::string Log() const { return Read(log_); }
  // Whether a call for this one name ended a process.
  bool Terminate(const char* name) {
    const char* const names[] = {name};
    return host.TerminateProcessesByName(names) == 1;
  }

  Win32HostServices host;
  std::string log_;
};

// --- WriteBlockToFile -------------------------------------------------------

TEST_F(HostTest, WriteCreatesTruncatesAndWritesEmptyBlocks) {
  const std::string path = Folder("write") + "\\file.bin";
  DeleteFileA(path.c_str());
  EXPECT_TRUE(host.WriteBlockToFile(path.c_str(), Bytes("first contents")));
  EXPECT_EQ(Read(path), "first contents");
  EXPECT_TRUE(host.WriteBlockToFile(path.c_str(), Bytes("short")));
  EXPECT_EQ(Read(path), "short") << "an existing file is truncated";
  EXPECT_TRUE(host.WriteBlockToFile(path.c_str(), std::span<const std::uint8_t>{}));
  EXPECT_TRUE(Exists(path));
  EXPECT_EQ(Read(path), "");
}

TEST_F(HostTest, WriteThatCannotOpenLeavesEverythingAsItWas) {
  EXPECT_FALSE(host.WriteBlockToFile("", Bytes("x")));
  EXPECT_FALSE(host.WriteBlockToFile((kRoot + "\\no such folder\\file.bin").c_str(), Bytes("x")));
  EXPECT_FALSE(Exists(kRoot + "\\no such folder"));

  // A running executable is held by its process.
  const std::string running = Folder("running") + "\\probe_program.exe";
  ASSERT_TRUE(CopyFileA(ProbeProgram().c_str(), running.c_str(), FALSE));
  const std::string before = Read(running);
  ASSERT_NE(StartStranger(running), 0u);
  EXPECT_FALSE(host.WriteBlockToFile(running.c_str(), Bytes("overwritten")));
  EXPECT_EQ(Read(running), before);
}

// A block the launcher could not find whole is no empty block: writing it
// would leave an empty lesson or document to start or open.
TEST_F(HostTest, WriteOfABlockNotFoundWholeCreatesAndReplacesNothing) {
  const std::string existing = Folder("damaged") + "\\existing.bin", missing = Folder("damaged") + "\\missing.bin";
  Write(existing, "the earlier contents");
  DeleteFileA(missing.c_str());
  EXPECT_FALSE(host.WriteBlockToFile(existing.c_str(), std::nullopt));
  EXPECT_EQ(Read(existing), "the earlier contents");
  EXPECT_FALSE(host.WriteBlockToFile(missing.c_str(), std::nullopt));
  EXPECT_FALSE(Exists(missing));
}

// C:\hosttest\small is a 64 KiB filesystem that the test run mounts.
TEST_F(HostTest, WriteThatFailsMidwayLeavesNoPartialFile) {
  const std::string path = kRoot + "\\small\\too-big.bin";
  ASSERT_TRUE(Exists(kRoot + "\\small")) << "the run's small filesystem is missing";
  const std::string big(1 << 20, 'x');
  EXPECT_FALSE(host.WriteBlockToFile(path.c_str(), Bytes(big)));
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(host.WriteBlockToFile((kRoot + "\\small\\fits.bin").c_str(), Bytes("fits")));
}

// --- FileHoldsBlock -------------------------------------------------------------

TEST_F(HostTest, FileHoldsBlockOnlyWhenLengthAndEveryByteAreTheBlocks) {
  const std::string path = Folder("holds") + "\\file.bin";
  const std::string block = "the packaged bytes";
  const struct {
    const char* what;
    std::optional<std::string> file;  // none: no file there
    PackagedBlock block;
    bool holds;
  } cases[] = {
      {"the same bytes", block, Bytes(block), true},
      {"one byte other", "the packaged bytez", Bytes(block), false},
      {"a byte longer", block + "!", Bytes(block), false},
      {"a byte shorter", block.substr(1), Bytes(block), false},
      {"empty, for a block that is not", "", Bytes(block), false},
      {"empty, for an empty block", "", std::span<const std::uint8_t>{}, true},
      {"no file", std::nullopt, Bytes(block), false},
      {"a block not found whole", "", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(path.c_str());
    if (c.file) Write(path, *c.file);
    EXPECT_EQ(host.FileHoldsBlock(path.c_str(), c.block), c.holds);
  }
  EXPECT_FALSE(host.FileHoldsBlock(Folder("holds").c_str(), std::span<const std::uint8_t>{})) << "a folder";
  EXPECT_FALSE(host.FileHoldsBlock("", std::span<const std::uint8_t>{}));
}

// The case the comparison is for: a running lesson holds its file against writing.
TEST_F(HostTest, FileHoldsBlockReadsARunningExecutable) {
  const std::string running = Folder("holds-running") + "\\probe_program.exe";
  ASSERT_TRUE(CopyFileA(ProbeProgram().c_str(), running.c_str(), FALSE));
  const std::string bytes = Read(running);
  ASSERT_NE(StartStranger(running), 0u);
  ASSERT_FALSE(host.WriteBlockToFile(running.c_str(), Bytes(bytes)));
  EXPECT_TRUE(host.FileHoldsBlock(running.c_str(), Bytes(bytes)));
  std::string other = bytes;
  other.back() ^= 1;
  EXPECT_FALSE(host.FileHoldsBlock(running.c_str(), Bytes(other)));
}

// --- RunProgram ---------------------------------------------------------------

TEST_F(HostTest, RunStartsExactlyTheGivenFileInANormalWindow) {
  const std::string folder = kRoot + "\\Program Files";
  CreateDirectoryA(kRoot.c_str(), nullptr);
  CreateDirectoryA(folder.c_str(), nullptr);
  CreateDirectoryA((folder + "\\zorvalin").c_str(), nullptr);
  const std::string program = folder + "\\zorvalin\\velto77.exe";
  const std::string planted = kRoot + "\\Program.exe";  // where an unquoted path would lead first
  ASSERT_TRUE(CopyFileA(ProbeProgram().c_str(), program.c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(ProbeProgram().c_str(), planted.c_str(), FALSE));

  EXPECT_TRUE(host.RunProgram(program.c_str()));
  ASSERT_TRUE(WaitUntil([&] { return !Log().empty(); }));
  const std::string line = Log();
  EXPECT_EQ(line.substr(0, line.find('|')), program) << line;
  EXPECT_EQ(line.find("Program.exe|"), std::string::npos) << "the planted program ran";

  const std::vector<DWORD> started = ChildrenNamed("velto77.exe");
  ASSERT_EQ(started.size(), 1u);
  HWND window = nullptr;
  WaitUntil([&] {
    window = FindWindowA("ProbeProgram", "probe");
    return window != nullptr;
  });
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_FALSE(IsIconic(window));
  EXPECT_FALSE(IsZoomed(window));
}

// A program started after the failed start logs only once any program the
// failed start had made was already running: then only its line is there.
TEST_F(HostTest, RunOfAMissingFileStartsNothing) {
  EXPECT_FALSE(host.RunProgram((kRoot + "\\missing\\velto77.exe").c_str()));
  EXPECT_TRUE(ChildrenNamed("velto77.exe").empty());
  ASSERT_TRUE(host.RunProgram(ProbeProgram().c_str()));
  ASSERT_TRUE(WaitUntil([&] { return !Log().empty(); }));
  const std::string log = Log();
  EXPECT_EQ(log.substr(0, log.find('|')), ProbeProgram()) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// --- TerminateProcessesByName ----------------------------------------------------

TEST_F(HostTest, TerminateEndsOneStartedProcessPerCallEarliestFirst) {
  const std::string program = ProbeProgram();
  ASSERT_TRUE(host.RunProgram(program.c_str()));
  const std::vector<DWORD> first = ChildrenNamed("probe_program.exe");
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(host.RunProgram(program.c_str()));
  ASSERT_EQ(ChildrenNamed("probe_program.exe").size(), 2u);

  EXPECT_TRUE(Terminate("PROBE_program.exe")) << "case is ignored";
  EXPECT_TRUE(WaitUntil([&] { return !IsRunning(first[0]); }));
  EXPECT_EQ(ChildrenNamed("probe_program.exe").size(), 1u);
  EXPECT_TRUE(Terminate("probe_program.exe"));
  EXPECT_TRUE(WaitUntil([&] { return ChildrenNamed("probe_program.exe").empty(); }));
  EXPECT_FALSE(Terminate("probe_program.exe")) << "nothing left that we started";
  EXPECT_FALSE(Terminate(""));
}

TEST_F(HostTest, TerminateEndsOneStartedProcessForEachNameInOneCall) {
  const std::string lesson = Folder("twonames") + "\\velto77.exe";
  ASSERT_TRUE(CopyFileA(ProbeProgram().c_str(), lesson.c_str(), FALSE));
  ASSERT_TRUE(host.RunProgram(lesson.c_str()));
  ASSERT_TRUE(host.RunProgram(ProbeProgram().c_str()));
  ASSERT_TRUE(host.RunProgram(ProbeProgram().c_str()));
  ASSERT_EQ(ChildrenNamed("probe_program.exe").size(), 2u);

  const char* const names[] = {"velto77.exe", "probe_program.exe", "notepad.exe", ""};
  EXPECT_EQ(host.TerminateProcessesByName(names), 2u) << "nothing of ours runs as notepad.exe";
  EXPECT_TRUE(WaitUntil([] { return ChildrenNamed("velto77.exe").empty(); }));
  EXPECT_TRUE(WaitUntil([] { return ChildrenNamed("probe_program.exe").size() == 1; }));
}

// A started process that has exited is passed over even while someone still
// holds it open, so that its id cannot go to another process yet.
TEST_F(HostTest, TerminatePassesOverAStartedProcessThatHasExited) {
  const std::string program = ProbeProgram();
  ASSERT_TRUE(host.RunProgram(program.c_str()));
  const std::vector<DWORD> first = ChildrenNamed("probe_program.exe");
  ASSERT_EQ(first.size(), 1u);
  const OwnedHandle exited(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, first[0]));
  ASSERT_TRUE(exited);
  ASSERT_TRUE(TerminateProcess(exited.get(), 0));
  ASSERT_EQ(WaitForSingleObject(exited.get(), 5000), DWORD{WAIT_OBJECT_0});
  ASSERT_TRUE(host.RunProgram(program.c_str()));
  ASSERT_EQ(ChildrenNamed("probe_program.exe").size(), 1u);

  EXPECT_TRUE(Terminate("probe_program.exe"));
  EXPECT_TRUE(WaitUntil([] { return ChildrenNamed("probe_program.exe").empty(); }));
}

// A name is the executable's whole file name. The second byte of 乗 is the
// byte of a backslash: a path split at its last backslash byte would end in
// "velto77.exe".
TEST_F(HostTest, TerminateComparesTheWholeFileName) {
  const std::string program = Folder("wholename") + "\\乗velto77.exe";
  ASSERT_TRUE(CopyFileA(ProbeProgram().c_str(), program.c_str(), FALSE));
  ASSERT_TRUE(host.RunProgram(program.c_str()));
  ASSERT_EQ(ChildrenNamed("乗velto77.exe").size(), 1u);

  EXPECT_FALSE(Terminate("velto77.exe"));
  EXPECT_TRUE(Terminate("乗VELTO77.exe"));
  EXPECT_TRUE(WaitUntil([] { return ChildrenNamed("乗velto77.exe").empty(); }));
}

// Strangers of each name the launcher ends run from before the host starts its
// own, so that ending the first process of a name, or one by its window's
// title, would end a stranger.
TEST_F(HostTest, TerminateNeverEndsWhatTheLauncherDidNotStart) {
  const std::string lesson = Folder("own-lesson") + "\\velto77.exe";
  ASSERT_TRUE(CopyFileA(ProbeProgram().c_str(), lesson.c_str(), FALSE));
  const DWORD notepad = StartStranger("C:\\windows\\system32\\notepad.exe");
  ASSERT_NE(notepad, 0u);
  const DWORD probe = StartStranger(ProbeProgram());
  ASSERT_NE(probe, 0u);
  SetEnvironmentVariableA("PROBE_TITLE", "velto77.exe");
  const DWORD titled = StartStranger(ProbeProgram());
  ASSERT_NE(titled, 0u);
  SetEnvironmentVariableA("PROBE_TITLE", "probe");
  ASSERT_TRUE(WaitUntil([] { return FindWindowA(nullptr, "velto77.exe") != nullptr; }));

  const struct {
    const char* name;
    std::function<bool()> start_own;
  } cases[] = {
      {"notepad.exe", [&] { return host.ShellOpen("notepad.exe", "") > 32; }},
      {"velto77.exe", [&] { return host.RunProgram(lesson.c_str()); }},
      {"probe_program.exe", [&] { return host.RunProgram(ProbeProgram().c_str()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Terminate(c.name)) << "the host has started none yet";
    const std::vector<DWORD> before = ProcessesNamed(c.name);
    ASSERT_TRUE(c.start_own());
    std::vector<DWORD> own;
    ASSERT_TRUE(WaitUntil([&] {
      own.clear();
      for (DWORD id : ProcessesNamed(c.name))
        if (std::find(before.begin(), before.end(), id) == before.end()) own.push_back(id);
      return !own.empty();
    }));
    ASSERT_EQ(own.size(), 1u);
    EXPECT_TRUE(Terminate(c.name));
    EXPECT_TRUE(WaitUntil([&] { return !IsRunning(own[0]); })) << "its own copy still runs";
    EXPECT_FALSE(Terminate(c.name)) << "nothing of its own left";
    EXPECT_TRUE(IsRunning(notepad));
    EXPECT_TRUE(IsRunning(probe));
    EXPECT_TRUE(IsRunning(titled));
  }
}

// Ending a process does not free its executable at once; after the wait the
// process is gone and the file can be deleted.
TEST_F(HostTest, WaitAfterTerminateFreesTheExecutable) {
  const std::string program = Folder("ended") + "\\velto77.exe";
  ASSERT_TRUE(CopyFileA(ProbeProgram().c_str(), program.c_str(), FALSE));
  ASSERT_TRUE(host.RunProgram(program.c_str()));
  const std::vector<DWORD> started = ChildrenNamed("velto77.exe");
  ASSERT_EQ(started.size(), 1u);
  const OwnedHandle process(OpenProcess(SYNCHRONIZE, FALSE, started[0]));
  ASSERT_TRUE(process);
  EXPECT_TRUE(host.WaitForTerminatedProcesses(1000)) << "nothing ended yet, nothing to wait for";
  EXPECT_EQ(WaitForSingleObject(process.get(), 0), DWORD{WAIT_TIMEOUT}) << "the wait ended nothing itself";
  ASSERT_TRUE(Terminate("velto77.exe"));
  EXPECT_TRUE(host.WaitForTerminatedProcesses(1000));
  EXPECT_EQ(WaitForSingleObject(process.get(), 0), DWORD{WAIT_OBJECT_0}) << "the wait returned before the process was gone";
  EXPECT_TRUE(DeleteFileA(program.c_str())) << GetLastError();
}

// --- ShellOpen and OpenUrl ------------------------------------------------------------

TEST_F(HostTest, ShellOpenPassesParametersUnchangedAndItsProcessCanBeEnded) {
  const std::string program = ProbeProgram();
  EXPECT_GT(host.ShellOpen(program.c_str(), "C:\\Program Files\\zorvalin\\tougao.txt"), 32);
  ASSERT_TRUE(WaitUntil([&] { return !Log().empty(); }));
  EXPECT_NE(Log().find(" C:\\Program Files\\zorvalin\\tougao.txt\n"), std::string::npos) << Log();
  EXPECT_TRUE(Terminate("probe_program.exe")) << "started through the shell";
  EXPECT_LE(host.ShellOpen((kRoot + "\\missing.exe").c_str(), ""), 32) << "and shows no box";
}

// A program named without a folder is the system folder's, never one of that
// name in the current directory (the shell looks there first): the launcher's
// current directory is the folder it was downloaded to.
TEST_F(HostTest, ShellOpenOfABareNameStartsTheSystemFoldersProgramOnly) {
  char system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
  const std::string downloads = Folder("downloads");
  ASSERT_TRUE(CopyFileA(ProbeProgram().c_str(), (downloads + "\\notepad.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(ProbeProgram().c_str(), (downloads + "\\planted_editor.exe").c_str(), FALSE));
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(downloads.c_str()));
  const struct {
    const char* name;
    bool in_system_folder;
  } cases[] = {{"notepad.exe", true}, {"planted_editor.exe", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<DWORD> before = ProcessesNamed(c.name);
    const bool started = host.ShellOpen(c.name, "") > 32;
    EXPECT_EQ(started, c.in_system_folder);
    std::vector<DWORD> own;
    WaitUntil([&] {
      own.clear();
      for (DWORD id : ProcessesNamed(c.name))
        if (std::find(before.begin(), before.end(), id) == before.end()) own.push_back(id);
      return !own.empty();
    }, c.in_system_folder ? 10000 : 2000);
    ASSERT_EQ(own.size(), c.in_system_folder ? 1u : 0u);
    for (DWORD id : own) {
      const OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
      char image[MAX_PATH];
      DWORD length = MAX_PATH;
      ASSERT_TRUE(process && QueryFullProcessImageNameA(process.get(), 0, image, &length));
      EXPECT_EQ(lstrcmpiA(image, (std::string(system) + "\\" + c.name).c_str()), 0) << image;
    }
  }
  SetCurrentDirectoryA(previous);
  EXPECT_EQ(Log(), "") << "a program from the current directory ran";
}

// The run registers probe_program.exe --exit "%1" for the http scheme.
TEST_F(HostTest, OpenUrlHandsTheUrlToTheRegisteredProgram) {
  host.OpenUrl("http://127.0.0.1:9/default.html");
  ASSERT_TRUE(WaitUntil([&] { return !Log().empty(); }, 10000)) << "no handler ran";
  EXPECT_NE(Log().find("\"http://127.0.0.1:9/default.html\""), std::string::npos) << Log();
}

// --- ShowMessage ----------------------------------------------------------------------

TEST_F(HostTest, MessageBoxHasItsCaptionOneButtonNoIconAndDisablesTheThreadsWindows) {
  const HWND own = CreateWindowA("STATIC", "own window", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100,
                                 nullptr, nullptr, nullptr, nullptr);
  struct Seen {
    bool found = false, own_disabled = false;
    int buttons = 0, icons = 0;
    std::string text;
  } seen;
  std::thread watcher([&] {
    HWND box = nullptr;
    WaitUntil([&] { return (box = FindWindowA("#32770", "信息：")) != nullptr; });
    if (!box) return;
    seen.found = true;
    seen.own_disabled = !IsWindowEnabled(own);
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[64];
      GetClassNameA(c, cls, sizeof cls);
      const LONG style = GetWindowLongA(c, GWL_STYLE);
      if (lstrcmpiA(cls, "Button") == 0 && IsWindowVisible(c)) ++seen.buttons;
      if (lstrcmpiA(cls, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON &&
          SendMessageA(c, STM_GETICON, 0, 0))
        ++seen.icons;
      if (lstrcmpiA(cls, "Static") == 0 && (style & SS_TYPEMASK) != SS_ICON) {
        char text[256];
        GetWindowTextA(c, text, sizeof text);
        if (*text) seen.text = text;
      }
    }
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  const int result = host.ShowMessage("作者暂时没有主页");
  watcher.join();
  EXPECT_TRUE(seen.found);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_EQ(seen.icons, 0);
  EXPECT_EQ(seen.text, "作者暂时没有主页");
  EXPECT_TRUE(seen.own_disabled) << "task modal: the thread's windows take no input";
  EXPECT_TRUE(IsWindowEnabled(own)) << "enabled again after OK";
  DestroyWindow(own);
}

// --- RemoveFolderTree -----------------------------------------------------------------

TEST_F(HostTest, RemoveDeletesNestedFoldersAndTheTop) {
  const std::string top = Folder("tree");
  Folder("tree\\a");
  Folder("tree\\a\\b");
  Write(top + "\\one.txt", "1");
  Write(top + "\\a\\two.txt", "2");
  Write(top + "\\a\\b\\three.txt", "3");
  EXPECT_TRUE(host.RemoveFolderTree(("  " + top).c_str())) << "leading spaces are skipped";
  EXPECT_FALSE(Exists(top));
}

TEST_F(HostTest, RemoveKeepsWhatItMayNotDelete) {
  const std::string top = Folder("kept");
  Write(top + "\\in-use.txt", "held");
  Write(top + "\\free.txt", "free");
  {
    const OwnedFile held(
        CreateFileA((top + "\\in-use.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    EXPECT_FALSE(host.RemoveFolderTree(top.c_str()));
    EXPECT_TRUE(Exists(top + "\\in-use.txt"));
    EXPECT_FALSE(Exists(top + "\\free.txt")) << "one failure does not stop the rest";
  }
  const std::string dotted = Folder("dotted");
  Write(dotted + "\\.hidden", "dot");
  EXPECT_FALSE(host.RemoveFolderTree(dotted.c_str()));
  EXPECT_TRUE(Exists(dotted + "\\.hidden"));
}

TEST_F(HostTest, RemoveRefusesDrivesAndEmptyPaths) {
  Write("C:\\hosttest-root-marker.txt", "stays");
  for (const char* path : {"", "   ", "C:", "C:\\", "  c:\\", "Z:"})
    EXPECT_FALSE(host.RemoveFolderTree(path)) << "'" << path << "'";
  EXPECT_TRUE(Exists("C:\\hosttest-root-marker.txt"));
  EXPECT_TRUE(Exists("C:\\windows"));
}

// C:\hosttest\linked\outside is a directory link, made by the test run, to
// C:\hosttest\users-files, which holds keep.txt.
TEST_F(HostTest, RemoveNeverFollowsALink) {
  const std::string top = kRoot + "\\linked";
  ASSERT_TRUE(Exists(top + "\\outside\\keep.txt")) << "the run's link is missing";
  Write(top + "\\own.txt", "own");
  host.RemoveFolderTree(top.c_str());
  EXPECT_FALSE(Exists(top + "\\own.txt"));
  EXPECT_EQ(Read(kRoot + "\\users-files\\keep.txt"), "the user's");
  // A top folder that is itself a link is not emptied.
  host.RemoveFolderTree((top + "\\outside").c_str());
  EXPECT_EQ(Read(kRoot + "\\users-files\\keep.txt"), "the user's");
}

}  // namespace

// --- ShellOpen and file virtualization ------------------------------------------------

namespace {

std::wstring LocalAppData() {
  wchar_t folder[MAX_PATH] = L"";
  SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
  return folder;
}

std::string Utf8(const std::wstring& text) {
  std::string utf8(4 * text.size(), '\0');
  utf8.resize(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                                  static_cast<int>(utf8.size()), nullptr, nullptr));
  return utf8;
}

std::wstring FromUtf8(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                  static_cast<int>(wide.size())));
  return wide;
}

// A document as the launcher writes it, and the copy Windows would have put in
// the VirtualStore had it redirected that write.
struct VirtualizedDocument {
  std::string path = Folder("virtualization") + "\\tougao.txt";
  std::wstring store_folder = LocalAppData() + L"\\VirtualStore\\hosttest\\virtualization";
  std::wstring store_copy = store_folder + L"\\tougao.txt";

  VirtualizedDocument() {
    Write(path, "written");
    DeleteFileW(store_copy.c_str());
  }
  ~VirtualizedDocument() { DeleteFileW(store_copy.c_str()); }
  void PlantStoreCopy() const {
    SHCreateDirectoryExW(nullptr, store_folder.c_str(), nullptr);
    const OwnedFile file(CreateFileW(store_copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    WriteFile(file.get(), "redirected", 10, &written, nullptr);
  }
};

// What a program given this path finds there.
std::string ReadWide(const std::wstring& path) {
  const OwnedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  char text[64];
  DWORD read = 0;
  return file && ReadFile(file.get(), text, sizeof text, &read, nullptr) ? std::string(text, read) : "";
}

// Moves the shell's local application-data folder of this user elsewhere
// while it lives, as a user profile of that name has it.
class LocalAppDataMovedTo {
public:
  explicit LocalAppDataMovedTo(const std::wstring& folder) {
    DWORD size = sizeof saved_;
    RegGetValueW(HKEY_CURRENT_USER, kShellFolders, kLocalAppData, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                 &saved_type_, saved_, &size);
    Set(REG_SZ, folder.c_str());
  }
  ~LocalAppDataMovedTo() { Set(saved_type_, saved_); }

private:
  static constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  static constexpr wchar_t kLocalAppData[] = L"Local AppData";
  void Set(DWORD type, const wchar_t* folder) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kShellFolders, kLocalAppData, type, folder,
                    static_cast<DWORD>((wcslen(folder) + 1) * sizeof(wchar_t)));
  }
  DWORD saved_type_ = REG_EXPAND_SZ;
  wchar_t saved_[MAX_PATH] = L"%USERPROFILE%\\AppData\\Local";
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The probe stands in for Notepad and logs its command line, which ends in the
// parameters it was given.
TEST_F(HostTest, VirtualizationIsOffUnderWineAndShellOpenKeepsThePathWritten) {
  EXPECT_FALSE(ProcessIsVirtualized());
  const VirtualizedDocument document;
  document.PlantStoreCopy();
  EXPECT_GT(host.ShellOpen(ProbeProgram().c_str(), document.path.c_str()), 32);
  ASSERT_TRUE(WaitUntil([&] { return !Log().empty(); }));
  EXPECT_TRUE(Log().ends_with(" " + document.path + "\n")) << Log();
}

TEST_F(HostTest, VirtualizationOnGivesShellOpenTheVirtualStoreCopyOnlyWhenThere) {
  Win32HostServices virtualized([] { return true; });
  const VirtualizedDocument document;
  const std::string probe = ProbeProgram();
  EXPECT_GT(virtualized.ShellOpen(probe.c_str(), document.path.c_str()), 32);
  ASSERT_TRUE(WaitUntil([&] { return Lines(Log()).size() == 1; }));
  document.PlantStoreCopy();
  EXPECT_GT(virtualized.ShellOpen(probe.c_str(), document.path.c_str()), 32);
  ASSERT_TRUE(WaitUntil([&] { return Lines(Log()).size() == 2; })) << Log();
  const std::vector<std::string> started_with = Lines(Log());
  EXPECT_TRUE(started_with[0].ends_with(" " + document.path)) << "no copy in the VirtualStore yet";
  EXPECT_TRUE(started_with[1].ends_with(" " + Utf8(document.store_copy))) << started_with[1];
}

// A user name that the ANSI code page cannot spell (Korean on a Chinese or an
// English system): the copy is still found, and Notepad is given the path
// that reaches it.
TEST_F(HostTest, VirtualStoreOfAUserNameOutsideTheCodePage) {
  const std::wstring local_app_data = L"C:\\hosttest\\사용자\\AppData\\Local";
  const LocalAppDataMovedTo moved(local_app_data);
  Win32HostServices virtualized([] { return true; });
  const VirtualizedDocument document;
  ASSERT_TRUE(LocalAppData() == local_app_data) << "the shell took another folder";
  document.PlantStoreCopy();
  EXPECT_GT(virtualized.ShellOpen(ProbeProgram().c_str(), document.path.c_str()), 32);
  ASSERT_TRUE(WaitUntil([&] { return !Log().empty(); }));
  const std::string line = Lines(Log()).front();
  EXPECT_TRUE(line.ends_with(" " + Utf8(document.store_copy))) << line;
  EXPECT_EQ(ReadWide(FromUtf8(line.substr(line.rfind(' ') + 1))), "redirected");
}

}  // namespace
