// The floor of the walk's cost per product: only what a walk over the Windows Installer's data
// must do, with nothing of the program around it. It opens the upgrade code's key, enumerates
// its values, and opens, reads and closes each product's key; it appends each product's four
// log lines, stamped as the program stamps them, in two writes (the product and the key looked
// for, then the key opened and its version) to a handle held open, with no lock. It reads no
// description file, compares no versions and walks every product.
//
// Usage: walk_floor.exe UPGRADE-CODE-KEY LOG-PATH; ends with 0, or 1 when the key or the log
// cannot be opened.
#include <cstdio>
#include <string>

#include "../../platform/installer.h"

namespace {

// The lines with one stamp, read from the clock now, as the program stamps one write's lines.
std::string Stamped(const std::string& first, const std::string& second) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "[%02u.%02u.%u at %u:%02u:%02u] ", now.wDay, now.wMonth,
                now.wYear, now.wHour, now.wMinute, now.wSecond);
  return stamp + first + "\r\n" + stamp + second + "\r\n";
}

bool Append(HANDLE log, const std::string& text) {
  DWORD written = 0;
  return WriteFile(log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 1;
  std::string upgradeCodeKey;
  for (const wchar_t* c = argv[1]; *c != L'\0'; ++c) upgradeCodeKey += static_cast<char>(*c);
  const HANDLE log = CreateFileW(argv[2], FILE_APPEND_DATA,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return 1;
  HKEY upgradeKey = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, upgradeCodeKey.c_str(), 0, InstallerKeyAccess,
                    &upgradeKey) != ERROR_SUCCESS) {
    CloseHandle(log);
    return 1;
  }
  int status = 0;
  char name[260];
  BYTE data[260];
  for (DWORD index = 0; status == 0; ++index) {
    DWORD nameSize = sizeof name;
    DWORD dataSize = sizeof data;
    const LONG found =
        RegEnumValueA(upgradeKey, index, name, &nameSize, nullptr, nullptr, data, &dataSize);
    if (found == ERROR_NO_MORE_ITEMS) break;
    if (found != ERROR_SUCCESS) {
      status = 1;
      break;
    }
    const std::string keyPath = ProductsKeyPath + std::string(name) + InstallPropertiesKeyName;
    if (!Append(log, Stamped(std::string("Following value found: ") + name,
                             "Try to open Path: HKLM\\" + keyPath)))
      status = 1;
    HKEY productKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, InstallerKeyAccess, &productKey) !=
        ERROR_SUCCESS) {
      status = 1;
      break;
    }
    char version[2000];
    DWORD versionSize = sizeof version - 1;
    if (RegQueryValueExA(productKey, DisplayVersionValueName, nullptr, nullptr,
                         reinterpret_cast<BYTE*>(version), &versionSize) != ERROR_SUCCESS) {
      status = 1;
      versionSize = 0;
    }
    RegCloseKey(productKey);
    version[versionSize] = '\0';
    if (!Append(log, Stamped("Registry path opened: HKLM\\" + keyPath,
                             std::string("Found Registry - DisplayVersion: ") + version)))
      status = 1;
  }
  RegCloseKey(upgradeKey);
  CloseHandle(log);
  return status;
}
