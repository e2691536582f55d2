#pragma once
// Owners for COM resources: one interface pointer, one BSTR.
//
// Interfaces and classes are named by __uuidof (mingw-w64's headers declare
// each one's GUID), not by libuuid's IID_ constants: the archive member that
// holds IID_IDispatch brings some 370 other GUIDs, 6 KiB of the executable.

#include <windows.h>
#include <oleauto.h>

#include "base/owned.h"

template <typename Interface>
void ReleaseInterface(Interface* pointer) {
  pointer->Release();
}

// Holds one reference to a COM interface and releases it in the destructor.
template <typename Interface>
class ComPtr : public Owned<Interface*, ReleaseInterface<Interface>> {
public:
  // Adopts a reference the caller already holds.
  using Owned<Interface*, ReleaseInterface<Interface>>::Owned;

  Interface* operator->() const { return this->get(); }
  void** put_void() { return reinterpret_cast<void**>(this->put()); }
  template <typename Other>
  ComPtr<Other> Query() const {
    ComPtr<Other> other;
    if (*this) (*this)->QueryInterface(__uuidof(Other), other.put_void());
    return other;
  }
};

using OwnedBstr = Owned<BSTR, SysFreeString>;
