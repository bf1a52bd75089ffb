// A byte buffer that only grows: replaced (contents dropped) by one of
// exactly the needed size when it is too small. Empty until first used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

class WorkBuffer {
 public:
  WorkBuffer() = default;
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;

  // Makes room for needed bytes; false (capacity 0, nothing raised) when a
  // larger buffer cannot be had. The old one is freed first so that both
  // never need to exist at once.
  bool reserve(std::size_t needed) {
    if (needed <= capacity_) return true;
    bytes_.reset();
    capacity_ = 0;
    bytes_.reset(new (std::nothrow) std::uint8_t[needed]);
    if (!bytes_) return false;
    capacity_ = needed;
    return true;
  }

  std::uint8_t* data() { return bytes_.get(); }
  std::size_t capacity() const { return capacity_; }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t capacity_ = 0;
};
