#pragma once
#include <string>

// Set once a run: this process runs on 64-bit Windows.
extern bool Is64BitOs;

// The whole run, from releasing the console to the exit code that the process ends with.
int RunQuillmore(const std::wstring& commandLine);
