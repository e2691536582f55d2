#include "ui/browser_site.h"

#include <olectl.h>

#include <idispids.h>

STDMETHODIMP BrowserSite::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == __uuidof(IUnknown) || iid == __uuidof(IOleClientSite))
    *object = static_cast<IOleClientSite*>(this);
  else if (iid == __uuidof(IOleWindow) || iid == __uuidof(IOleInPlaceSite))
    *object = static_cast<IOleInPlaceSite*>(this);
  else if (iid == __uuidof(IOleInPlaceUIWindow) || iid == __uuidof(IOleInPlaceFrame))
    *object = static_cast<IOleInPlaceFrame*>(this);
  else if (iid == __uuidof(IDispatch))
    *object = static_cast<IDispatch*>(this);
  else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) BrowserSite::Release() {
  const ULONG left = refs_.Drop();
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP BrowserSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP BrowserSite::GetContainer(IOleContainer** container) {
  if (container) *container = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP BrowserSite::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = host_;
  return host_ ? S_OK : E_FAIL;
}

STDMETHODIMP BrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                           RECT* position, RECT* clip,
                                           OLEINPLACEFRAMEINFO* info) {
  if (frame) *frame = nullptr;
  // Null: the frame is also the document window.
  if (document) *document = nullptr;
  if (!frame || !position || !clip || !info) return E_POINTER;
  if (!host_) return E_FAIL;
  GetClientRect(host_, position);
  *clip = *position;
  info->fMDIApp = FALSE;
  info->hwndFrame = host_;
  info->haccel = nullptr;
  info->cAccelEntries = 0;
  *frame = static_cast<IOleInPlaceFrame*>(this);
  AddRef();
  return S_OK;
}

// The control asks for its ambient properties right after SetClientSite; it
// keeps its own default for any we do not answer.
STDMETHODIMP BrowserSite::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*,
                                 VARIANT* result, EXCEPINFO*, UINT*) {
  bool value;
  switch (id) {
    case DISPID_AMBIENT_USERMODE: value = true; break;
    case DISPID_AMBIENT_SILENT: value = ambient_.silent; break;
    case DISPID_AMBIENT_OFFLINEIFNOTCONNECTED: value = ambient_.offline; break;
    default: return DISP_E_MEMBERNOTFOUND;
  }
  if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
  VariantInit(result);
  V_VT(result) = VT_BOOL;
  V_BOOL(result) = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
