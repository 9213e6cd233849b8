#include "paths.h"

#include "../platform/file.h"

std::string DirectoryOf(const std::string& path) {
  const auto* text = reinterpret_cast<const unsigned char*>(path.c_str());
  const unsigned char* lastBackslash = _mbsrchr(text, '\\');
  if (lastBackslash == nullptr) return "";
  return path.substr(0, static_cast<size_t>(lastBackslash - text));
}
