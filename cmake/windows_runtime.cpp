// Linked into every shipped Windows program (cmake/windows-program.cmake) to keep it small.
// The program never throws and is built without exceptions, but the C++ runtime's prebuilt
// parts are built with them: linking any of them brings libstdc++'s exception classes and
// throw helpers, libgcc's unwinder and, through the default terminate handler, the demangler,
// most of a 240 KB program whose own code is about 15 KB. What the program needs of those parts
// is defined here instead.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

// The exit code that tells an internal error from every answer of the program: each program
// defines its own (app/internal_error.cpp, tool/internal_error.cpp).
extern const int InternalErrorExitCode;

namespace {

// Nothing is flushed or cleaned up: the state the program was in cannot be trusted.
[[noreturn]] void EndWithInternalError() { std::_Exit(InternalErrorExitCode); }

}  // namespace

// The text classes are instantiated here, from the headers, without exceptions; --gc-sections
// keeps only the members the program calls. The library's own instantiations would throw.
template class std::basic_string<char>;
template class std::basic_string<wchar_t>;

// The library's throw helpers, all of those defined together in its one object file (so that
// file is never linked, not even for a helper nobody here calls). Without exceptions they can
// only end the process: with the program's internal error, not std::abort's 3, which reads as
// one of the program's own answers.
namespace std {
void __throw_bad_exception() { EndWithInternalError(); }
void __throw_bad_alloc() { EndWithInternalError(); }
void __throw_bad_array_new_length() { EndWithInternalError(); }
void __throw_bad_cast() { EndWithInternalError(); }
void __throw_bad_typeid() { EndWithInternalError(); }
void __throw_logic_error(const char*) { EndWithInternalError(); }
void __throw_domain_error(const char*) { EndWithInternalError(); }
void __throw_invalid_argument(const char*) { EndWithInternalError(); }
void __throw_length_error(const char*) { EndWithInternalError(); }
void __throw_out_of_range(const char*) { EndWithInternalError(); }
void __throw_out_of_range_fmt(const char*, ...) { EndWithInternalError(); }
void __throw_runtime_error(const char*) { EndWithInternalError(); }
void __throw_range_error(const char*) { EndWithInternalError(); }
void __throw_overflow_error(const char*) { EndWithInternalError(); }
void __throw_underflow_error(const char*) { EndWithInternalError(); }
}  // namespace std

// The library's operator new throws std::bad_alloc: out of memory is an internal error here.
void* operator new(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) EndWithInternalError();
  return memory;
}
