#pragma once
#include <string>

// Everything before the last backslash, or the empty text when there is none. In UTF-16 no
// part of another character can look like a backslash.
std::wstring DirectoryOf(const std::wstring& path);

// The path of the running executable, whatever the command line called it; the empty text
// when it cannot be had or is longer than the platform's 32,767 characters.
std::wstring OwnExecutablePath();

// The path made full against the current directory (GetFullPathNameW); the empty text when
// the system cannot resolve it.
std::wstring FullPathOf(const std::wstring& path);

// Quillmore.xml in the program's folder: where both programs look for the description file.
std::wstring DescriptionFileBeside(const std::wstring& programPath);
