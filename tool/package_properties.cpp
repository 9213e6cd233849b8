#include "package_properties.h"

#include <vector>

#include "../platform/file.h"
#include "../platform/package.h"
#include "../text/decimal.h"
#include "file_problem.h"

namespace {

constexpr wchar_t PropertyQuery[] = L"SELECT `Property`, `Value` FROM `Property`";

// The installer's functions, from the msi.dll of the system directory: not imported, since
// the loader would look for an imported msi.dll in the tool's own folder first.
struct Msi {
  decltype(&::MsiOpenDatabaseW) MsiOpenDatabaseW;
  decltype(&::MsiDatabaseOpenViewW) MsiDatabaseOpenViewW;
  decltype(&::MsiViewExecute) MsiViewExecute;
  decltype(&::MsiViewFetch) MsiViewFetch;
  decltype(&::MsiRecordGetStringW) MsiRecordGetStringW;
  decltype(&::MsiCloseHandle) MsiCloseHandle;
};

// The longest package path the Windows Installer opens (MAX_PATH less its terminating zero);
// a longer one made Wine's msi.dll crash.
constexpr DWORD LongestPackagePath = MAX_PATH - 1;

// The path's length as the system completes it, or its own when that fails.
DWORD FullPathLength(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  return needed > 0 ? needed - 1 : static_cast<DWORD>(path.size());
}

// Why the file is no package worth asking the Windows Installer about, or the empty text.
std::string PackageFileProblem(const std::wstring& path) {
  const DWORD length = FullPathLength(path);
  if (length > LongestPackagePath)
    return "its full path has " + DecimalText(length) +
           " characters, and the Windows Installer opens packages of at most " +
           DecimalText(LongestPackagePath) + "; move or copy it to a shorter path";
  const std::string problem = MissingFileProblem(path);
  if (!problem.empty()) return problem;
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "it cannot be read, " + ErrorText(GetLastError());
  LARGE_INTEGER size{};
  const bool sized = GetFileSizeEx(file, &size) != FALSE;
  const DWORD error = sized ? 0 : GetLastError();
  CloseHandle(file);
  if (!sized) return "its size cannot be read, " + ErrorText(error);
  if (size.QuadPart == 0) return "it is empty, so it is no installer package";
  return "";
}

template <typename Function>
bool Find(HMODULE library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return function != nullptr;
}

// msi.dll of the system directory. Windows 7 without its 2011 loader update refuses the search
// flag as an invalid parameter: then the DLL is named by its full path, and its own imports
// are searched for from its folder first.
HMODULE LoadSystemMsi() {
  const HMODULE library = LoadLibraryExW(L"msi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) return library;
  wchar_t directory[MAX_PATH];
  const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(directory, length) + L"\\msi.dll";
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The loaded msi.dll, or null; `msi` filled when it is not null.
HMODULE LoadMsi(Msi& msi) {
  const HMODULE library = LoadSystemMsi();
  if (library == nullptr) return nullptr;
  if (Find(library, "MsiOpenDatabaseW", msi.MsiOpenDatabaseW) &&
      Find(library, "MsiDatabaseOpenViewW", msi.MsiDatabaseOpenViewW) &&
      Find(library, "MsiViewExecute", msi.MsiViewExecute) &&
      Find(library, "MsiViewFetch", msi.MsiViewFetch) &&
      Find(library, "MsiRecordGetStringW", msi.MsiRecordGetStringW) &&
      Find(library, "MsiCloseHandle", msi.MsiCloseHandle))
    return library;
  FreeLibrary(library);
  return nullptr;
}

// A field of a fetched record; false when it cannot be read.
bool FieldText(const Msi& msi, MSIHANDLE record, UINT field, std::wstring& text) {
  DWORD length = 0;
  wchar_t none[1] = {L'\0'};
  UINT status = msi.MsiRecordGetStringW(record, field, none, &length);
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return false;
  std::vector<wchar_t> buffer(length + 1, L'\0');
  length = static_cast<DWORD>(buffer.size());
  status = msi.MsiRecordGetStringW(record, field, buffer.data(), &length);
  if (status != ERROR_SUCCESS) return false;
  text.assign(buffer.data(), length);
  return true;
}

std::string ReadProperties(const Msi& msi, MSIHANDLE view, PackageProperties& properties) {
  for (;;) {
    MSIHANDLE record = 0;
    const UINT status = msi.MsiViewFetch(view, &record);
    if (status == ERROR_NO_MORE_ITEMS) return "";
    if (status != ERROR_SUCCESS)
      return "its Property table could not be read, " + ErrorText(status);
    std::wstring name;
    std::wstring value;
    const bool read = FieldText(msi, record, 1, name) && FieldText(msi, record, 2, value);
    msi.MsiCloseHandle(record);
    if (!read) return "a row of its Property table could not be read";
    if (name == L"UpgradeCode") {
      properties.hasUpgradeCode = true;
      properties.upgradeCode = value;
    } else if (name == L"ProductVersion") {
      properties.hasProductVersion = true;
      properties.productVersion = value;
    } else if (name == L"ProductCode") {
      properties.hasProductCode = true;
      properties.productCode = value;
    }
  }
}

std::string ReadPackage(const Msi& msi, const std::wstring& path, PackageProperties& properties) {
  MSIHANDLE database = 0;
  UINT status = msi.MsiOpenDatabaseW(path.c_str(), MSIDBOPEN_READONLY, &database);
  if (status != ERROR_SUCCESS)
    return "the Windows Installer cannot open it as a package (" + ErrorText(status) +
           "): it is no installer package, or it is damaged";
  MSIHANDLE view = 0;
  status = msi.MsiDatabaseOpenViewW(database, PropertyQuery, &view);
  if (status != ERROR_SUCCESS) {
    msi.MsiCloseHandle(database);
    return "it has no Property table (" + ErrorText(status) + "), so it is no installer package";
  }
  std::string problem;
  status = msi.MsiViewExecute(view, 0);
  if (status == ERROR_SUCCESS)
    problem = ReadProperties(msi, view, properties);
  else
    problem = "its Property table could not be read, " + ErrorText(status);
  msi.MsiCloseHandle(view);
  msi.MsiCloseHandle(database);
  return problem;
}

}  // namespace

std::string ReadPackageProperties(const std::wstring& path, PackageProperties& properties) {
  const std::string problem = PackageFileProblem(path);
  if (!problem.empty()) return problem;
  Msi msi;
  const HMODULE library = LoadMsi(msi);
  if (library == nullptr)
    return "the Windows Installer (msi.dll in the system directory) cannot be loaded, " +
           ErrorText(GetLastError());
  const std::string readProblem = ReadPackage(msi, path, properties);
  FreeLibrary(library);
  return readProblem;
}
