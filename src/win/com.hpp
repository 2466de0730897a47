// COM's owners: an interface pointer released once, and a thread's stay in an
// apartment.
#pragma once

#include "win/windows.hpp"
#include <objbase.h>

#include <memory>

namespace win {

struct ComRelease {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <class T>
using ComPtr = std::unique_ptr<T, ComRelease>;

// Takes over an interface handed out through an out-parameter (null stays none).
template <class T>
ComPtr<T> adopt(T* object) {
  return ComPtr<T>(object);
}

// Joins the calling thread to an apartment (COINIT_* flags) until the owner
// ends. Only a join that succeeded is left again; a thread already in the
// other kind of apartment stays as it was.
class ComApartment {
 public:
  explicit ComApartment(DWORD flags) : joined_(CoInitializeEx(nullptr, flags)) {}
  ~ComApartment() {
    if (SUCCEEDED(joined_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  HRESULT result() const { return joined_; }

 private:
  HRESULT joined_;
};

}  // namespace win
