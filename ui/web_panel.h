#pragma once
// The web panel: a host window of its own class that holds the platform's
// browser control, in place, and raises the control's notifications as the
// panel's events.

#include <windows.h>
#include <exdisp.h>
#include <ocidl.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/com_owners.h"
#include "core/event_target.h"
#include "core/window_definition.h"
#include "ui/browser_events.h"
#include "ui/browser_site.h"

class WebPanel final : public BrowserEventReceiver {
public:
  // Creates the host and the control in it and starts loading the panel's
  // page; its events go to `events` as the record's in window `window_id`.
  // Null when the panel cannot be made; then nothing of it is left.
  static std::unique_ptr<WebPanel> Create(HWND parent, const ControlRecord& record, int child_id,
                                          EventTarget& events, std::uint32_t window_id);
  ~WebPanel();
  WebPanel(const WebPanel&) = delete;
  WebPanel& operator=(const WebPanel&) = delete;

  HWND hwnd() const { return hwnd_; }
  // The panel's address; while a before-navigate event runs, the address that
  // navigation is going to. Only the tests ask, so the launcher carries none of it.
  std::string CurrentAddress() const {
    if (!navigation_target_) return address_;
    const int length = WideCharToMultiByte(CP_ACP, 0, navigation_target_, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string narrow(static_cast<std::size_t>(length - 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, navigation_target_, -1, narrow.data(), length, nullptr, nullptr);
    return narrow;
  }

  // The control's notifications, as its event sink hands them on.
  EventOutcome OnBrowserEvent(std::int32_t index, const wchar_t* target) override;

private:
  WebPanel(const WebPanelSettings& settings, EventTarget& events, std::uint32_t window_id,
           std::uint32_t control_id)
      : settings_(settings),
        address_(settings.address ? settings.address : ""),
        events_(events),
        window_id_(window_id),
        control_id_(control_id) {}

  bool CreateHost(HWND parent, const ControlRecord& record, int child_id);
  bool EmbedBrowser();
  void StartBrowsing();
  void TearDownBrowser();

  LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void OnWindowGone();
  void OnSize();
  void OnSetFocus();

  const WebPanelSettings settings_;
  const char* const address_;
  EventTarget& events_;
  const std::uint32_t window_id_, control_id_;
  // While a before-navigate event runs, where that navigation goes.
  const wchar_t* navigation_target_ = nullptr;
  // Ours; the control holds references of its own to both until teardown.
  ComPtr<BrowserSite> site_;
  ComPtr<BrowserEvents> sink_;
  // The control's interfaces, released in TearDownBrowser in its order.
  ComPtr<IOleObject> control_;
  ComPtr<IWebBrowser2> browser_;
  ComPtr<IConnectionPoint> event_source_;
  DWORD sink_cookie_ = 0;
  HWND hwnd_ = nullptr;
};
