#include "ui/main_window.h"

#include "base/gbk_text.h"
#include "core/event_target.h"
#include "core/focus_order.h"
#include "core/placement.h"
#include "ui/bound_window_procedure.h"
#include "ui/child_id.h"
#include "ui/colour.h"
#include "ui/label.h"
#include "ui/web_panel.h"
#include "ui/window_class.h"

namespace {

constexpr wchar_t kWindowClass[] = L"WTWindow";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kButtonStyle = BS_CENTER | BS_VCENTER | BS_MULTILINE | WS_CHILD | WS_CLIPSIBLINGS;

HICON LoadProgramIcon(int size) {
  return static_cast<HICON>(
      LoadImageA(GetModuleHandleA(nullptr), "DEFAULT_ICON", IMAGE_ICON, size, size, 0));
}

// The face name goes to Windows in UTF-16, so "宋体" is found on any system
// that has the font, whatever its ANSI code page.
HFONT CreateDescribedFont(const FontDescription& d) {
  LOGFONTW lf{};
  lf.lfHeight = d.height;
  lf.lfWidth = d.width;
  lf.lfEscapement = d.escapement;
  lf.lfOrientation = d.orientation;
  lf.lfWeight = d.weight;
  lf.lfItalic = d.italic;
  lf.lfUnderline = d.underline;
  lf.lfStrikeOut = d.strike_out;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = PROOF_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  if (!WidenGbk(d.face, lf.lfFaceName)) return nullptr;
  return CreateFontIndirectW(&lf);
}

}  // namespace

MainWindow::MainWindow(const WindowDefinition& definition, EventTarget& events, WindowWatcher& watcher)
    : definition_(definition), events_(events), watcher_(watcher) {}

MainWindow::~MainWindow() { Destroy(); }

void MainWindow::Destroy() {
  if (hwnd_) DestroyWindow(hwnd_);
}

bool MainWindow::CreateFrame() {
  constexpr WNDPROC kProcedure =
      BoundWindowProcedure<MainWindow, &MainWindow::Handle, &MainWindow::OnWindowGone>;
  if (!RegisterClassOnce(kWindowClass, kProcedure, NULL_BRUSH)) return false;
  Rect r = definition_.rect;
  if (definition_.centred)
    r = CentredOnScreen(r, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  const WideText title(definition_.title);
  if (!title || !CreateWindowExW(0, kWindowClass, title.get(), kWindowStyle, r.left, r.top, r.width,
                                 r.height, nullptr, nullptr, GetModuleHandleW(nullptr), this))
    return false;
  events_.SetLoaded(true);
  // CreateWindowEx holds a top-level window to its WM_GETMINMAXINFO limits: ask once more.
  RECT outer;
  GetWindowRect(hwnd_, &outer);
  if (outer.right - outer.left != r.width || outer.bottom - outer.top != r.height)
    MoveWindow(hwnd_, r.left, r.top, r.width, r.height, FALSE);
  large_icon_.reset(LoadProgramIcon(32));
  small_icon_.reset(LoadProgramIcon(16));
  SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large_icon_.get()));
  SendMessageA(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_.get()));
  SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  return true;
}

bool MainWindow::CreateControls() {
  for (std::size_t index = definition_.controls.size(); index-- > 0;) {
    controls_[index] = CreateControl(index, ChildIdOf(definition_, index));
    if (!controls_[index]) return false;
  }
  return true;
}

HWND MainWindow::CreateControl(std::size_t index, int child_id) {
  const ControlRecord& c = definition_.controls[index];
  switch (c.kind) {
    case ControlKind::Label:
      return CreateLabel(hwnd_, c, child_id);
    case ControlKind::WebPanel: {
      panels_[index] = WebPanel::Create(hwnd_, c, child_id, events_, definition_.id);
      return panels_[index] ? panels_[index]->hwnd() : nullptr;
    }
    case ControlKind::PushButton:
      break;
  }
  const DWORD style = kButtonStyle | (c.default_button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                      (c.tab_stop ? WS_TABSTOP : 0);
  const WideText caption(c.caption);
  if (!caption) return nullptr;
  const HWND button = CreateWindowExW(0, L"BUTTON", caption.get(), style, c.rect.left, c.rect.top,
                                      c.rect.width, c.rect.height, hwnd_, ChildId(child_id),
                                      GetModuleHandleW(nullptr), nullptr);
  if (!button) return nullptr;
  HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
  if (c.font) {
    fonts_[index].reset(CreateDescribedFont(*c.font));
    font = fonts_[index].get();
  }
  SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  return button;
}

void MainWindow::StackControls() {
  constexpr UINT kFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;
  HWND above = HWND_TOP;
  for (std::size_t i = 0; i < definition_.controls.size(); ++i) {
    SetWindowPos(controls_[i], above, 0, 0, 0, 0, kFlags);
    above = controls_[i];
  }
}

void MainWindow::ShowControls() {
  for (std::size_t i = 0; i < definition_.controls.size(); ++i)
    ShowWindow(controls_[i], definition_.controls[i].visible ? SW_SHOWNA : SW_HIDE);
}

void MainWindow::Show() { ShowWindow(hwnd_, SW_SHOW); }

std::optional<std::size_t> MainWindow::ControlAt(HWND window) const {
  if (!window) return std::nullopt;
  for (std::size_t i = 0; i < definition_.controls.size(); ++i)
    if (controls_[i] == window) return i;
  return std::nullopt;
}

std::optional<std::size_t> MainWindow::ControlNear(HWND window) const {
  if (auto index = ControlAt(window)) return index;
  return window ? ControlAt(GetParent(window)) : std::nullopt;
}

std::optional<std::size_t> MainWindow::ControlContaining(HWND window) const {
  for (HWND w = window; w && w != hwnd_; w = GetParent(w))
    if (auto index = ControlAt(w)) return index;
  return std::nullopt;
}

FocusRing MainWindow::CurrentFocusOrder() const {
  return FocusOrder(definition_, [this](std::size_t i) {
    return IsWindowVisible(controls_[i]) && IsWindowEnabled(controls_[i]);
  });
}

EventOutcome MainWindow::FireWindowEvent(std::int32_t index) {
  return events_.FireEvent({definition_.id, definition_.self_id, index});
}

EventOutcome MainWindow::FireControlEvent(std::size_t control, std::int32_t index) {
  return events_.FireEvent({definition_.id, definition_.controls[control].id, index});
}

LRESULT MainWindow::Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: hwnd_ = window; break;
    case WM_CLOSE: return OnClose(window);
    case WM_DESTROY: return OnDestroy(window);
    case WM_QUERYENDSESSION: return OnQueryEndSession(window, wparam, lparam);
    case WM_SETFOCUS: OnSetFocus(); return 0;
    case WM_COMMAND: OnCommand(wparam, lparam); return 0;
    case WM_PAINT: OnPaint(); return 0;
    // The default procedure keeps no font; the window remembers its own.
    case WM_SETFONT: font_ = reinterpret_cast<HFONT>(wparam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_SETCURSOR:
      if (OnSetCursor(reinterpret_cast<HWND>(wparam))) return TRUE;
      break;
    case WM_ACTIVATE: OnActivate(wparam); break;
    case WM_MOVE: FireWindowEvent(window_event::kMoved); break;
    case WM_SIZE: FireWindowEvent(window_event::kResized); break;
    case WM_SHOWWINDOW:
      FireWindowEvent(wparam ? window_event::kShown : window_event::kHidden);
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void MainWindow::OnWindowGone() {
  hwnd_ = nullptr;
  events_.SetLoaded(false);
  watcher_.OnWindowGone();
}

LRESULT MainWindow::OnClose(HWND window) {
  const EventOutcome outcome = FireWindowEvent(window_event::kMayClose);
  if (!hwnd_ || outcome.Refuses()) return 0;
  return DefWindowProcW(window, WM_CLOSE, 0, 0);
}

LRESULT MainWindow::OnDestroy(HWND window) {
  const LRESULT result = DefWindowProcW(window, WM_DESTROY, 0, 0);
  // Gone from the screen by now, while every control still exists.
  FireWindowEvent(window_event::kWillBeDestroyed);
  return result;
}

LRESULT MainWindow::OnQueryEndSession(HWND window, WPARAM wparam, LPARAM lparam) {
  // The default answer is always TRUE; whether the session may end is the window's event to say.
  DefWindowProcW(window, WM_QUERYENDSESSION, wparam, lparam);
  return FireWindowEvent(window_event::kMayClose).Refuses() ? FALSE : TRUE;
}

void MainWindow::OnActivate(WPARAM wparam) {
  if (LOWORD(wparam) == WA_INACTIVE) {
    if (auto focused = ControlContaining(GetFocus())) remembered_focus_ = focused;
    FireWindowEvent(window_event::kDeactivated);
  } else {
    FireWindowEvent(window_event::kActivated);
  }
}

void MainWindow::OnSetFocus() {
  FireWindowEvent(window_event::kGotFocus);
  if (!hwnd_) return;
  std::optional<std::size_t> target = remembered_focus_;
  if (!target) {
    const FocusRing order = CurrentFocusOrder();
    if (order.size > 0) target = order.places[0];
  }
  if (target) SetFocus(controls_[*target]);
}

void MainWindow::OnCommand(WPARAM wparam, LPARAM lparam) {
  if (HIWORD(wparam) != BN_CLICKED) return;
  if (auto control = ControlAt(reinterpret_cast<HWND>(lparam)))
    FireControlEvent(*control, button_event::kClick);
}

bool MainWindow::OnSetCursor(HWND under_pointer) {
  const std::optional<std::size_t> control = ControlNear(under_pointer);
  if (!control) return false;
  const Pointer pointer = definition_.controls[*control].pointer;
  if (pointer == Pointer::None) return false;
  SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(static_cast<int>(pointer))));
  return true;
}

void MainWindow::OnPaint() {
  PAINTSTRUCT ps;
  const HDC dc = BeginPaint(hwnd_, &ps);
  FillWithColour(dc, ps.rcPaint, definition_.background);
  EndPaint(hwnd_, &ps);
}
