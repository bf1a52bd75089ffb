// The Packer handle: its state and the settings both sides share.
#include "pack/packer_impl.h"

#include <algorithm>

Packer::Packer() : impl_(new Impl) {}
Packer::~Packer() = default;

void Packer::setDestination(const char* utf8Folder) {
  std::string folder(utf8Folder ? utf8Folder : "");
  std::replace(folder.begin(), folder.end(), '\\', '/');
  impl_->destination.assign(folder.c_str());
}

const char* Packer::failedPath() const { return impl_->failedPath.c_str(); }
