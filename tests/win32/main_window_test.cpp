// The window on the platform, in-process: what it creates, how it paints, and
// how its messages become events.
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include "app/launcher.h"
#include "base/owned.h"
#include "recording_host.h"
#include "app/main_window_definition.h"

namespace {

// What the test's handlers saw; plain functions are all a binding takes.
struct Seen {
  int clicks = 0, close_asks = 0, self_destroys = 0, moves = 0, resizes = 0;
  // -1 when the window was still visible or had lost its controls.
  int destroying_with_controls_hidden = 0;
};
Seen g_seen;

HWND FindTestWindow() { return FindWindowA("WTWindow", "in-process test"); }
HGDIOBJ FontOf(HWND window) { return reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0)); }

template <int Seen::*Count>
std::optional<std::int32_t> CountAndRefuse(HostServices&) {
  ++(g_seen.*Count);
  return 0;
}
template <int Seen::*Count>
std::optional<std::int32_t> CountCall(HostServices&) {
  ++(g_seen.*Count);
  return std::nullopt;
}

// Seen from inside the will-be-destroyed event: gone from the screen, every
// control still there.
std::optional<std::int32_t> CheckWhileDestroying(HostServices&) {
  const HWND w = FindTestWindow();
  g_seen.destroying_with_controls_hidden = (w && !IsWindowVisible(w) && GetWindow(w, GW_CHILD)) ? 1 : -1;
  return std::nullopt;
}

std::optional<std::int32_t> DestroyOwnWindow(HostServices&) {
  ++g_seen.self_destroys;
  DestroyWindow(FindTestWindow());
  return std::nullopt;
}

WindowDefinition TestWindow(std::span<const Binding> bindings) {
  WindowDefinition w = kMainWindow;
  w.title = "in-process test";
  w.bindings = bindings;
  return w;
}

class InProcessWindow : public testing::Test, public WindowWatcher {
protected:
  void SetUp() override { g_seen = {}; }

  // Creates the window hidden, as loading does, with events live. The window
  // and its events keep a reference to the definition, so the fixture keeps
  // a copy that outlives them both.
  void Create(const WindowDefinition& made_from) {
    definition = made_from;
    window.emplace(definition, events.emplace(definition, host), *this);
    ASSERT_TRUE(window->CreateFrame());
    ASSERT_TRUE(window->CreateControls());
    window->StackControls();
    window->ShowControls();
  }
  HWND Control(const char* name) {
    for (std::size_t i = 0; i < definition.controls.size(); ++i)
      if (std::string(definition.controls[i].name) == name) return window->ControlWindow(i);
    return nullptr;
  }

  RecordingHost host;
  std::vector<ControlRecord> controls;  // a test's own control records, when it has them
  WindowDefinition definition = kMainWindow;
  std::optional<EventDispatch> events;
  std::optional<MainWindow> window;
  void OnWindowGone() override { ++gone; }
  int gone = 0;
};

TEST_F(InProcessWindow, NotesButtonGetsItsDescribedFont) {
  Create(TestWindow({}));
  LOGFONTA lf{};
  const HGDIOBJ font = FontOf(Control("按钮7"));
  ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -12);
  EXPECT_EQ(lf.lfWidth, 0);
  EXPECT_EQ(lf.lfWeight, 400);
  EXPECT_FALSE(lf.lfItalic || lf.lfUnderline || lf.lfStrikeOut);
  EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
  EXPECT_EQ(lf.lfOutPrecision, OUT_DEFAULT_PRECIS);
  EXPECT_EQ(lf.lfClipPrecision, CLIP_DEFAULT_PRECIS);
  EXPECT_EQ(lf.lfQuality, PROOF_QUALITY);
  EXPECT_EQ(lf.lfPitchAndFamily, DEFAULT_PITCH | FF_DONTCARE);
  EXPECT_STREQ(lf.lfFaceName, "宋体");
}

// Read the wide way the face is 宋体 on every ANSI code page: the name the
// font is looked up by, so the same font is found on any system that has it.
TEST_F(InProcessWindow, NotesButtonFontFaceInUnicode) {
  Create(TestWindow({}));
  LOGFONTW lf{};
  ASSERT_EQ(GetObjectW(FontOf(Control("按钮7")), sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_STREQ(lf.lfFaceName, L"宋体");
}

int IconWidth(HWND window, WPARAM which) {
  ICONINFO info{};
  const auto icon = reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, which, 0));
  if (!icon || !GetIconInfo(icon, &info)) return 0;
  BITMAP mask{};
  GetObjectA(info.hbmMask, sizeof mask, &mask);
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return mask.bmWidth;
}

TEST_F(InProcessWindow, WindowHasItsIconsAndFont) {
  Create(TestWindow({}));
  EXPECT_EQ(IconWidth(window->hwnd(), ICON_BIG), 32);
  EXPECT_EQ(IconWidth(window->hwnd(), ICON_SMALL), 16);
  EXPECT_EQ(FontOf(window->hwnd()), GetStockObject(DEFAULT_GUI_FONT));
  for (const char* name : {"按钮1", "按钮2", "按钮3", "按钮4", "按钮5", "按钮6"})
    EXPECT_EQ(FontOf(Control(name)), GetStockObject(DEFAULT_GUI_FONT)) << name;
}

// A bitmap in the screen's format selected into a memory DC: a window paints
// into it through a message and the test reads the pixels back.
class OffscreenCanvas {
public:
  OffscreenCanvas(int width, int height) {
    const HDC screen = GetDC(nullptr);
    bitmap_.reset(CreateCompatibleBitmap(screen, width, height));
    dc_.reset(CreateCompatibleDC(screen));
    ReleaseDC(nullptr, screen);
    original_bitmap_ = SelectObject(dc_.get(), bitmap_.get());
  }
  // The DC takes its own bitmap back before it goes; the bitmap, declared
  // first, is deleted last, when nothing holds it.
  ~OffscreenCanvas() { SelectObject(dc_.get(), original_bitmap_); }
  OffscreenCanvas(const OffscreenCanvas&) = delete;
  OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;

  HDC dc() const { return dc_.get(); }

private:
  Owned<HBITMAP, DeleteObject> bitmap_;
  Owned<HDC, DeleteDC> dc_;
  HGDIOBJ original_bitmap_ = nullptr;
};

// Erasing leaves the background to the window's own painting, so nothing of
// another colour flashes before it; over the window the pointer is the arrow.
TEST_F(InProcessWindow, ErasesNothingAndShowsTheArrow) {
  Create(TestWindow({}));
  const OffscreenCanvas canvas(8, 8);
  const COLORREF marker = RGB(1, 2, 3);
  SetPixel(canvas.dc(), 4, 4, marker);
  SendMessageA(window->hwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc()), 0);
  EXPECT_EQ(GetPixel(canvas.dc(), 4, 4), marker) << "the erase painted";

  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  SendMessageA(window->hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(window->hwnd()),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

TEST_F(InProcessWindow, LabelsPaintCaptionInTheirColourOnButtonFace) {
  Create(TestWindow({}));
  struct { const char* name; COLORREF text; } labels[] = {{"标签2", RGB(88, 48, 224)}, {"标签1", RGB(0, 0, 0)}};
  for (const auto& label : labels) {
    const HWND w = Control(label.name);
    RECT r;
    GetClientRect(w, &r);
    const OffscreenCanvas canvas(r.right, r.bottom);
    // Stands for the label's own WM_PAINT: the same painting, into our DC.
    SendMessageA(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
    int text_pixels = 0, face_pixels = 0;
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x) {
        const COLORREF c = GetPixel(canvas.dc(), x, y);
        text_pixels += c == label.text;
        face_pixels += c == GetSysColor(COLOR_BTNFACE);
      }
    EXPECT_GT(text_pixels, 10) << label.name;
    EXPECT_GT(face_pixels, r.right * r.bottom / 2) << label.name;
  }
}

TEST_F(InProcessWindow, ButtonClickReachesItsBinding) {
  static constexpr Binding kClick[] = {{button_event::kClick, CountCall<&Seen::clicks>}};
  controls.assign(kMainWindow.controls.begin(), kMainWindow.controls.end());
  for (ControlRecord& c : controls)
    if (std::string(c.name) == "按钮4") c.bindings = kClick;
  WindowDefinition w = TestWindow({});
  w.controls = controls;
  Create(w);
  events->SetLoaded(true);
  SendMessageA(Control("按钮4"), BM_CLICK, 0, 0);
  SendMessageA(Control("按钮1"), BM_CLICK, 0, 0);
  EXPECT_EQ(g_seen.clicks, 1);
  events->Hold();
  SendMessageA(Control("按钮4"), BM_CLICK, 0, 0);
  EXPECT_EQ(g_seen.clicks, 1) << "held events reach no handler";
}

TEST_F(InProcessWindow, CloseRefusedOnlyByFalse) {
  static constexpr Binding kRefuse[] = {{window_event::kMayClose, CountAndRefuse<&Seen::close_asks>}};
  Create(TestWindow(kRefuse));
  SendMessageA(window->hwnd(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(window->Exists());
  EXPECT_EQ(g_seen.close_asks, 1);
  EXPECT_EQ(SendMessageA(window->hwnd(), WM_QUERYENDSESSION, 0, 0), FALSE);
}

TEST_F(InProcessWindow, DestructionEventSeesControlsAndThenTheWindowIsForgotten) {
  static constexpr Binding kBindings[] = {{window_event::kWillBeDestroyed, CheckWhileDestroying}};
  Create(TestWindow(kBindings));
  ShowWindow(window->hwnd(), SW_SHOW);
  EXPECT_EQ(SendMessageA(window->hwnd(), WM_QUERYENDSESSION, 0, 0), TRUE);
  SendMessageA(window->hwnd(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(window->Exists());
  EXPECT_EQ(g_seen.destroying_with_controls_hidden, 1);
  EXPECT_EQ(gone, 1);
  EXPECT_FALSE(events->AnyWindowLoaded());
}

TEST(LauncherRun, WindowClosedByItsCreationHandlerNeverShowsAndExitsZero) {
  g_seen = {};
  static constexpr Binding kBindings[] = {{window_event::kCreationComplete, DestroyOwnWindow},
                                          {window_event::kMoved, CountCall<&Seen::moves>},
                                          {window_event::kResized, CountCall<&Seen::resizes>}};
  const WindowDefinition w = TestWindow(kBindings);
  RecordingHost host;
  Launcher launcher(w, host);
  EXPECT_EQ(launcher.Main(), 0);
  EXPECT_EQ(g_seen.self_destroys, 1);
  EXPECT_EQ(g_seen.moves, 0) << "no moved event after the window is gone";
  EXPECT_EQ(g_seen.resizes, 0);
  EXPECT_EQ(FindTestWindow(), nullptr);
}

}  // namespace
