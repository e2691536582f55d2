#include "app/launcher.h"

#include <ole2.h>

#include <cwchar>

#include "base/gbk_text.h"
#include "core/focus_order.h"
#include "ui/key_input.h"

namespace {

// The messages are taken the wide way, like the windows they go to: a
// character typed (WM_CHAR) then arrives as UTF-16, whatever the ANSI code
// page can spell. Key-downs carry the same virtual keys either way.

// Dispatches what is already queued, stopping short of a WM_QUIT.
void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The folder is read the wide way: in the ANSI code page a user name it cannot
// spell (a Korean one on a Chinese system) comes back as question marks.
void EnterOwnFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  wchar_t* const last_backslash = std::wcsrchr(path, L'\\');
  if (!last_backslash) return;
  *last_backslash = L'\0';
  SetCurrentDirectoryW(path);
}

}  // namespace

Launcher::Launcher(const WindowDefinition& definition, HostServices& host)
    : definition_(definition),
      events_(definition, host),
      window_(definition, events_, *this) {}

int Launcher::Main() {
  SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  OleInitialize(nullptr);
  EnterOwnFolder();
  if (!IsLoadable(definition_)) FatalError("载入窗口模板数据段出错!");
  if (!LoadWindow()) FatalError("载入启动窗口失败");
  loop_running_ = true;
  const int exit_code = window_.Exists() ? RunMessageLoop() : 0;
  events_.Hold();
  OleUninitialize();
  return exit_code;
}

bool Launcher::LoadWindow() {
  PumpPending();
  events_.Hold();
  if (!window_.CreateFrame() || !window_.CreateControls()) {
    window_.Destroy();  // hidden all along; the hold keeps every handler out
    return false;
  }
  window_.StackControls();
  window_.ShowControls();
  PumpPending();
  events_.Release();

  window_.FireWindowEvent(window_event::kCreationComplete);
  if (window_.Exists()) window_.FireWindowEvent(window_event::kMoved);
  if (window_.Exists()) window_.FireWindowEvent(window_event::kResized);
  if (window_.Exists() && definition_.visible) {
    window_.Show();
    const HWND focus = GetFocus();
    if (focus && focus == window_.hwnd())
      window_.FireWindowEvent(window_event::kGotFocus);
    else if (auto control = window_.ControlAt(focus))
      window_.FireControlEvent(*control, window_event::kGotFocus);
  }
  return true;
}

int Launcher::RunMessageLoop() {
  MSG msg;
  // GetMessage returns 0 for WM_QUIT and -1 when it fails; both end the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : 0;
}

bool Launcher::PreTranslate(const MSG& msg) {
  // Keyboard messages only, aimed at the window or anything inside it.
  // WM_KEYLAST takes in WM_UNICHAR since Windows XP; like all but key-downs, it is passed on.
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  const HWND main = window_.hwnd();
  if (!main || (msg.hwnd != main && !IsChild(main, msg.hwnd))) return false;
  if (!IsWindowEnabled(msg.hwnd)) return false;
  // The window has no menu, so no accelerator table takes part.
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;

  const KeyDecision decision =
      DecideKey(definition_, KeyOf(msg.wParam), HeldModifiers(), window_.ControlAt(GetFocus()));
  switch (decision.action) {
    case KeyDecision::Action::MoveFocusForward: MoveFocus(msg.hwnd, true); break;
    case KeyDecision::Action::MoveFocusBackward: MoveFocus(msg.hwnd, false); break;
    case KeyDecision::Action::Click:
      window_.FireControlEvent(decision.control, button_event::kClick);
      break;
    case KeyDecision::Action::Close: SendMessageA(main, WM_CLOSE, 0, 0); break;
    case KeyDecision::Action::OpenHelp:  // the definition names no help file to open
    case KeyDecision::Action::PassOn: break;
  }
  return decision.Consumes();
}

void Launcher::MoveFocus(HWND from, bool forward) {
  // Only a control's own window or its direct child counts; from deeper inside
  // a control (a page in the web panel) the key is taken and the focus stays.
  const std::optional<std::size_t> control = window_.ControlNear(from);
  if (!control) return;
  if (auto next = NextInFocusOrder(window_.CurrentFocusOrder().view(), *control, forward))
    SetFocus(window_.ControlWindow(*next));
}

void Launcher::FatalError(const char* message) {
  events_.Hold();
  char text[kMaxShownText];  // the messages are short texts of our own
  wsprintfA(text, "运行时出错!\r\n\r\n错误信息：%s\r\n", message);
  MessageBoxW(nullptr, WideText(text).get(), WideText("错误").get(), MB_OK | MB_ICONERROR);
  OleUninitialize();
  ExitProcess(static_cast<UINT>(-1));
}

// The one window is gone, so nothing is loaded any more: the run is over.
void Launcher::OnWindowGone() {
  if (loop_running_) PostQuitMessage(0);
}
