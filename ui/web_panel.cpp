#include "ui/web_panel.h"

#include <docobj.h>

#include <algorithm>
#include <utility>

#include "base/gbk_text.h"
#include "ui/bound_window_procedure.h"
#include "ui/child_id.h"
#include "ui/window_class.h"

namespace {

constexpr wchar_t kHostClass[] = L"WTWebPanelHost";
constexpr std::int32_t kSmallestTextSize = 0, kLargestTextSize = 4;

// The program's texts are GBK; the control's are UTF-16.
BSTR WideString(const char* text) {
  const int length = WidenGbk(text, {});  // with the NUL
  if (length <= 0) return nullptr;
  const BSTR wide = SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
  if (wide) WidenGbk(text, {wide, static_cast<std::size_t>(length)});
  return wide;
}

VARIANT Int32(LONG value) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_I4;
  V_I4(&v) = value;
  return v;
}

// Borrows the string: the caller keeps owning it.
VARIANT Text(BSTR text) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = text;
  return v;
}

VARIANT_BOOL Bool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

std::unique_ptr<WebPanel> WebPanel::Create(HWND parent, const ControlRecord& record, int child_id,
                                           EventTarget& events, std::uint32_t window_id) {
  if (!record.web) return nullptr;
  std::unique_ptr<WebPanel> panel(new WebPanel(*record.web, events, window_id, record.id));
  // On failure the destructor undoes whatever the steps made.
  if (!panel->CreateHost(parent, record, child_id) || !panel->EmbedBrowser()) return nullptr;
  panel->StartBrowsing();
  return panel;
}

WebPanel::~WebPanel() {
  if (hwnd_) DestroyWindow(hwnd_);  // its WM_DESTROY tears the control down
  TearDownBrowser();                // for a panel whose host was never made
}

bool WebPanel::CreateHost(HWND parent, const ControlRecord& record, int child_id) {
  constexpr WNDPROC kProcedure =
      BoundWindowProcedure<WebPanel, &WebPanel::Handle, &WebPanel::OnWindowGone>;
  if (!RegisterClassOnce(kHostClass, kProcedure, WHITE_BRUSH)) return false;
  const Rect& r = record.rect;
  return CreateWindowExW(0, kHostClass, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP, r.left, r.top,
                         r.width, r.height, parent, ChildId(child_id), GetModuleHandleW(nullptr),
                         this) != nullptr;
}

bool WebPanel::EmbedBrowser() {
  site_.reset(new BrowserSite(hwnd_, {settings_.silent, settings_.offline}));
  sink_.reset(new BrowserEvents(*this));
  if (FAILED(CoCreateInstance(__uuidof(WebBrowser), nullptr, CLSCTX_INPROC_SERVER,
                              __uuidof(IOleObject), control_.put_void())) ||
      FAILED(control_->SetClientSite(site_.get())))
    return false;
  RECT area;
  GetClientRect(hwnd_, &area);
  if (FAILED(control_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_.get(), 0, hwnd_, &area)))
    return false;
  browser_ = control_.Query<IWebBrowser2>();
  if (!browser_) return false;
  const auto sources = browser_.Query<IConnectionPointContainer>();
  return sources &&
         SUCCEEDED(
             sources->FindConnectionPoint(__uuidof(DWebBrowserEvents2), event_source_.put())) &&
         SUCCEEDED(event_source_->Advise(sink_.get(), &sink_cookie_));
}

void WebPanel::StartBrowsing() {
  // Our own reference for the calls: a handler of the navigation's events may
  // close the window, and the panel let go of the control, before they return.
  const auto browser = browser_.Query<IWebBrowser2>();
  if (!browser) return;
  // Results go unread: Wine, for one, fails the zoom until a document is loaded.
  browser->put_Offline(Bool(settings_.offline));
  browser->put_Silent(Bool(settings_.silent));
  VARIANT zoom = Int32(std::clamp(settings_.text_size_step, kSmallestTextSize, kLargestTextSize));
  browser->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &zoom, nullptr);
  if (address_[0] == '\0') return;

  const OwnedBstr url(WideString(address_));
  const OwnedBstr empty(SysAllocString(L""));
  if (!url || !empty) return;
  VARIANT flags = Int32(0), target_frame = Text(empty.get()), headers = Text(empty.get());
  VARIANT post_data;
  VariantInit(&post_data);
  browser->Navigate(url.get(), &flags, &target_frame, &post_data, &headers);
}

// In the order the control expects to be let go of. Each pointer is taken out
// of its member first, so a call back into the panel meanwhile finds nothing.
void WebPanel::TearDownBrowser() {
  if (const ComPtr<IConnectionPoint> source = std::move(event_source_))
    source->Unadvise(std::exchange(sink_cookie_, 0));
  if (const ComPtr<BrowserEvents> sink = std::move(sink_)) sink->Detach();
  const ComPtr<IWebBrowser2> browser = std::move(browser_);
  if (const ComPtr<IOleObject> control = std::move(control_)) {
    if (const auto in_place = control.Query<IOleInPlaceObject>())
      in_place->InPlaceDeactivate();
    control->Close(OLECLOSE_NOSAVE);
    control->SetClientSite(nullptr);
  }
  if (const ComPtr<BrowserSite> site = std::move(site_)) site->Detach();
}

EventOutcome WebPanel::OnBrowserEvent(std::int32_t index, const wchar_t* target) {
  // Kept for the event only; a handler that navigates again nests another.
  const wchar_t* const outer = target ? std::exchange(navigation_target_, target) : navigation_target_;
  const EventOutcome outcome = events_.FireEvent({window_id_, control_id_, index});
  navigation_target_ = outer;
  return outcome;
}

LRESULT WebPanel::Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: hwnd_ = window; break;
    case WM_SIZE: OnSize(); return 0;
    case WM_SETFOCUS: OnSetFocus(); return 0;
    case WM_DESTROY: TearDownBrowser(); return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The control went at WM_DESTROY; the destructor must not destroy the window again.
void WebPanel::OnWindowGone() { hwnd_ = nullptr; }

void WebPanel::OnSize() {
  const auto in_place = control_.Query<IOleInPlaceObject>();
  if (!in_place) return;
  RECT area;
  GetClientRect(hwnd_, &area);
  in_place->SetObjectRects(&area, &area);
}

void WebPanel::OnSetFocus() {
  const auto in_place = control_.Query<IOleInPlaceObject>();
  HWND control_window = nullptr;
  if (in_place && SUCCEEDED(in_place->GetWindow(&control_window)) && control_window &&
      IsChild(hwnd_, control_window))
    SetFocus(control_window);
}
