#pragma once
// A running launcher whose buttons a test presses, and what those presses
// leave on disk and in the process list. The packaged-content tests and the
// fault suite share it.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "launcher_process.h"

inline const std::string kFolder = "C:\\Program Files\\zorvalin";
inline const std::string kTutorial = kFolder + "\\velto77.exe";
inline const std::string kNotice = kFolder + "\\tougao.txt";
inline const std::string kNotes = kFolder + "\\shuoming.txt";

std::string Read(const std::string& path);
bool Exists(const std::string& path);

// The URLs the shell handed to the recording http handler, one a line of its
// log (the run registers it, see tests/win32/prepare_host_test_drive.sh).
std::vector<std::string> UrlsLoggedIn(const std::string& log);
// The handler logs and exits; once none runs, every one started so far has
// logged. True when none runs within the time.
bool WaitUntilEveryHandlerHasLogged();

// The control ids of the buttons, by creation order.
enum Button { k按钮1 = 100, k按钮2 = 110, k按钮4 = 120, k按钮5 = 130, k按钮6 = 150, k按钮3 = 180, k按钮7 = 200 };

class LauncherActions : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the launcher (or a build of it aimed elsewhere) and waits for its window.
  void Start(const char* program = LauncherUnderTest());

  // Presses a button once as a user with a keyboard does (Tab to it, then
  // Space) and waits for its effect. Space is pressed again only when the
  // button never showed itself pushed (PressSpaceOn), so an effect comes from
  // one press or from none.
  void Press(Button id, const std::function<bool()>& done);

  static std::function<bool()> Running(const char* program, std::size_t count);

  // A program the launcher starts takes the foreground when its window shows;
  // wait for that, so that it does not snatch the keys meant for the next press.
  static void WaitUntilItTakesTheForeground(const char* program);

  // Waits until the launcher has handled everything sent so far.
  void Settle();

  // The author notice of this launcher when it is up.
  HWND Notice() const;
  // A barrier through the launcher's one queue of posted messages: posts a
  // click of 按钮6 and answers its notice with OK. The notice shows only once
  // every click posted before it has been handled. True when it came.
  bool ClickNoticeAndAnswerOk(DWORD timeout_ms = 10000);

  void Close();

  std::optional<LauncherProcess> launcher;
  HWND window = nullptr;
};
