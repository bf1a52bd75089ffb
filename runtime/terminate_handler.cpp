// The shipped programs' terminate handler, in place of the C++ library's
// verbose one: that one demangles the exception's type name and so links
// the whole demangler (and with it MinGW's printf). This one writes the
// same lines with the type's name as the compiler spells it (c++filt -t
// turns it into the C++ name), then aborts as the library's does.
//
// It takes the name of the library's default handler, so the library's
// definition and the demangler stay out of the link while every path to the
// default (std::terminate, set_terminate(nullptr)) reaches this one. A
// library whose file of that handler held anything else the programs use
// would fail to link with a duplicate definition rather than change
// behaviour silently.
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) {
    std::fputs("terminate called without an active exception\n", stderr);
    std::abort();
  }
  std::fputs("terminate called after throwing an instance of '", stderr);
  std::fputs(type->name(), stderr);
  std::fputs("'\n", stderr);
  try {
    throw;
  } catch (const std::exception& e) {
    std::fputs("  what():  ", stderr);
    std::fputs(e.what(), stderr);
    std::fputs("\n", stderr);
  } catch (...) {
  }
  std::abort();
}

}  // namespace __gnu_cxx
