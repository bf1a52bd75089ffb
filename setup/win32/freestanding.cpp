// Win32 only (no library calls): the two memory functions the compiler may
// call on its own (for copies and zeroed structures). setup.exe links no C
// run-time library, so it brings them itself.
#include <stddef.h>

extern "C" {

// Written as plain loops that the compiler must not turn back into calls
// to these very functions.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void* memset(void* target, int value,
                                                                           size_t size) {
  unsigned char* p = static_cast<unsigned char*>(target);
  while (size--) *p++ = static_cast<unsigned char>(value);
  return target;
}

__attribute__((optimize("no-tree-loop-distribute-patterns"))) void* memcpy(void* target,
                                                                           const void* source,
                                                                           size_t size) {
  unsigned char* to = static_cast<unsigned char*>(target);
  const unsigned char* from = static_cast<const unsigned char*>(source);
  while (size--) *to++ = *from++;
  return target;
}

}  // extern "C"
