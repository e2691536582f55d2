#pragma once
// Owners for COM resources: one interface pointer, one BSTR.

#include <windows.h>
#include <oleauto.h>

#include "host/owned.h"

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
  ComPtr<Other> Query(REFIID iid) const {
    ComPtr<Other> other;
    if (*this) (*this)->QueryInterface(iid, other.put_void());
    return other;
  }
};

using OwnedBstr = Owned<BSTR, SysFreeString>;
