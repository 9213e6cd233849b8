// The random source: what a test asks for, else a sequence that differs at every call.
#include <cstring>
#include <deque>

#include "../random.h"
#include "faults.h"

namespace {

std::deque<DWORD> queuedValues;
DWORD nextValue = 0x9E3779B9;

}  // namespace

namespace standin {

void SetRandomValues(const std::vector<DWORD>& values) {
  queuedValues.assign(values.begin(), values.end());
}

void ResetRandom() {
  queuedValues.clear();
  nextValue = 0x9E3779B9;
}

}  // namespace standin

// Each started group of four bytes takes one queued DWORD, so a 16-byte request uses up four of
// them. A call that is made to fail returns before the loop and leaves queue and sequence as they
// were.
BOOLEAN RtlGenRandom(void* buffer, ULONG length) {
  unsigned error = 0;
  if (buffer == nullptr || standin::CallFails(standin::Call::RtlGenRandom, &error)) return FALSE;
  auto* bytes = static_cast<unsigned char*>(buffer);
  for (ULONG at = 0; at < length; at += sizeof(DWORD)) {
    DWORD value = nextValue;
    // The built-in sequence advances only when the queue is empty, so queued values do not shift
    // what follows them.
    if (queuedValues.empty()) {
      nextValue = nextValue * 1664525 + 1013904223;
    } else {
      value = queuedValues.front();
      queuedValues.pop_front();
    }
    // The last group may be short: a length of 6 copies 4 bytes, then 2, and the rest of that
    // second value is dropped.
    const ULONG count = length - at < sizeof value ? length - at : sizeof value;
    std::memcpy(bytes + at, &value, count);
  }
  return TRUE;
}
