// The shipped programs' std::__throw_* helpers, through which the C++
// library's templates (vector, string, function...) raise their errors.
// The library keeps all fifteen in one file, and because some of them build
// std::logic_error or std::runtime_error from a message, linking any one
// links the reference-counted string and its instantiations too. Defining
// all fifteen here keeps that file out of the link; a library that added a
// sixteenth there which the programs use would fail to link with duplicate
// definitions rather than change behaviour silently.
//
// What each raises, against what the programs' catch sites catch (only
// "catch (...)", std::bad_alloc and the zet::exception family):
// - bad_alloc, bad_array_new_length (a bad_alloc), bad_cast, bad_typeid and
//   bad_exception are raised as the library raises them;
// - the logic_error and runtime_error kinds are raised as a LibraryError
//   (a std::exception whose what() is the library's message), which every
//   one of those catch sites treats as it treats the library's own error.
//   Code that catches std::logic_error, std::runtime_error or one of their
//   kinds by name would not see it: the programs have no such catch site.
#include <bits/functexcept.h>

#include <exception>
#include <new>
#include <typeinfo>

namespace {

class LibraryError : public std::exception {
 public:
  explicit LibraryError(const char* message) : message_(message ? message : "") {}
  const char* what() const noexcept override { return message_; }

 private:
  const char* message_;  // the library passes literals
};

[[noreturn]] void raise(const char* message) { throw LibraryError(message); }

}  // namespace

namespace std {

void __throw_bad_exception() { throw bad_exception(); }
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }

void __throw_logic_error(const char* message) { raise(message); }
void __throw_domain_error(const char* message) { raise(message); }
void __throw_invalid_argument(const char* message) { raise(message); }
void __throw_length_error(const char* message) { raise(message); }
void __throw_out_of_range(const char* message) { raise(message); }
// The format's arguments are left out: the format names the failing call.
void __throw_out_of_range_fmt(const char* format, ...) { raise(format); }
void __throw_runtime_error(const char* message) { raise(message); }
void __throw_range_error(const char* message) { raise(message); }
void __throw_overflow_error(const char* message) { raise(message); }
void __throw_underflow_error(const char* message) { raise(message); }

}  // namespace std
