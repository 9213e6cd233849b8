#pragma once
#include <cstdint>
#include <string>

// "error N", the system's error number as the tool's messages show it.
std::string ErrorText(std::uint32_t error);

// Why nothing can be read at the path: "no such file", "it cannot be reached, error N" or "it
// is a directory"; the empty text when a file is there.
std::string MissingFileProblem(const std::wstring& path);
