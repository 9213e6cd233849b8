#pragma once
// Inside the stand-ins: the kernel handles they hand out, one table for all kinds, so that
// CloseHandle and the open-handle count cover every one.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "types.h"

namespace standin {

enum class HandleKind { Process, Thread, File, Token };

struct KernelObject {
  HandleKind kind;
  pid_t pid = 0;        // process, thread
  bool ended = false;   // process
  DWORD exitCode = 0;   // process
  int descriptor = -1;  // file
  DWORD access = 0;      // file
  bool reparsePointItself = false;  // file: opened with FILE_FLAG_OPEN_REPARSE_POINT
  std::vector<std::pair<ULONGLONG, ULONGLONG>> locks{};  // file: byte ranges, start and length
};

HANDLE OpenHandle(const KernelObject& object);
// The object behind a handle of that kind, or null for any other handle.
KernelObject* ObjectOf(HANDLE handle, HandleKind kind);
// Every open handle's object of that kind.
std::vector<KernelObject*> ObjectsOf(HandleKind kind);
// A process handle closed before its end reaps its process.
void CloseProcessObject(KernelObject& process);

}  // namespace standin
