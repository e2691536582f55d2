// The launcher's texts read the wide way, as Unicode, from outside: whatever
// the ANSI code page, each is the text the launcher means. run_in_locale.sh
// runs these in Wine sessions of other locales; E2E_CODE_PAGE names the ANSI
// code page the session must have.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "launcher_process.h"
#include "window_probe.h"

namespace {

std::wstring WideTextOf(HWND window) {
  wchar_t text[512] = L"";
  GetWindowTextW(window, text, static_cast<int>(std::size(text)));
  return text;
}

std::wstring WideClassOf(HWND window) {
  wchar_t name[256] = L"";
  GetClassNameW(window, name, static_cast<int>(std::size(name)));
  return name;
}

void ExpectTheSessionsCodePage() {
  const char* page = std::getenv("E2E_CODE_PAGE");
  if (page && *page) {
    ASSERT_EQ(GetACP(), std::strtoul(page, nullptr, 10)) << "the session's ANSI code page";
  }
}

struct Caption {
  int id;
  const wchar_t* text;
};

// By control id; the web panel's host has no caption.
const Caption kCaptions[] = {
    {200, L"教程说明文件"}, {190, L"广而告知"}, {180, L"Trelvax"}, {170, L""},
    {160, L"播放过程中请勿关闭此工具，不然教程可能出错"}, {150, L"作者网站"},
    {140, L"感谢本教程作者提供"}, {130, L"zorvalin论坛"}, {120, L"本站投稿"},
    {110, L"最全动画教程中心"}, {100, L"开始观看教程"},
};

struct LabelLook {
  int id;
  COLORREF text;
};
const LabelLook kLabels[] = {{140, RGB(0, 0, 0)}, {160, RGB(88, 48, 224)}, {190, RGB(0, 0, 0)}};

// The box of a message the process shows, once it is up.
HWND MessageBoxOf(DWORD process_id, HWND except = nullptr) {
  HWND box = nullptr;
  WaitUntil([&] {
    for (HWND w : OtherVisibleWindowsOf(process_id, except))
      if (ClassOf(w) == "#32770") box = w;
    return box != nullptr;
  }, 15000);
  return box;
}

// The text of a message box: its one static control that holds text.
std::wstring MessageOf(HWND box) {
  std::wstring message;
  for (HWND c : ChildrenTopToBottom(box))
    if (_wcsicmp(WideClassOf(c).c_str(), L"Static") == 0 && !WideTextOf(c).empty()) message = WideTextOf(c);
  return message;
}

// A label of this size, colour and text drawn the way a label draws itself.
ScreenCapture LabelDrawnWith(const wchar_t* text, int width, int height, COLORREF colour) {
  const HDC screen = GetDC(nullptr);
  const HDC canvas = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  const HGDIOBJ old_bitmap = SelectObject(canvas, bitmap);
  RECT area{0, 0, width, height};
  const HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(canvas, &area, face);
  DeleteObject(face);
  const HGDIOBJ old_font = SelectObject(canvas, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(canvas, TRANSPARENT);
  SetTextColor(canvas, colour);
  DrawTextW(canvas, text, -1, &area, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
  SelectObject(canvas, old_font);
  const ScreenCapture pixels(area, canvas);
  SelectObject(canvas, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(canvas);
  ReleaseDC(nullptr, screen);
  return pixels;
}

const wchar_t* CaptionOf(int id) {
  for (const Caption& c : kCaptions)
    if (c.id == id) return c.text;
  return nullptr;
}

class UnicodeTexts : public testing::Test {
protected:
  void SetUp() override {
    ExpectTheSessionsCodePage();
    ASSERT_TRUE(launcher.Start()) << "launcher.exe beside the driver";
    window = launcher.WaitForWindow();
    ASSERT_NE(window, nullptr) << "no visible main window";
  }

  LauncherProcess launcher;
  HWND window = nullptr;
};

TEST_F(UnicodeTexts, TitleClassAndEveryCaption) {
  EXPECT_EQ(WideTextOf(window), L"zorvalin教程打包工具");
  EXPECT_EQ(WideClassOf(window), L"WTWindow");
  const std::vector<HWND> children = ChildrenTopToBottom(window);
  ASSERT_EQ(children.size(), std::size(kCaptions));
  for (const Caption& c : kCaptions) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(WideTextOf(GetDlgItem(window, c.id)), c.text);
  }
}

TEST_F(UnicodeTexts, LabelsDrawTheirCaptions) {
  ASSERT_TRUE(BringToFront(window));
  for (const LabelLook& label : kLabels) {
    SCOPED_TRACE(label.id);
    RECT place;
    GetWindowRect(GetDlgItem(window, label.id), &place);
    const int width = place.right - place.left, height = place.bottom - place.top;
    EXPECT_TRUE(ScreenCapture(place) == LabelDrawnWith(CaptionOf(label.id), width, height, label.text))
        << "the label shows another text";
  }
}

TEST_F(UnicodeTexts, NoticeBoxTextAndCaption) {
  PostMessageA(GetDlgItem(window, 150), BM_CLICK, 0, 0);  // 按钮6, 作者网站
  const HWND box = MessageBoxOf(launcher.ProcessId(), window);
  ASSERT_NE(box, nullptr) << "no notice";
  EXPECT_EQ(WideTextOf(box), L"信息：");
  EXPECT_EQ(MessageOf(box), L"作者暂时没有主页");
  PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
}

// Only with the browser control disabled (WINEDLLOVERRIDES=ieframe=d), as
// run_in_locale.sh runs it.
TEST(FatalBox, TextAndCaption) {
  ExpectTheSessionsCodePage();
  char overrides[512] = "";
  GetEnvironmentVariableA("WINEDLLOVERRIDES", overrides, sizeof overrides);
  ASSERT_NE(std::string(overrides).find("ieframe=d"), std::string::npos) << "the browser control is available";
  LauncherProcess launcher;
  ASSERT_TRUE(launcher.Start());
  const HWND box = MessageBoxOf(launcher.ProcessId());
  ASSERT_NE(box, nullptr) << "no fatal error box";
  EXPECT_EQ(WideTextOf(box), L"错误");
  EXPECT_EQ(MessageOf(box), L"运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n");
  PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  EXPECT_EQ(launcher.WaitForExit(), 0xFFFFFFFFu);
}

}  // namespace
