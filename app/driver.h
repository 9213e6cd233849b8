#pragma once
#include <string>

// Set once a run: this process runs on 64-bit Windows.
extern bool Is64BitOs;

// The whole run, from releasing the console to the exit code that the process ends with.
// `argv` is `commandLine` as the C runtime split it.
int RunQuillmore(int argc, wchar_t** argv, const std::wstring& commandLine);
