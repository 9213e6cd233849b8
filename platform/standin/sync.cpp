// Named mutexes within the one test process: the program only ever holds one at a time.
#include <cstdio>
#include <cstdlib>

#include "../sync.h"
#include "faults.h"
#include "handles.h"

namespace {

// One entry for each accepted CreateMutexW call, in call order, so a name asked for twice appears
// twice.
std::vector<std::wstring> mutexNames;

}  // namespace

namespace standin {

// A reference to the live list: later calls add to it and ResetSync empties it. Copy it to keep a
// snapshot.
const std::vector<std::wstring>& MutexNames() { return mutexNames; }
void ResetSync() { mutexNames.clear(); }

}  // namespace standin

HANDLE CreateMutexW(void* securityAttributes, BOOL initialOwner, LPCWSTR name) {
  if (securityAttributes != nullptr || initialOwner != FALSE || name == nullptr) {
    std::fprintf(stderr, "stand-in CreateMutexW: only a named mutex, not owned at first\n");
    std::abort();
  }
  // Recorded before the failure check, so a test sees the name even when creation is made to fail.
  mutexNames.push_back(name);
  unsigned error = 0;
  if (standin::CallFails(standin::Call::CreateMutexW, &error)) {
    standin::SetLastError(error);
    return nullptr;
  }
  return standin::OpenHandle(standin::KernelObject{standin::HandleKind::Mutex});
}

BOOL ReleaseMutex(HANDLE mutex) {
  standin::KernelObject* object = standin::ObjectOf(mutex, standin::HandleKind::Mutex);
  // Ownership is a plain flag without a count. One release clears it, and another release before
  // the mutex is owned again fails with error 288.
  if (object == nullptr || !object->owned) {
    standin::SetLastError(288);  // ERROR_NOT_OWNER
    return FALSE;
  }
  object->owned = false;
  return TRUE;
}
