// The floors the launcher's window is measured against: one class, one
// captioned 368 x 361 window and a message loop; built a second time with
// FLOOR_WITH_BROWSER, the same window holding the launcher's web panel (the
// platform's WebBrowser control created, activated in place and navigated to
// the panel's page, with the launcher's own site and event sink).
#include <windows.h>

#include "bench/winmain_stamp.h"

#if FLOOR_WITH_BROWSER
#include <ole2.h>

#include <algorithm>
#include <memory>

#include "ui/main_window_definition.h"
#include "ui/web_panel.h"

namespace {

std::unique_ptr<WebPanel> panel;

// Every navigation proceeds, as in the launcher.
bool EmbedWebPanel(HWND window) {
  const auto& controls = kMainWindow.controls;
  const auto record = std::find_if(controls.begin(), controls.end(),
                                   [](const ControlRecord& c) { return c.kind == ControlKind::WebPanel; });
  if (record == controls.end()) return false;
  panel = WebPanel::Create(window, *record, 100, [](std::int32_t) { return EventOutcome{}; });
  if (!panel) return false;
  ShowWindow(panel->hwnd(), SW_SHOW);
  return true;
}

}  // namespace
#endif

namespace {

LRESULT CALLBACK FloorProcedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY) {
#if FLOOR_WITH_BROWSER
    panel.reset();  // the control goes while its parent still exists
#endif
    PostQuitMessage(0);
  }
  return DefWindowProcA(w, m, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  StampWinMainEntry();
#if FLOOR_WITH_BROWSER
  OleInitialize(nullptr);
#endif
  WNDCLASSA wc{};
  wc.lpfnWndProc = FloorProcedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "FloorWindow";
  RegisterClassA(&wc);
  const HWND w = CreateWindowA("FloorWindow", "floor", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 328, 203,
                               368, 361, nullptr, nullptr, instance, nullptr);
#if FLOOR_WITH_BROWSER
  if (!EmbedWebPanel(w)) return 1;
#endif
  ShowWindow(w, SW_SHOW);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
#if FLOOR_WITH_BROWSER
  OleUninitialize();
#endif
  return 0;
}
