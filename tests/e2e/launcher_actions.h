#pragma once
// A running launcher whose buttons a test presses, and what those presses
// leave on disk and in the process list. The packaged-content tests and the
// fault suite share it.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "launcher_process.h"

inline const std::string kFolder = "C:\\Program Files\\zorvalin";
inline const std::string kTutorial = kFolder + "\\velto77.exe";
inline const std::string kNotice = kFolder + "\\tougao.txt";
inline const std::string kNotes = kFolder + "\\shuoming.txt";

std::string Read(const std::string& path);
bool Exists(const std::string& path);

// The control ids of the buttons, by creation order.
enum Button { k按钮1 = 100, k按钮2 = 110, k按钮4 = 120, k按钮5 = 130, k按钮6 = 150, k按钮3 = 180, k按钮7 = 200 };

class LauncherActions : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the launcher (or a build of it aimed elsewhere) and waits for its window.
  void Start(const char* program = LauncherUnderTest());

  // Presses a button as a user with a keyboard does (Tab to it, then Space)
  // until its effect shows. Wine now and then hands a key to a program the
  // launcher has just started, which takes the foreground as its window shows;
  // the user would then press again. A press that worked shows within seconds,
  // so a second press never doubles one.
  void Press(Button id, const std::function<bool()>& done);

  static std::function<bool()> Running(const char* program, std::size_t count);

  // A program the launcher starts takes the foreground when its window shows;
  // wait for that, so that it does not snatch the keys meant for the next press.
  static void WaitUntilItTakesTheForeground(const char* program);

  // Waits until the launcher has handled everything sent so far.
  void Settle();

  void Close();

  std::optional<LauncherProcess> launcher;
  HWND window = nullptr;
};
