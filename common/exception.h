// The base of every error that the common library raises.
#pragma once

namespace zet {

// Raised and caught by value; owns nothing. No code reads the fields: they
// are there for a debugger and for the odd diagnostic.
struct exception {
  const char* name;      // qualified name of the concrete error type
  const char* function;  // qualified name of the raising function
  const char* file;      // source path relative to the library's root
  int line;              // source line of the raise
};

}  // namespace zet

// Raises the error type Type, which adds nothing to zet::exception, from the
// named function and source file.
// clang-format off
#define ZET_RAISE(Type, function, file) throw Type{{#Type, function, file, __LINE__}}
// clang-format on
