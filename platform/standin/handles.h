#pragma once
// Inside the stand-ins: the kernel handles they hand out, one table for all kinds, so that
// CloseHandle and the open-handle count cover every one.
#include <sys/types.h>

#include <string>

#include "types.h"

namespace standin {

enum class HandleKind { Process, Thread, File, Mutex, Token };

struct KernelObject {
  HandleKind kind;
  pid_t pid = 0;        // process, thread
  bool ended = false;   // process
  DWORD exitCode = 0;   // process
  int descriptor = -1;  // file
  DWORD access = 0;      // file
  bool reparsePointItself = false;  // file: opened with FILE_FLAG_OPEN_REPARSE_POINT
  bool owned = false;   // mutex
};

HANDLE OpenHandle(const KernelObject& object);
// The object behind a handle of that kind, or null for any other handle.
KernelObject* ObjectOf(HANDLE handle, HandleKind kind);
// A process handle closed before its end reaps its process.
void CloseProcessObject(KernelObject& process);

}  // namespace standin
