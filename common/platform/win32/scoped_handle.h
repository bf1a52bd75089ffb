// Win32 only: move-only owners of handles, one traits struct per kind.
#pragma once

#include "common/platform/win32/windows_api.h"

#include <utility>

// Owns one handle and closes it with Traits::close. The destructor keeps the
// thread's last error, so a message that prints the last error after a
// clean-up still tells what failed.
template <typename Traits>
class ScopedHandle {
 public:
  using Handle = typename Traits::Handle;

  ScopedHandle() = default;
  explicit ScopedHandle(Handle handle) : handle_(handle) {}
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() { reset(Traits::invalid()); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return Traits::isValid(handle_); }
  [[nodiscard]] Handle release() { return std::exchange(handle_, Traits::invalid()); }

  void reset(Handle handle) {
    if (Traits::isValid(handle_)) {
      const DWORD lastError = GetLastError();
      Traits::close(handle_);
      SetLastError(lastError);
    }
    handle_ = handle;
  }

 private:
  Handle handle_ = Traits::invalid();
};

// CreateFileW and the snapshot functions report failure as
// INVALID_HANDLE_VALUE; most others as null. Both are treated as invalid.
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle invalid() { return nullptr; }
  static bool isValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void close(Handle h) { CloseHandle(h); }
};
using ScopedKernelHandle = ScopedHandle<KernelHandleTraits>;

struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle invalid() { return INVALID_HANDLE_VALUE; }
  static bool isValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void close(Handle h) { FindClose(h); }
};
using ScopedFindHandle = ScopedHandle<FindHandleTraits>;

struct RegistryKeyTraits {
  using Handle = HKEY;
  static Handle invalid() { return nullptr; }
  static bool isValid(Handle h) { return h != nullptr; }
  static void close(Handle h) { RegCloseKey(h); }
};
using ScopedRegistryKey = ScopedHandle<RegistryKeyTraits>;

struct ModuleTraits {
  using Handle = HMODULE;
  static Handle invalid() { return nullptr; }
  static bool isValid(Handle h) { return h != nullptr; }
  static void close(Handle h) { FreeLibrary(h); }
};
using ScopedLibrary = ScopedHandle<ModuleTraits>;
