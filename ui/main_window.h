#pragma once
// The main window on the platform: its frame, its controls and its window
// procedure, built from a window definition. Every event goes to its
// EventTarget; the window itself decides nothing.

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/font_and_icon_owners.h"
#include "core/window_definition.h"

class EventTarget;
struct EventOutcome;
struct FocusRing;
class WebPanel;  // holds the browser control: its COM headers stay in ui/

// Told once the window has handled its last message.
class WindowWatcher {
public:
  virtual void OnWindowGone() = 0;

protected:
  ~WindowWatcher() = default;
};

class MainWindow {
public:
  // The definition must be loadable (IsLoadable).
  MainWindow(const WindowDefinition& definition, EventTarget& events, WindowWatcher& watcher);
  ~MainWindow();  // out of line, where WebPanel is complete for its unique_ptr
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The loading steps, in the order LoadWindow takes them. Nothing here is
  // made visible until ShowControls and Show.
  bool CreateFrame();
  bool CreateControls();  // last control of the definition first
  void StackControls();   // z-order from top to bottom = definition order
  void ShowControls();
  void Show();
  void Destroy();

  HWND hwnd() const { return hwnd_; }
  bool Exists() const { return hwnd_ != nullptr; }

  // The control whose own window this is.
  std::optional<std::size_t> ControlAt(HWND window) const;
  // The control whose own window this is, or whose window is this one's parent.
  std::optional<std::size_t> ControlNear(HWND window) const;
  // The control whose window this is, or holds it anywhere inside.
  std::optional<std::size_t> ControlContaining(HWND window) const;
  HWND ControlWindow(std::size_t index) const { return controls_[index]; }
  FocusRing CurrentFocusOrder() const;

  EventOutcome FireWindowEvent(std::int32_t index);
  EventOutcome FireControlEvent(std::size_t control, std::int32_t index);

private:
  LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void OnWindowGone();
  LRESULT OnClose(HWND window);
  LRESULT OnDestroy(HWND window);
  LRESULT OnQueryEndSession(HWND window, WPARAM wparam, LPARAM lparam);
  void OnActivate(WPARAM wparam);
  void OnSetFocus();
  void OnCommand(WPARAM wparam, LPARAM lparam);
  bool OnSetCursor(HWND under_pointer);
  void OnPaint();

  HWND CreateControl(std::size_t index, int child_id);

  const WindowDefinition& definition_;
  EventTarget& events_;
  WindowWatcher& watcher_;
  // Destroyed after the window, which uses them to its end. By definition index.
  OwnedIcon large_icon_, small_icon_;
  std::array<OwnedFont, kMaxControls> fonts_;
  std::array<std::unique_ptr<WebPanel>, kMaxControls> panels_;
  std::array<HWND, kMaxControls> controls_{};  // destroyed with the window
  std::optional<std::size_t> remembered_focus_;
  HFONT font_ = nullptr;  // a stock font: nobody's to delete
  HWND hwnd_ = nullptr;
};
