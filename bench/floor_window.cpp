// The floors the launcher's window is measured against: one class, one
// captioned 368 x 361 window and a message loop; built a second time with
// FLOOR_WITH_BROWSER, the same window holding the platform's WebBrowser
// control, activated in place and navigated to the web panel's page
// (FLOOR_PAGE). The browser floor hosts the control itself, with the least a
// container needs, and links none of the launcher's libraries, so none of the
// launcher's own costs hide in it.
#include <windows.h>

#include "bench/winmain_stamp.h"

#if FLOOR_WITH_BROWSER
#include <exdisp.h>
#include <ole2.h>

namespace {

// The control's client site, in-place site and frame: one static object that
// answers only what in-place activation asks, and counts no references.
class FloorSite final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
public:
  HWND window = nullptr;

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IOleClientSite))
      *object = static_cast<IOleClientSite*>(this);
    else if (iid == __uuidof(IOleWindow) || iid == __uuidof(IOleInPlaceSite))
      *object = static_cast<IOleInPlaceSite*>(this);
    else if (iid == __uuidof(IOleInPlaceUIWindow) || iid == __uuidof(IOleInPlaceFrame))
      *object = static_cast<IOleInPlaceFrame*>(this);
    else
      return *object = nullptr, E_NOINTERFACE;
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) override { return *moniker = nullptr, E_NOTIMPL; }
  STDMETHODIMP GetContainer(IOleContainer** container) override { return *container = nullptr, E_NOINTERFACE; }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
  STDMETHODIMP GetWindow(HWND* w) override { return *w = window, S_OK; }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position,
                                RECT* clip, OLEINPLACEFRAMEINFO* info) override {
    *frame = this;
    *document = nullptr;
    GetClientRect(window, position);
    *clip = *position;
    info->fMDIApp = FALSE;
    info->hwndFrame = window;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }
};

FloorSite site;
IOleObject* control = nullptr;

// The control in place over the panel's rectangle, navigated to its page.
bool EmbedBrowser(HWND parent) {
  site.window = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, -8, 160, 664, 176, parent, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  if (!site.window ||
      FAILED(CoCreateInstance(__uuidof(WebBrowser), nullptr, CLSCTX_INPROC_SERVER, __uuidof(IOleObject),
                              reinterpret_cast<void**>(&control))) ||
      FAILED(control->SetClientSite(&site)))
    return false;
  RECT area;
  GetClientRect(site.window, &area);
  if (FAILED(control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, site.window, &area))) return false;
  IWebBrowser2* browser = nullptr;
  if (FAILED(control->QueryInterface(__uuidof(IWebBrowser2), reinterpret_cast<void**>(&browser)))) return false;
  const BSTR page = SysAllocString(L"" FLOOR_PAGE);
  VARIANT none;
  VariantInit(&none);
  browser->Navigate(page, &none, &none, &none, &none);
  SysFreeString(page);
  browser->Release();
  return true;
}

// The control goes while its window still exists.
void RemoveBrowser() {
  if (!control) return;
  control->Close(OLECLOSE_NOSAVE);
  control->SetClientSite(nullptr);
  control->Release();
  control = nullptr;
}

}  // namespace
#endif

namespace {

LRESULT CALLBACK FloorProcedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY) {
#if FLOOR_WITH_BROWSER
    RemoveBrowser();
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
  if (!EmbedBrowser(w)) return 1;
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
