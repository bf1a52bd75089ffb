// Win32 only: COM initialisation guard and interface owner.
#pragma once

#include "common/platform/win32/windows_api.h"

#include <objbase.h>

// Initialises COM (apartment model) on the calling thread for its lifetime,
// and uninitialises only when the initialisation succeeded.
class ScopedComInitializer {
 public:
  ScopedComInitializer() : succeeded_(SUCCEEDED(CoInitialize(nullptr))) {}
  ~ScopedComInitializer() {
    if (succeeded_) CoUninitialize();
  }
  ScopedComInitializer(const ScopedComInitializer&) = delete;
  ScopedComInitializer& operator=(const ScopedComInitializer&) = delete;
  bool succeeded() const { return succeeded_; }

 private:
  bool succeeded_;
};

// Holds one COM interface pointer and releases it. Declare owners in the
// order of acquisition so that they are released in the reverse order.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (pointer_) pointer_->Release();
  }
  Interface* get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // Address for an out-parameter; the owner must be empty.
  Interface** receive() { return &pointer_; }
  void** receiveVoid() { return reinterpret_cast<void**>(&pointer_); }

 private:
  Interface* pointer_ = nullptr;
};
