// An in-memory registry that tests fill; keys can vanish while they are open.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "faults.h"

// What an HKEY points to. It holds the key's place as hive and path, not a pointer to its values,
// so each call looks the key up again and notices when it was deleted in the meantime.
struct StandInKey {
  int hive;
  std::string path;  // lower case, no leading or trailing backslash
  // True for the two hive roots, which are static objects: they count as valid without being in
  // openKeys and must never be deleted.
  bool predefined;
};

namespace {

StandInKey classesRoot{0, "", true};
StandInKey localMachine{1, "", true};

struct Value {
  std::string name;
  std::string data;
};
using KeyId = std::pair<int, std::string>;
// Each key has its own entry under hive number and normalized path, parents included. An entry
// with an empty vector is a key that exists but has no values; a missing entry means no such key.
std::map<KeyId, std::vector<Value>> keys;
// Owns the handles that RegOpenKeyExA allocated and RegCloseKey has not yet freed. What is left in
// it shows a test which handles were not closed.
std::set<StandInKey*> openKeys;
int otherAccessOpens = 0;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Gives the one spelling under which a path is stored and looked up: "\Software\Foo\" becomes
// "software\foo". Only the ends are trimmed; doubled backslashes inside the path stay.
std::string Normalized(const std::string& path) {
  std::string lower = Lower(path);
  while (!lower.empty() && lower.back() == '\\') lower.pop_back();
  while (!lower.empty() && lower.front() == '\\') lower.erase(0, 1);
  return lower;
}

// A hive root has an empty path, and adding "\" to it would give a leading backslash that matches
// no entry. An empty child yields the parent itself, so opening it gives a second handle to the
// same key.
std::string Joined(const std::string& parent, const std::string& child) {
  if (parent.empty()) return Normalized(child);
  if (Normalized(child).empty()) return parent;
  return parent + "\\" + Normalized(child);
}

bool Valid(HKEY key) { return key != nullptr && (key->predefined || openKeys.count(key) != 0); }

// Null means that the key was deleted while its handle stayed open, which the callers report as
// ERROR_KEY_DELETED. The pointer holds only until that entry is erased.
std::vector<Value>* ValuesOf(HKEY key) {
  auto found = keys.find({key->hive, key->path});
  return found == keys.end() ? nullptr : &found->second;
}

int HiveOf(HKEY hive) {
  if (hive == &classesRoot) return 0;
  if (hive == &localMachine) return 1;
  std::fprintf(stderr, "stand-in registry: unknown hive\n");
  std::abort();
}

}  // namespace

const HKEY HKEY_CLASSES_ROOT = &classesRoot;
const HKEY HKEY_LOCAL_MACHINE = &localMachine;

namespace standin {

// Frees the handles still open, so an HKEY kept from before the reset must not be used again. The
// two hive roots are then entered anew, because even a root needs an entry in the map before its
// values can be read or it can be opened with an empty subkey.
void ResetRegistry() {
  for (StandInKey* key : openKeys) delete key;
  openKeys.clear();
  keys.clear();
  keys[{0, ""}];
  keys[{1, ""}];
  otherAccessOpens = 0;
}

// Creates the key along with its missing parents, so that each level can be opened by itself. For
// "a\b" the loop enters "a", then "a\b". Keys that exist already keep their values, since
// operator[] inserts only what is absent.
void AddRegistryKey(HKEY hive, const std::string& path) {
  const int hiveId = HiveOf(hive);
  std::string partial;
  const std::string full = Normalized(path);
  size_t start = 0;
  while (start <= full.size()) {
    size_t end = full.find('\\', start);
    if (end == std::string::npos) end = full.size();
    partial = full.substr(0, end);
    keys[{hiveId, partial}];
    start = end + 1;
  }
}

void SetRegistryValue(HKEY hive, const std::string& path, const std::string& name,
                      const std::string& data) {
  AddRegistryKey(hive, path);
  std::vector<Value>& values = keys[{HiveOf(hive), Normalized(path)}];
  // Value names match without regard to case. A value that is replaced keeps its position and the
  // spelling it was first given, so the indexes RegEnumValueA uses do not move.
  for (Value& value : values) {
    if (Lower(value.name) == Lower(name)) {
      value.data = data;
      return;
    }
  }
  values.push_back({name, data});
}

void SetRegistryText(HKEY hive, const std::string& path, const std::string& name,
                     const std::string& text) {
  // The terminating zero is part of the stored data and counts in the sizes returned: "abc" is
  // stored as 4 bytes. SetRegistryValue adds nothing, so it can store text without a terminator.
  SetRegistryValue(hive, path, name, text + std::string(1, '\0'));
}

void DeleteRegistryKey(HKEY hive, const std::string& path) {
  const int hiveId = HiveOf(hive);
  const std::string full = Normalized(path);
  for (auto it = keys.begin(); it != keys.end();) {
    // The backslash after the path keeps siblings apart: deleting "software\foo" also takes
    // "software\foo\bar" but not "software\foobar". Open handles are left alone and get
    // ERROR_KEY_DELETED at their next read.
    const bool below = it->first.first == hiveId &&
                       (it->first.second == full || it->first.second.rfind(full + "\\", 0) == 0);
    it = below ? keys.erase(it) : std::next(it);
  }
}

int OpenRegistryKeyCount() { return static_cast<int>(openKeys.size()); }

std::vector<std::string> OpenRegistryKeyNames() {
  std::vector<std::string> names;
  names.reserve(openKeys.size());
  for (const StandInKey* key : openKeys)
    names.push_back((key->hive == 0 ? "HKCR\\" : "HKLM\\") + key->path);
  return names;
}
int RegistryOpensWithOtherAccess() { return otherAccessOpens; }

}  // namespace standin

LONG RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  unsigned error = 0;
  if (standin::CallFails(standin::Call::RegOpenKeyExA, &error)) return static_cast<LONG>(error);
  if (!Valid(parent) || result == nullptr) return ERROR_INVALID_HANDLE;
  // Counted before the key is looked up, so an attempt with other options or access shows up even
  // when the key does not exist.
  if (options != 0 || access != (KEY_READ | KEY_WOW64_64KEY)) ++otherAccessOpens;
  const std::string path = Joined(parent->path, subKey == nullptr ? "" : subKey);
  if (keys.count({parent->hive, path}) == 0) return ERROR_FILE_NOT_FOUND;
  *result = new StandInKey{parent->hive, path, false};
  openKeys.insert(*result);
  return ERROR_SUCCESS;
}

// The index is the position in the key's list of values. A caller counts up from 0 until
// ERROR_NO_MORE_ITEMS; adding or deleting values in between changes what an index means or where
// the list ends.
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  unsigned error = 0;
  if (standin::CallFails(standin::Call::RegEnumValueA, &error)) return static_cast<LONG>(error);
  if (!Valid(key) || name == nullptr || nameSize == nullptr || reserved != nullptr)
    return ERROR_INVALID_HANDLE;
  if (type != nullptr) *type = 1;
  std::vector<Value>* values = ValuesOf(key);
  if (values == nullptr) return ERROR_KEY_DELETED;
  if (index >= values->size()) return ERROR_NO_MORE_ITEMS;
  const Value& value = (*values)[index];
  // On entry nameSize includes room for the terminating zero, on return it does not: the name
  // "Path" needs 5 and reports 4. When the buffer is too small, nameSize keeps the caller's
  // number, so it does not tell how much is needed.
  if (value.name.size() + 1 > *nameSize) {
    // What the system leaves in a buffer that is too small is not defined: fill it up,
    // without a terminating zero.
    std::memcpy(name, value.name.data(), *nameSize);
    return ERROR_MORE_DATA;
  }
  std::memcpy(name, value.name.c_str(), value.name.size() + 1);
  *nameSize = static_cast<DWORD>(value.name.size());
  if (dataSize != nullptr) {
    // By now the name is copied and nameSize holds its length. A caller that retries with a larger
    // data buffer has to set nameSize back to the buffer's full size first, or the same name will
    // no longer fit.
    if (value.data.size() > *dataSize) {
      *dataSize = static_cast<DWORD>(value.data.size());
      return ERROR_MORE_DATA;
    }
    if (data != nullptr) std::memcpy(data, value.data.data(), value.data.size());
    *dataSize = static_cast<DWORD>(value.data.size());
  }
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize) {
  unsigned error = 0;
  if (standin::CallFails(standin::Call::RegQueryValueExA, &error)) return static_cast<LONG>(error);
  if (!Valid(key) || reserved != nullptr) return ERROR_INVALID_HANDLE;
  if (type != nullptr) *type = 1;
  std::vector<Value>* values = ValuesOf(key);
  if (values == nullptr) return ERROR_KEY_DELETED;
  // A null name asks for the value with the empty name, the key's default value.
  const std::string wanted = Lower(valueName == nullptr ? "" : valueName);
  auto value = std::find_if(values->begin(), values->end(),
                            [&](const Value& v) { return Lower(v.name) == wanted; });
  if (value == values->end()) return ERROR_FILE_NOT_FOUND;
  if (dataSize == nullptr) return ERROR_INVALID_HANDLE;
  // The needed size is reported and data stays untouched, so the caller can allocate that much and
  // ask again.
  if (value->data.size() > *dataSize) {
    *dataSize = static_cast<DWORD>(value->data.size());
    return ERROR_MORE_DATA;
  }
  if (data != nullptr) {
    std::memcpy(data, value->data.data(), value->data.size());
    // The system leaves the rest of the buffer as it was, which may hold no zero byte at
    // all: filling it with such bytes makes a read past the returned data show.
    std::memset(data + value->data.size(), 0xA5, *dataSize - value->data.size());
  }
  *dataSize = static_cast<DWORD>(value->data.size());
  return ERROR_SUCCESS;
}

// Closing a hive root succeeds and does nothing. A null handle, or one already removed from
// openKeys, gives ERROR_INVALID_HANDLE; since the set is asked before the delete, such a handle is
// not freed again.
LONG RegCloseKey(HKEY key) {
  if (key != nullptr && key->predefined) return ERROR_SUCCESS;
  if (openKeys.erase(key) == 0) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}
