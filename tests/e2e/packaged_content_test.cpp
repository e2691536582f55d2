// What the buttons and the close do on disk and to processes, seen from
// outside the real launcher.
#include "launcher_actions.h"

#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "format/block_section.h"
#include "format/pe_headers.h"
#include "processes.h"
#include "window_probe.h"

namespace {

TEST_F(LauncherActions, WorkingFolderExistsBeforeTheWindowIsFirstVisible) {
  launcher.emplace();
  ASSERT_TRUE(launcher->Start());
  bool folder_at_first_sight = false;
  ASSERT_TRUE(WaitUntil([&] {
    const HWND w = FindMainWindowOf(launcher->ProcessId());
    if (!w || !IsWindowVisible(w)) return false;
    folder_at_first_sight = Exists(kFolder);
    return true;
  }, 15000));
  EXPECT_TRUE(folder_at_first_sight);
}

TEST_F(LauncherActions, StartTutorialWritesTheLessonAndStartsIt) {
  Start();
  Press(k按钮1, Running("velto77.exe", 1));
  WaitUntilItTakesTheForeground("velto77.exe");
  const std::string packaged = Read(E2E_PACKAGED_IMAGE);
  ASSERT_FALSE(packaged.empty()) << E2E_PACKAGED_IMAGE;
  EXPECT_TRUE(Read(kTutorial) == packaged) << "the written lesson differs from the packaged one";
  EXPECT_TRUE(OtherVisibleWindowsOf(launcher->ProcessId(), window).empty()) << "no message of its own";
}

TEST_F(LauncherActions, SubmissionNoticeIsRewrittenAndOpenedOnEveryClick) {
  Start();
  Press(k按钮4, Running("notepad.exe", 1));
  WaitUntilItTakesTheForeground("notepad.exe");
  const std::string packaged = Read(E2E_PACKAGED_NOTICE);
  ASSERT_FALSE(packaged.empty()) << E2E_PACKAGED_NOTICE;
  EXPECT_EQ(Read(kNotice), packaged) << "the first click writes the packaged text";
  { std::ofstream(kNotice, std::ios::binary) << "the user's own edits"; }
  Press(k按钮4, Running("notepad.exe", 2));
  EXPECT_EQ(Read(kNotice), packaged) << "the packaged text replaces the edit";
}

// Nothing written and nothing there: Notepad is not started on a missing file.
TEST_F(LauncherActions, NotesWithTheFolderMissingWriteAndOpenNothing) {
  Start();
  ASSERT_TRUE(RemoveDirectoryA(kFolder.c_str()));
  PostMessageA(GetDlgItem(window, k按钮7), BM_CLICK, 0, 0);
  ASSERT_TRUE(ClickNoticeAndAnswerOk()) << "the notice after the click never came";
  EXPECT_FALSE(Exists(kNotes));
  EXPECT_TRUE(ProcessesNamed("notepad.exe").empty());
}

// The launcher as a cut or changed download might be: its lesson's stored
// length runs past the blocks' section. Written beside the driver; empty on failure.
std::string LauncherWithLessonLengthPastItsSection() {
  const char* const name = "launcher-lesson-length-past-section.exe";
  std::string bytes = Read(DriverFolder() + LauncherUnderTest());
  const std::span<std::uint8_t> file(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
  const PeHeaders headers = ReadPeHeaders(file);
  SectionHeader section;
  if (headers.stage != PeReadStage::kWhole || !FindSection(file, headers, kBlockSectionName, section) ||
      !DataFitsInFile(section, file.size()))
    return "";
  WriteU32(file, section.raw_pointer + 4, section.raw_size);
  std::ofstream(DriverFolder() + name, std::ios::binary) << bytes;
  return Read(DriverFolder() + name) == bytes ? name : "";
}

// The lesson's block does not fit, and the documents' blocks, which are
// found after it, cannot be found: nothing is written, started or opened.
// The buttons that need no block still work.
TEST_F(LauncherActions, ALessonLengthPastItsSectionWritesStartsAndOpensNothing) {
  const std::string damaged = LauncherWithLessonLengthPastItsSection();
  ASSERT_FALSE(damaged.empty()) << "no damaged launcher";
  const std::string log = "C:\\hosttest\\damaged.log";
  DeleteFileA(log.c_str());
  SetEnvironmentVariableA("PROBE_LOG", log.c_str());  // the launcher and the http handler inherit it
  Start(damaged.c_str());
  for (Button b : {k按钮1, k按钮4, k按钮7, k按钮2}) PostMessageA(GetDlgItem(window, b), BM_CLICK, 0, 0);
  ASSERT_TRUE(ClickNoticeAndAnswerOk(30000)) << "the notice after the clicks never came";
  ASSERT_TRUE(WaitUntilEveryHandlerHasLogged());
  SetEnvironmentVariableA("PROBE_LOG", nullptr);
  for (const std::string& file : {kTutorial, kNotice, kNotes}) EXPECT_FALSE(Exists(file)) << file << " was written";
  EXPECT_TRUE(ProcessesNamed("velto77.exe").empty());
  EXPECT_TRUE(ProcessesNamed("notepad.exe").empty());
  EXPECT_EQ(UrlsLoggedIn(log), std::vector<std::string>{"\"http://" LAUNCHER_SITE_HOST "/default.html\""});
  Close();
}

TEST_F(LauncherActions, ClosingEndsTheTutorialAndRemovesTheFolderEveryTime) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Start();
    Press(k按钮1, Running("velto77.exe", 1));
    Settle();
    Close();
    EXPECT_TRUE(ProcessesNamed("velto77.exe").empty());
    EXPECT_FALSE(Exists(kFolder)) << "the race between ending and deleting shows";
  }
}

TEST_F(LauncherActions, ClosingEndsOneOfTwoCopiesAndOneOfTwoNotepads) {
  Start();
  for (const auto& [button, program, count] : {std::tuple{k按钮1, "velto77.exe", 1u}, {k按钮1, "velto77.exe", 2u},
                                                {k按钮4, "notepad.exe", 1u}, {k按钮7, "notepad.exe", 2u}}) {
    Press(button, Running(program, count));
    WaitUntilItTakesTheForeground(program);
    Settle();
  }
  Settle();
  Close();
  EXPECT_EQ(ProcessesNamed("velto77.exe").size(), 1u);
  EXPECT_EQ(ProcessesNamed("notepad.exe").size(), 1u);
  EXPECT_TRUE(Exists(kTutorial)) << "held by the copy that still runs";
}

TEST_F(LauncherActions, ClosingSparesANotepadTheUserStartedAndRemovesAnEmptyFolder) {
  const StartedProgram users_notepad = StartProgram("notepad.exe");
  ASSERT_TRUE(users_notepad.process);
  Start();
  Close();
  // The launcher has exited, so whatever it ended is gone by now.
  EXPECT_EQ(WaitForSingleObject(users_notepad.process.get(), 0), DWORD{WAIT_TIMEOUT}) << "the user's Notepad was ended";
  EXPECT_FALSE(Exists(kFolder));
}

// The run registers a recording program for the http scheme (see
// tests/win32/prepare_host_test_drive.sh); it logs each request to PROBE_LOG.
TEST_F(LauncherActions, EachLinkButtonAsksTheShellOnceWithItsUrl) {
  const std::string log = "C:\\hosttest\\links.log";
  DeleteFileA(log.c_str());
  SetEnvironmentVariableA("PROBE_LOG", log.c_str());  // the launcher and the handler inherit it
  Start();
  const std::vector<std::string> expected = {
      "\"http://" LAUNCHER_SITE_HOST "/default.html\"", "\"http://" LAUNCHER_RANKING_HOST "\"",
      "\"http://" LAUNCHER_FORUM_HOST "\""};
  std::size_t n = 0;
  for (Button b : {k按钮2, k按钮3, k按钮5}) {
    ++n;
    Press(b, [&] { return UrlsLoggedIn(log).size() >= n; });
  }
  Settle();
  ASSERT_TRUE(WaitUntilEveryHandlerHasLogged());
  EXPECT_EQ(UrlsLoggedIn(log), expected);

  for (int i = 0; i < 3; ++i) PressKey(VK_SPACE);  // three quick clicks of the focused 按钮5
  // Keys are handled in the order pressed: once Tab and Space after them have
  // brought up 按钮6's notice, the three clicks have all been handled.
  const HWND button6 = GetDlgItem(window, k按钮6);
  PressKey(VK_TAB);
  ASSERT_TRUE(WaitUntil([&] { return FocusOfThread(launcher->ThreadId()) == button6; }));
  ASSERT_TRUE(PressSpaceOn(button6));
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = Notice()) != nullptr; }, 15000));
  ASSERT_TRUE(WaitUntilEveryHandlerHasLogged());
  EXPECT_EQ(UrlsLoggedIn(log).size(), 6u);
  PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  SetEnvironmentVariableA("PROBE_LOG", nullptr);
}

TEST_F(LauncherActions, AuthorNoticeHoldsTheWindowUntilOk) {
  Start();
  HWND box = nullptr;
  auto notice_up = [&] { return (box = FindWindowA("#32770", "信息：")) != nullptr && IsWindowVisible(box); };
  Press(k按钮6, notice_up);
  ASSERT_TRUE(notice_up());
  std::vector<HWND> buttons;
  std::string text;
  for (HWND c : ChildrenTopToBottom(box)) {
    const LONG style = GetWindowLongA(c, GWL_STYLE);
    if (_stricmp(ClassOf(c).c_str(), "Button") == 0 && IsWindowVisible(c)) buttons.push_back(c);
    if (_stricmp(ClassOf(c).c_str(), "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON)
      EXPECT_FALSE(IsWindowVisible(c) && SendMessageA(c, STM_GETICON, 0, 0)) << "the notice shows no icon";
    else if (_stricmp(ClassOf(c).c_str(), "Static") == 0 && !TextOf(c).empty())
      text = TextOf(c);
  }
  EXPECT_EQ(text, "作者暂时没有主页");
  EXPECT_EQ(buttons.size(), 1u);
  EXPECT_FALSE(IsWindowEnabled(window)) << "the main window takes no input while the notice is up";

  SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box) && IsWindowEnabled(window); }));
  Close();
}

}  // namespace
