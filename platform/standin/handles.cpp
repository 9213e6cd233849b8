// The one table of kernel handles that the stand-ins hand out.
#include "handles.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "faults.h"

namespace standin {
namespace {

// Never destroyed, as the system's own table outlives the process's objects: a handle that a
// destructor closes at exit is still found there.
std::set<KernelObject*>& openObjects = *new std::set<KernelObject*>;

// The host path a file descriptor is open on; empty when it cannot be told.
std::string HostPathOf(int descriptor) {
  char path[PATH_MAX];
  // Linux lists each open descriptor as a symbolic link under this folder, so reading the link
  // gives the path without storing it at open time.
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
  // readlink writes no terminating zero, so the string is built from the returned length; a
  // failure (-1) becomes the empty string.
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : "";
}

}  // namespace

// The handle is the address of a heap copy, owned by the table until CloseHandle or ResetHandles
// deletes it.
HANDLE OpenHandle(const KernelObject& object) {
  auto* opened = new KernelObject(object);
  openObjects.insert(opened);
  return opened;
}

KernelObject* ObjectOf(HANDLE handle, HandleKind kind) {
  auto* object = static_cast<KernelObject*>(handle);
  // The table is searched before the pointer is followed, so a null, made-up or already closed
  // handle gives null without being read as an object.
  if (openObjects.count(object) == 0 || object->kind != kind) return nullptr;
  return object;
}

std::vector<KernelObject*> ObjectsOf(HandleKind kind) {
  std::vector<KernelObject*> objects;
  for (KernelObject* object : openObjects)
    if (object->kind == kind) objects.push_back(object);
  return objects;
}

int OpenHandleCount() { return static_cast<int>(openObjects.size()); }

std::vector<std::string> OpenObjects() {
  std::vector<std::string> open;
  for (const KernelObject* object : openObjects) {
    switch (object->kind) {
      case HandleKind::Process: open.push_back("process " + std::to_string(object->pid)); break;
      case HandleKind::Thread: open.push_back("thread " + std::to_string(object->pid)); break;
      case HandleKind::Token: open.push_back("token"); break;
      case HandleKind::File: open.push_back("file " + HostPathOf(object->descriptor)); break;
    }
  }
  // Registry keys are kept outside this table, so they are listed here but not counted by
  // OpenHandleCount.
  for (const std::string& key : OpenRegistryKeyNames()) open.push_back("key " + key);
  return open;
}

// Refuses while a file below the folder is open, as Windows does; the host's rename alone would go
// through.
bool MoveFolder(const std::string& from, const std::string& to) {
  // The closing slash keeps the prefix test to whole names: "/tmp/logs/" matches
  // "/tmp/logs/run.txt" but not "/tmp/logs2/run.txt".
  const std::string folder = std::filesystem::absolute(from).lexically_normal().string() + "/";
  for (const KernelObject* object : openObjects) {
    if (object->kind != HandleKind::File) continue;
    if (HostPathOf(object->descriptor).compare(0, folder.size(), folder) == 0) return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void ResetHandles() {
  for (KernelObject* object : openObjects) {
    // This waits for a child that is still running, so a reset can take as long as the child does.
    if (object->kind == HandleKind::Process) CloseProcessObject(*object);
    if (object->kind == HandleKind::File) close(object->descriptor);
    delete object;
  }
  openObjects.clear();
}

}  // namespace standin

BOOL CloseHandle(HANDLE handle) {
  auto* object = static_cast<standin::KernelObject*>(handle);
  // Erasing first makes a second close of the same handle fail here, before the deleted object is
  // touched.
  if (standin::openObjects.erase(object) == 0) {
    standin::SetLastError(6);  // ERROR_INVALID_HANDLE
    return FALSE;
  }
  if (object->kind == standin::HandleKind::Process) standin::CloseProcessObject(*object);
  if (object->kind == standin::HandleKind::File) close(object->descriptor);
  delete object;
  return TRUE;
}
