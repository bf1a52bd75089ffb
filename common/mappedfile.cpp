/*
 * Maps a whole file read-only; Impl opens, maps and views it on construction, and its destructor
 * unmaps the view before mapping_ is destroyed.
 */
#include "common/mappedfile.h"

#include "common/platform/filemapping.h"

class CoreMappedFile::Impl {
 public:
  explicit Impl(const char* utf8Path) : mapping_(openMapping(utf8Path)) {
    view_ = mapping_.mapView();
    if (view_ == nullptr) {
      // Raising here skips ~Impl, so a null view is never unmapped, yet mapping_ is still
      // destroyed.
      ZET_RAISE(CoreMappedFile::mapping_error, "CoreMappedFile::Impl::Impl", "mappedfile");
    }
    length_ = mapping_.size();
  }
  ~Impl() { FileMapping::unmapView(view_, length_); }

  FileMapping mapping_;
  const void* view_ = nullptr;
  std::uint32_t length_ = 0;

 private:
  // The read handle lives only until the mapping exists.
  static FileMapping openMapping(const char* utf8Path) {
    FileHandle file(utf8Path);
    return FileMapping::createFromHandle(file);
  }
};

CoreMappedFile::CoreMappedFile(const char* utf8Path) : impl_(new Impl(utf8Path)) {}
// Defaulted here, where Impl is complete, because unique_ptr must delete it.
CoreMappedFile::~CoreMappedFile() = default;

const std::uint8_t* CoreMappedFile::data() const {
  return static_cast<const std::uint8_t*>(impl_->view_);
}
std::uint32_t CoreMappedFile::size() const { return impl_->length_; }
