// A byte buffer that only grows: replaced (contents dropped) by one of
// exactly the needed size when it is too small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class WorkBuffer {
 public:
  explicit WorkBuffer(std::size_t capacity)
      : bytes_(new std::uint8_t[capacity]), capacity_(capacity) {}

  // Raises std::bad_alloc when a larger buffer cannot be had; the old one is
  // freed first so that both never need to exist at once.
  void reserve(std::size_t needed) {
    if (needed <= capacity_) return;
    bytes_.reset();
    capacity_ = 0;
    bytes_.reset(new std::uint8_t[needed]);
    capacity_ = needed;
  }

  std::uint8_t* data() { return bytes_.get(); }
  std::size_t capacity() const { return capacity_; }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t capacity_;
};
