// A seam through which tests make platform operations fail on purpose: when
// a hook is set, the file writer, the folder and file operations of paths.h
// ask it before they act, and an operation it answers true for fails as the
// platform's own failure would (the call reports failure; nothing is done).
// Shipped programs never set a hook: unset, each operation pays one load
// and one branch.
#pragma once

#include <atomic>

// The operations that can be made to fail.
enum class FaultSite : int {
  kFileCreate,    // FileWriter's constructor, openStream for writing, copyFileUtf8
  kFileWrite,     // FileWriter::write
  kFolderCreate,  // createFolder
  kFileDelete,    // deleteFileUtf8
};

// Answers whether the operation about to run at that site is to fail. It
// may be called from any thread at once.
using FaultHook = bool (*)(FaultSite site);

namespace FaultInjection {

extern std::atomic<FaultHook> hook;

// Sets the hook (null: none). For tests only.
inline void setHook(FaultHook h) { hook.store(h, std::memory_order_release); }

// True when the operation at site is to fail.
inline bool fails(FaultSite site) {
  const FaultHook h = hook.load(std::memory_order_acquire);
  return h != nullptr && h(site);
}

}  // namespace FaultInjection
