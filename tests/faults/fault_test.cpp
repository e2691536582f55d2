// The real launcher driven through faults and bad input. Each test runs alone
// in a Wine prefix of its own (run_fault.sh), which also makes the faults only
// Linux can make: a read-only folder, a small filesystem, a directory link.
// The test makes the rest itself and checks that the fault is really there.
//
// Each test records the row it fills in the README's table of faults: the
// fault, what the launcher did and what it compared to find what was lost, as
// the test saw them, every number of it asserted too. The table is made from
// these records (fault_table.py), in the order of this file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "launcher_actions.h"
#include "loopback_http_server.h"
#include "processes.h"
#include "window_probe.h"

namespace {

const std::string kRequestLog = "C:\\hosttest\\requests.log";
const char* const kSitePage = "\"http://" LAUNCHER_SITE_HOST "/default.html\"";
const char* const kRankingSite = "\"http://" LAUNCHER_RANKING_HOST "\"";
const char* const kForum = "\"http://" LAUNCHER_FORUM_HOST "\"";

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The URLs the shell handed to the recording http handler, one per request.
std::vector<std::string> Requests() { return UrlsLoggedIn(kRequestLog); }

std::size_t RequestsFor(const char* url) {
  const std::vector<std::string> urls = Requests();
  return static_cast<std::size_t>(std::count(urls.begin(), urls.end(), url));
}

FILETIME LastWriteOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

// Empty when the time cannot be read, which fails any order built on it.
std::optional<ULONGLONG> CreationOf(DWORD process_id) {
  const OwnedHandle p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  FILETIME created{}, exited, kernel, user;
  if (!p || !GetProcessTimes(p.get(), &created, &exited, &kernel, &user)) return std::nullopt;
  return (ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

// Where the files of others live that a launcher gone wrong could reach: the
// other programs beside its folder, and a folder of the user's.
const char* const kOthersFolders[] = {"C:\\Program Files", "C:\\hosttest\\users-files"};

// Every file under `folder`, with its bytes, but the working folder's; links
// are not followed (a user's folder in Wine links to the Linux home).
void CollectFiles(const std::string& folder, std::map<std::string, std::string>& files) {
  WIN32_FIND_DATAA found;
  const OwnedFind search(FindFirstFileA((folder + "\\*").c_str(), &found));
  if (!search) return;
  do {
    const std::string name = found.cFileName, path = folder + "\\" + name;
    if (name == "." || name == ".." || lstrcmpiA(path.c_str(), kFolder.c_str()) == 0 ||
        (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      CollectFiles(path, files);
    else
      files[path] = Read(path);
  } while (FindNextFileA(search.get(), &found));
}

std::map<std::string, std::string> OthersFiles() {
  std::map<std::string, std::string> files;
  for (const char* folder : kOthersFolders) CollectFiles(folder, files);
  return files;
}

class Fault : public LauncherActions {
protected:
  // Each test has a fresh prefix, whose working folder is the test's to set up.
  void SetUp() override {
    DeleteFileA(kRequestLog.c_str());
    // The launcher inherits it, and passes it on to the programs it starts.
    SetEnvironmentVariableA("PROBE_LOG", kRequestLog.c_str());
    others_files_ = OthersFiles();
  }

  // Every test compares the files of others before and after, whatever else
  // it compared.
  void TearDown() override {
    const std::map<std::string, std::string> after = OthersFiles();
    std::size_t unchanged = 0;
    for (const auto& [path, bytes] : others_files_) {
      const auto found = after.find(path);
      const bool same = found != after.end() && found->second == bytes;
      EXPECT_TRUE(same) << path << " changed or went";
      unchanged += same;
    }
    EXPECT_GT(others_files_.size(), 0u) << "no files of others to compare";
    Compared(others_files_.size(), "files outside the working folder compared before and after", unchanged,
             "unchanged");
    const auto joined = [](const std::vector<std::string>& parts) {
      std::string text;
      for (const std::string& p : parts) text += (text.empty() ? "" : "; ") + p;
      return text;
    };
    RecordProperty("fault", fault_);
    RecordProperty("did", joined(did_));
    RecordProperty("lost", joined(compared_));
    LauncherActions::TearDown();
  }

  void Describe(const char* fault) { fault_ = fault; }
  void Saw(const std::string& what) { did_.push_back(what); }
  // Notes "N things compared: M kept"; anything not kept fails the test.
  void Compared(std::size_t count, const std::string& what, std::size_t kept, const char* kept_as) {
    EXPECT_EQ(kept, count) << what << ": " << count - kept << " lost";
    compared_.push_back(std::to_string(count) + " " + what + ": " + std::to_string(kept) + " " + kept_as);
  }

  // A click as the button reports it, queued behind everything posted before.
  void Click(Button id) { PostMessageA(GetDlgItem(window, id), BM_CLICK, 0, 0); }

  // No window of the launcher's own but its main window (its notice aside).
  void ExpectNoMessageOfItsOwn() {
    EXPECT_EQ(OtherVisibleWindowsOf(launcher->ProcessId(), window), std::vector<HWND>{})
        << "the launcher showed a window of its own";
    EXPECT_EQ(launcher->WaitForExit(0), DWORD{STILL_ACTIVE}) << "the launcher ended";
  }

  // With no working folder to write to: clicks all seven buttons once and
  // notes what came of each. Nothing can be written or found there, so no
  // lesson starts and no Notepad opens; the rest does not need the folder.
  void ClickEveryButtonWithoutAFolder() {
    for (Button b : {k按钮1, k按钮2, k按钮3, k按钮4, k按钮5, k按钮7}) Click(b);
    // The notice comes once the six clicks before it have been handled, and
    // with them every start of a program they made.
    const bool notice = ClickNoticeAndAnswerOk(30000);
    EXPECT_TRUE(WaitUntilEveryHandlerHasLogged());
    ExpectNoMessageOfItsOwn();
    Saw("7 buttons clicked: " + Count(ProcessesNamed("velto77.exe").size(), "lesson", "lessons") +
        " started, " + Count(ProcessesNamed("notepad.exe").size(), "Notepad", "Notepads") + ", " +
        Count(Requests().size(), "browser request", "browser requests") + ", notice " +
        (notice ? "shown and answered" : "missing"));
    EXPECT_TRUE(notice);
    EXPECT_EQ(ProcessesNamed("velto77.exe").size(), 0u);
    EXPECT_EQ(ProcessesNamed("notepad.exe").size(), 0u);
    EXPECT_EQ(Requests().size(), 3u);
  }

  void CloseAndSee() {
    PostMessageA(window, WM_CLOSE, 0, 0);
    const DWORD code = launcher->WaitForExit();
    EXPECT_EQ(code, 0u);
    Saw(code == STILL_ACTIVE ? "still running after the close" : "closed with exit code " + std::to_string(int(code)));
  }

private:
  std::string fault_;
  std::vector<std::string> did_, compared_;
  std::map<std::string, std::string> others_files_;
};

TEST_F(Fault, WorkingFolderUnderAReadOnlyParent) {
  Describe("The working folder cannot be created: its parent is read-only");
  ASSERT_FALSE(CreateDirectoryA("C:\\Program Files\\fault-check", nullptr)) << "the parent is writable";
  ASSERT_NO_FATAL_FAILURE(Start());
  Saw("window shown");
  EXPECT_FALSE(Exists(kFolder));
  ClickEveryButtonWithoutAFolder();
  Saw("no message of its own");
  CloseAndSee();
}

TEST_F(Fault, WorkingFolderNameTakenByAFile) {
  Describe("The working folder cannot be created: a file of that name is in its place");
  const std::string users = "somebody's file";
  { std::ofstream(kFolder, std::ios::binary) << users; }
  ASSERT_EQ(Read(kFolder), users);
  ASSERT_NO_FATAL_FAILURE(Start());
  Saw("window shown");
  ClickEveryButtonWithoutAFolder();
  Saw("no message of its own");
  CloseAndSee();
  Compared(1, "file in the folder's place compared before and after", Read(kFolder) == users, "unchanged");
  DeleteFileA(kFolder.c_str());
}

TEST_F(Fault, WorkingFolderLeftOverWithOldFiles) {
  Describe("The working folder is already there with old files (an earlier cleanup failed)");
  ASSERT_TRUE(CreateDirectoryA(kFolder.c_str(), nullptr));
  for (const std::string& f : {kTutorial, kNotice, kNotes}) std::ofstream(f, std::ios::binary) << "old";
  ASSERT_NO_FATAL_FAILURE(Start());
  Saw("window shown");
  EXPECT_EQ(Read(kTutorial), "old") << "start-up writes none of the files";
  Press(k按钮1, Running("velto77.exe", 1));
  WaitUntilItTakesTheForeground("velto77.exe");
  Press(k按钮4, Running("notepad.exe", 1));
  WaitUntilItTakesTheForeground("notepad.exe");
  Press(k按钮7, Running("notepad.exe", 2));
  Settle();
  const struct {
    const std::string& path;
    const char* packaged;
  } files[] = {{kTutorial, E2E_PACKAGED_IMAGE}, {kNotice, E2E_PACKAGED_NOTICE}, {kNotes, E2E_PACKAGED_NOTES}};
  int rewritten = 0;
  for (const auto& f : files) {
    EXPECT_TRUE(Read(f.path) == Read(f.packaged)) << f.path << " holds something else than the packaged bytes";
    rewritten += Read(f.path) == Read(f.packaged);
  }
  Saw("start-up left the old files alone; " + std::to_string(rewritten) + " of 3 files rewritten from the packaged bytes by their buttons");
  ExpectNoMessageOfItsOwn();
  CloseAndSee();
  EXPECT_FALSE(Exists(kFolder));
  Saw(Exists(kFolder) ? "folder left" : "folder removed");
}

TEST_F(Fault, DiskFillsDuringTheLessonWrite) {
  Describe("The disk fills while the lesson is written (a 4 MiB filesystem on the working folder)");
  ASSERT_TRUE(Exists(kFolder)) << "the small filesystem is not mounted";
  ASSERT_NO_FATAL_FAILURE(Start());
  Click(k按钮1);
  // The notice's click comes after the lesson's in the launcher's queue, so
  // once its Notepad runs, the lesson's click has been handled.
  Click(k按钮4);
  ASSERT_TRUE(WaitUntil(Running("notepad.exe", 1), 30000)) << "the next button did nothing";
  EXPECT_FALSE(Exists(kTutorial)) << "a partial lesson stays";
  EXPECT_EQ(ProcessesNamed("velto77.exe").size(), 0u) << "something started from a truncated file";
  Saw(std::string(Exists(kTutorial) ? "a partial lesson left" : "no partial lesson left") + "; " +
      Count(ProcessesNamed("velto77.exe").size(), "lesson", "lessons") + " started");
  const std::string notice = Read(kNotice), packaged = Read(E2E_PACKAGED_NOTICE);
  EXPECT_TRUE(notice == packaged) << "the notice is not its packaged bytes";
  Saw("still running: the next button wrote its " + std::to_string(notice.size()) + " bytes (" +
      (notice == packaged ? "the packaged ones" : "not the packaged ones") + ") and opened Notepad");
  ExpectNoMessageOfItsOwn();
  CloseAndSee();
}

TEST_F(Fault, LessonFileLockedByARunningCopy) {
  Describe("The lesson's file is locked by a running copy of the lesson");
  ASSERT_NO_FATAL_FAILURE(Start());
  Press(k按钮1, Running("velto77.exe", 1));
  WaitUntilItTakesTheForeground("velto77.exe");
  const std::string before = Read(kTutorial);
  const FILETIME written = LastWriteOf(kTutorial);
  Press(k按钮1, Running("velto77.exe", 2));
  Settle();
  const FILETIME after = LastWriteOf(kTutorial);
  EXPECT_TRUE(Read(kTutorial) == before);
  EXPECT_EQ(CompareFileTime(&written, &after), 0) << "the file was written again";
  Saw("second click started the existing file again (" +
      Count(ProcessesNamed("velto77.exe").size(), "copy", "copies") + " running); the file unchanged");
  Compared(1, "running lesson's file compared with the packaged bytes", Read(kTutorial) == Read(E2E_PACKAGED_IMAGE),
           "unchanged");
  ExpectNoMessageOfItsOwn();
  CloseAndSee();
}

// Two launchers of the site, each with its own lesson, share the one fixed
// path: the first one's running lesson holds the file, so the second one's
// write fails, and what is there is not its lesson.
TEST_F(Fault, SecondLauncherWithAnotherLessonWhileTheFirstOnesRuns) {
  Describe("A second launcher with another lesson, while the first one's lesson runs");
  LauncherProcess first;
  ASSERT_TRUE(first.Start());
  const HWND first_window = first.WaitForWindow();
  ASSERT_NE(first_window, nullptr);
  PostMessageA(GetDlgItem(first_window, k按钮1), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntil(Running("velto77.exe", 1), 30000)) << "the first launcher's lesson never started";
  const std::vector<DWORD> firsts_lesson = ProcessesNamed("velto77.exe");
  const std::string packaged = Read(E2E_PACKAGED_IMAGE);
  ASSERT_TRUE(Read(kTutorial) == packaged);
  const FILETIME written = LastWriteOf(kTutorial);

  ASSERT_NO_FATAL_FAILURE(Start("launcher-other-lesson.exe"));
  Click(k按钮1);
  EXPECT_TRUE(ClickNoticeAndAnswerOk(30000)) << "the notice after the click never came";
  const bool started_nothing = ProcessesNamed("velto77.exe") == firsts_lesson;
  EXPECT_TRUE(started_nothing) << "the second launcher started a lesson";
  const FILETIME after = LastWriteOf(kTutorial);
  EXPECT_EQ(CompareFileTime(&written, &after), 0) << "the file was written again";
  Saw(std::string("the second launcher started nothing") + (started_nothing ? "" : " (it started a lesson)") +
      "; the file unchanged");
  ExpectNoMessageOfItsOwn();
  CloseAndSee();
  const bool firsts_runs = ProcessesNamed("velto77.exe") == firsts_lesson;
  EXPECT_TRUE(firsts_runs) << "the second launcher's close ended the first one's lesson";
  Saw(std::string("the first one's lesson ") + (firsts_runs ? "still runs" : "was ended"));
  Compared(1, "running lesson's file compared with the first launcher's packaged bytes", Read(kTutorial) == packaged,
           "unchanged");

  PostMessageA(first_window, WM_CLOSE, 0, 0);
  const DWORD code = first.WaitForExit();
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(ProcessesNamed("velto77.exe").empty());
  EXPECT_FALSE(Exists(kFolder));
  Saw("then the first launcher closed with exit code " + std::to_string(int(code)) + ": its lesson ended, folder " +
      (Exists(kFolder) ? "left" : "removed"));
}

TEST_F(Fault, ProgramPlantedAtTheUnquotedPrefix) {
  Describe("A program is planted at C:\\Program.exe");
  const std::string planted = "C:\\Program.exe";
  ASSERT_TRUE(CopyFileA((DriverFolder() + "probe_program.exe").c_str(), planted.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(Start());
  Press(k按钮1, Running("velto77.exe", 1));
  WaitUntilItTakesTheForeground("velto77.exe");
  // Notepad starts after the lesson's click has been handled; the planted
  // program, had that click started it, would be running by then.
  Press(k按钮4, Running("notepad.exe", 1));
  const bool planted_ran = !ProcessesNamed("Program.exe").empty() || Read(kRequestLog).find("Program.exe") != std::string::npos;
  EXPECT_FALSE(planted_ran) << "the planted program ran";
  Saw("the lesson and Notepad started; the planted program " + std::string(planted_ran ? "started" : "never started"));
  CloseAndSee();
  DeleteFileA(planted.c_str());
}

// run_fault.sh moves the prefix's own notepad.exe out of the system and
// Windows folders, where Wine's shell would find it before the current directory.
TEST_F(Fault, NotepadPlantedBesideTheLauncher) {
  Describe("A notepad.exe planted beside the launcher, the system's own Notepad moved away");
  char system[MAX_PATH], windows[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
  ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 0u);
  for (const char* folder : {system, windows})
    ASSERT_FALSE(Exists(std::string(folder) + "\\notepad.exe")) << "the prefix's Notepad is in " << folder;
  const std::string downloads = "C:\\hosttest\\downloads", planted = downloads + "\\notepad.exe";
  CreateDirectoryA(downloads.c_str(), nullptr);
  ASSERT_TRUE(CopyFileA((DriverFolder() + LauncherUnderTest()).c_str(), (downloads + "\\launcher.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA((DriverFolder() + "probe_program.exe").c_str(), planted.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(Start((downloads + "\\launcher.exe").c_str()));
  Click(k按钮4);
  Click(k按钮7);
  EXPECT_TRUE(ClickNoticeAndAnswerOk(30000)) << "the notice after the clicks never came";
  // The probe logs its own path as it starts.
  const bool planted_ran = Read(kRequestLog).find(planted) != std::string::npos;
  EXPECT_FALSE(planted_ran) << "the planted notepad.exe ran";
  const std::size_t notepads = ProcessesNamed("notepad.exe").size();
  EXPECT_EQ(notepads, 0u) << "a notepad.exe started from somewhere";
  Saw(std::string("2 document buttons clicked: the planted notepad.exe ") + (planted_ran ? "ran" : "never ran") +
      ", " + Count(notepads, "Notepad", "Notepads") + " started");
  int packaged = 0;
  for (const auto& [path, bytes] : {std::pair{kNotice, E2E_PACKAGED_NOTICE}, {kNotes, E2E_PACKAGED_NOTES}})
    packaged += Read(path) == Read(bytes);
  EXPECT_EQ(packaged, 2);
  Saw(std::to_string(packaged) + " of 2 documents written with their packaged bytes");
  ExpectNoMessageOfItsOwn();
  CloseAndSee();
}

TEST_F(Fault, StrangersNamedLikeTheLessonAndNotepadSurviveTheClose) {
  Describe("A Notepad and a program with a window titled \"velto77.exe\", started before the launcher");
  const StartedProgram notepad = StartProgram("notepad.exe");
  SetEnvironmentVariableA("PROBE_TITLE", "velto77.exe");
  const StartedProgram titled = StartProgram("\"" + DriverFolder() + "probe_program.exe\"");
  SetEnvironmentVariableA("PROBE_TITLE", nullptr);
  ASSERT_TRUE(notepad.process && titled.process);
  ASSERT_TRUE(WaitUntil([] { return FindWindowA(nullptr, "velto77.exe") != nullptr; }));
  ASSERT_NO_FATAL_FAILURE(Start());
  Press(k按钮1, Running("velto77.exe", 1));
  WaitUntilItTakesTheForeground("velto77.exe");
  Press(k按钮4, Running("notepad.exe", 2));
  Settle();
  CloseAndSee();
  // The launcher has exited, so whatever it ended is gone by now.
  const bool notepad_runs = WaitForSingleObject(notepad.process.get(), 0) == WAIT_TIMEOUT;
  const bool titled_runs = WaitForSingleObject(titled.process.get(), 0) == WAIT_TIMEOUT;
  EXPECT_TRUE(notepad_runs) << "the Notepad started before was ended";
  EXPECT_TRUE(titled_runs) << "the program titled velto77.exe was ended";
  EXPECT_EQ(ProcessesNamed("velto77.exe").size(), 0u) << "the launcher's lesson still runs";
  EXPECT_EQ(ProcessesNamed("notepad.exe").size(), 1u) << "the launcher's Notepad still runs";
  Saw("ended its own lesson and Notepad; " +
      std::string(notepad_runs && titled_runs ? "both others still run" : "ended one of the others"));
  Compared(2, "programs not started by the launcher", std::size_t{notepad_runs} + titled_runs, "still running");
  TerminateProcess(titled.process.get(), 0);
}

TEST_F(Fault, DirectoryLinkInsideTheWorkingFolder) {
  Describe("A directory link inside the working folder points at a folder of the user's files");
  const std::string users_file = "C:\\hosttest\\users-files\\keep.txt";
  const std::string through_link = kFolder + "\\outside\\keep.txt";
  ASSERT_EQ(Read(through_link), "the user's") << "no link in the working folder";
  ASSERT_NO_FATAL_FAILURE(Start());
  Press(k按钮1, Running("velto77.exe", 1));
  Settle();
  CloseAndSee();
  Compared(1, "file behind the link compared before and after", Read(users_file) == "the user's", "unchanged");
  EXPECT_FALSE(Exists(kTutorial));
  Saw(std::string(Exists(kTutorial) ? "left" : "deleted") + " its own lesson file; never entered the link");
}

TEST_F(Fault, FiftyRapidClicksOnEachButton) {
  Describe("50 rapid clicks on each button");
  constexpr std::size_t kClicks = 50;
  ASSERT_NO_FATAL_FAILURE(Start());
  const struct {
    Button button;
    const char* effect;
    std::function<std::size_t()> count;
  } buttons[] = {
      {k按钮1, "lessons", [] { return ProcessesNamed("velto77.exe").size(); }},
      {k按钮2, "site page requests", [] { return RequestsFor(kSitePage); }},
      {k按钮3, "ranking site requests", [] { return RequestsFor(kRankingSite); }},
      {k按钮4, "Notepads on the notice", [] { return ProcessesNamed("notepad.exe").size(); }},
      {k按钮5, "forum requests", [] { return RequestsFor(kForum); }},
      {k按钮7, "Notepads on the notes", [] { return ProcessesNamed("notepad.exe").size(); }},
  };
  std::string counts;
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.effect);
    for (std::size_t i = 0; i < kClicks; ++i) Click(b.button);
    // Fifty lessons written and started under emulation take minutes.
    EXPECT_TRUE(ClickNoticeAndAnswerOk(300000)) << "the notice after the clicks never came";
    EXPECT_TRUE(WaitUntilEveryHandlerHasLogged());
    EXPECT_EQ(b.count(), kClicks);
    counts += std::to_string(b.count()) + " " + b.effect + ", ";
    ExpectNoMessageOfItsOwn();
    for (const char* name : {"velto77.exe", "notepad.exe"}) EndAll(name);
  }
  std::size_t notices = 0;
  for (std::size_t i = 0; i < kClicks; ++i) notices += ClickNoticeAndAnswerOk();
  EXPECT_EQ(notices, kClicks);
  ExpectNoMessageOfItsOwn();
  Saw(counts + std::to_string(notices) + " notices, one after the other; one window throughout");
  CloseAndSee();
}

TEST_F(Fault, BurstOfClicksWhileTheLessonStarts) {
  Describe("A burst of clicks while the lesson is written and started");
  ASSERT_NO_FATAL_FAILURE(Start());
  const Button burst[] = {k按钮4, k按钮2, k按钮7, k按钮3, k按钮5};
  Click(k按钮1);
  for (Button b : burst) Click(b);
  EXPECT_TRUE(ClickNoticeAndAnswerOk(60000)) << "the notice after the burst never came";
  EXPECT_TRUE(WaitUntilEveryHandlerHasLogged());
  const std::vector<DWORD> lessons = ProcessesNamed("velto77.exe"), notepads = ProcessesNamed("notepad.exe");
  ASSERT_EQ(lessons.size(), 1u);
  EXPECT_EQ(notepads.size(), 2u);
  std::vector<std::string> urls = Requests(), expected = {kSitePage, kRankingSite, kForum};
  std::sort(urls.begin(), urls.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(urls, expected);
  const std::optional<ULONGLONG> lesson_created = CreationOf(lessons[0]);
  ASSERT_TRUE(lesson_created) << "the lesson's creation time cannot be read";
  bool lesson_first = true;
  for (DWORD n : notepads) {
    const std::optional<ULONGLONG> created = CreationOf(n);
    ASSERT_TRUE(created) << "a Notepad's creation time cannot be read";
    lesson_first = lesson_first && *lesson_created < *created;
  }
  EXPECT_TRUE(lesson_first) << "a click of the burst was handled before the lesson started";
  Saw("1 lesson, then " + Count(notepads.size(), "Notepad", "Notepads") + " and " +
      Count(Requests().size(), "browser request", "browser requests") + (lesson_first ? ", after the lesson" : ", out of order"));
  ExpectNoMessageOfItsOwn();
  CloseAndSee();
}

TEST_F(Fault, ClosedWhileTheWebPanelIsStillLoading) {
  Describe("The window is closed while the web panel is still loading its page");
  // This build asks 127.0.0.1 for its page, where the server holds the request unanswered.
  LoopbackHttpServer server(LAUNCHER_TEST_SITE_PORT, LoopbackHttpServer::Reply::Hold);
  ASSERT_TRUE(server.Listening());
  ASSERT_NO_FATAL_FAILURE(Start("launcher-loopback-site.exe"));
  ASSERT_TRUE(server.WaitForGet("/ad/hezuo.htm", 15000));
  Saw("page requested and held unanswered");
  CloseAndSee();
  EXPECT_FALSE(Exists(kFolder));
}

TEST_F(Fault, CloseBoxAndAltF4WhileTheNoticeIsUp) {
  Describe("The close box and Alt+F4 while the notice is up");
  ASSERT_NO_FATAL_FAILURE(Start());
  Press(k按钮6, [&] { return Notice() != nullptr; });
  const HWND box = Notice();
  ASSERT_NE(box, nullptr);
  ClickAt(CloseBoxOf(window));
  EXPECT_TRUE(IsWindow(window) && IsWindow(box)) << "the close box went through";
  // Alt+F4 goes to the notice, the active window, which takes it as its OK.
  // Input is handled in the order given, so once the notice has gone the
  // click before it has been handled too.
  PressKey(VK_F4, false, true);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box) && IsWindowEnabled(window); }));
  EXPECT_TRUE(IsWindow(window));
  Saw(std::string("nothing happened to the window until the notice was answered") +
      (IsWindow(window) ? "" : " (it closed early)"));
  ASSERT_TRUE(BringToFront(window));
  EXPECT_TRUE(PressCloseBox(window)) << "the press never reached the close box";
  const DWORD code = launcher->WaitForExit();
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(Exists(kFolder));
  Saw("then the close box closed it: exit code " + std::to_string(int(code)) + ", folder " +
      (Exists(kFolder) ? "left" : "removed"));
}

// run_fault.sh disables the browser control's DLL for this test's Wine.
TEST_F(Fault, BrowserControlMissing) {
  Describe("The browser control is missing");
  char overrides[512] = "";
  GetEnvironmentVariableA("WINEDLLOVERRIDES", overrides, sizeof overrides);
  ASSERT_NE(std::string(overrides).find("ieframe=d"), std::string::npos) << "the browser control is available";
  launcher.emplace();
  ASSERT_TRUE(launcher->Start());
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    for (HWND w : OtherVisibleWindowsOf(launcher->ProcessId(), nullptr))
      if (ClassOf(w) == "#32770") box = w;
    return box != nullptr;
  }, 15000)) << "no message box";

  EXPECT_EQ(TextOf(box), "错误");
  std::vector<HWND> icons, texts, buttons;
  for (HWND c : ChildrenTopToBottom(box)) {
    if (!IsWindowVisible(c)) continue;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
    if (ClassOf(c) == "Static") ((style & SS_TYPEMASK) == SS_ICON ? icons : texts).push_back(c);
    if (ClassOf(c) == "Button") buttons.push_back(c);
  }
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_NE(SendMessageA(icons[0], STM_GETICON, 0, 0), 0) << "an icon in it";
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(TextOf(texts[0]), "运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n");
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(GetDlgCtrlID(buttons[0]), IDOK);
  const HWND main = FindMainWindowOf(launcher->ProcessId());
  EXPECT_TRUE(main == nullptr || !IsWindowVisible(main)) << "the main window never shows";
  EXPECT_EQ(OtherVisibleWindowsOf(launcher->ProcessId(), box), std::vector<HWND>{});
  // No handler ran: the creation-complete one would have made the working folder.
  EXPECT_FALSE(Exists(kFolder));
  Saw("the fatal error box, no window, " + std::string(Exists(kFolder) ? "a folder" : "no folder"));

  // Enter presses the box's default button, as a user would.
  ASSERT_TRUE(WaitUntil([&] { return ActiveOfThread(launcher->ThreadId()) == box; }));
  PressKey(VK_RETURN);
  const DWORD code = launcher->WaitForExit();
  EXPECT_EQ(code, 0xFFFFFFFFu);
  Saw("exit code " + std::to_string(int(code)) + " after OK");
}

TEST_F(Fault, LoggingOffWhileItRuns) {
  Describe("Logging off while it runs");
  ASSERT_NO_FATAL_FAILURE(Start());
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, 0, 0, 5000, &answer));
  EXPECT_EQ(answer, DWORD_PTR{TRUE});
  DWORD_PTR ignored;
  SendMessageTimeoutA(window, WM_ENDSESSION, TRUE, 0, 0, 5000, &ignored);
  Settle();
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(Exists(kFolder)) << "the cleanup ran";
  Saw(std::string(answer ? "not refused" : "refused") + "; the cleanup " + (Exists(kFolder) ? "did not run" : "ran"));
  CloseAndSee();
}

}  // namespace
