#pragma once
// IDispatch for our objects that offer no type information: the control calls
// our site and sink by dispatch id only. The object adds IUnknown and Invoke.
#include <windows.h>
#include <oaidl.h>

class DispatchWithoutTypeInfo : public IDispatch {
public:
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT names, LCID, DISPID* ids) override {
    if (ids)
      for (UINT i = 0; i < names; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }

protected:
  ~DispatchWithoutTypeInfo() = default;
};
