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

// The text classes are instantiated here, from the headers, without exceptions; --gc-sections
// keeps only the members the program calls. The library's own instantiations would throw.
template class std::basic_string<char>;
template class std::basic_string<wchar_t>;

// The library's throw helpers, all of those defined together in its one object file (so that
// file is never linked, not even for a helper nobody here calls). Without exceptions they can
// only end the process, and std::abort ends it as an uncaught exception did: exit code 3.
namespace std {
void __throw_bad_exception() { std::abort(); }
void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_bad_cast() { std::abort(); }
void __throw_bad_typeid() { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_domain_error(const char*) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_runtime_error(const char*) { std::abort(); }
void __throw_range_error(const char*) { std::abort(); }
void __throw_overflow_error(const char*) { std::abort(); }
void __throw_underflow_error(const char*) { std::abort(); }
}  // namespace std

// The library's operator new throws std::bad_alloc. Out of memory ends the process here the way
// that uncaught exception did, with std::abort.
void* operator new(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) std::abort();
  return memory;
}
