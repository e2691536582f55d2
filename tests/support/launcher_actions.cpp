#include "launcher_actions.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "processes.h"
#include "window_probe.h"

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::string> UrlsLoggedIn(const std::string& log) {
  std::vector<std::string> urls;
  std::istringstream lines(Read(log));
  for (std::string line; std::getline(lines, line);) urls.push_back(line.substr(line.rfind(' ') + 1));
  return urls;
}

bool WaitUntilEveryHandlerHasLogged() {
  return WaitUntil([] { return ProcessesNamed("probe_program.exe").empty(); }, 30000);
}

namespace {
void RemoveWorkingFolder() {
  for (const std::string& f : {kTutorial, kNotice, kNotes}) DeleteFileA(f.c_str());
  RemoveDirectoryA(kFolder.c_str());
}
}  // namespace

void LauncherActions::SetUp() {
  for (const char* name : {"velto77.exe", "notepad.exe"}) EndAll(name);
  RemoveWorkingFolder();
  ASSERT_FALSE(Exists(kFolder));
}

void LauncherActions::TearDown() {
  for (const char* name : {"velto77.exe", "notepad.exe"}) EndAll(name);
}

void LauncherActions::Start(const char* program) {
  launcher.emplace();
  ASSERT_TRUE(launcher->Start(program));
  window = launcher->WaitForWindow();
  ASSERT_NE(window, nullptr);
}

void LauncherActions::Press(Button id, const std::function<bool()>& done) {
  const HWND button = GetDlgItem(window, id);
  ASSERT_NE(button, nullptr);
  const DWORD thread = launcher->ThreadId();
  for (int i = 0; i < 20 && FocusOfThread(thread) != button; ++i) {
    ASSERT_TRUE(BringToFront(window)) << "a started program keeps the keyboard";
    const HWND before = FocusOfThread(thread);
    if (before == button) break;
    PressKey(VK_TAB);
    WaitUntil([&] { return FocusOfThread(thread) != before; }, 1000);
  }
  ASSERT_EQ(FocusOfThread(thread), button) << "Tab never reached button " << id;
  ASSERT_TRUE(PressSpaceOn(button)) << "Space never reached button " << id;
  // Writing the 15 MB lesson under emulation takes a while.
  EXPECT_TRUE(WaitUntil(done, 20000)) << "the press of button " << id << " took no effect";
}

std::function<bool()> LauncherActions::Running(const char* program, std::size_t count) {
  return [=] { return ProcessesNamed(program).size() == count; };
}

void LauncherActions::WaitUntilItTakesTheForeground(const char* program) {
  WaitUntil([&] {
    DWORD owner = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &owner);
    const std::vector<DWORD> ids = ProcessesNamed(program);
    return std::find(ids.begin(), ids.end(), owner) != ids.end();
  }, 3000);
}

void LauncherActions::Settle() {
  DWORD_PTR ignored;
  SendMessageTimeoutA(window, WM_NULL, 0, 0, 0, 10000, &ignored);
  WaitForInputIdle(launcher->Handle(), 5000);
}

void LauncherActions::Close() {
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(launcher->WaitForExit(), 0u);
}

HWND LauncherActions::Notice() const {
  const HWND box = FindWindowA("#32770", "信息：");
  DWORD owner = 0;
  GetWindowThreadProcessId(box, &owner);
  return owner == launcher->ProcessId() && IsWindowVisible(box) ? box : nullptr;
}

bool LauncherActions::ClickNoticeAndAnswerOk(DWORD timeout_ms) {
  PostMessageA(GetDlgItem(window, k按钮6), BM_CLICK, 0, 0);
  HWND box = nullptr;
  if (!WaitUntil([&] { return (box = Notice()) != nullptr; }, timeout_ms)) return false;
  PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  return WaitUntil([&] { return !IsWindow(box) && IsWindowEnabled(window); }, 10000);
}
