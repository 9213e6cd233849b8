#include "package_properties.h"

#include <vector>

#include "../platform/package.h"
#include "file_problem.h"

namespace {

constexpr wchar_t PropertyQuery[] = L"SELECT `Property`, `Value` FROM `Property`";

// A field of a fetched record; false when it cannot be read.
bool FieldText(MSIHANDLE record, UINT field, std::wstring& text) {
  DWORD length = 0;
  wchar_t none[1] = {L'\0'};
  UINT status = MsiRecordGetStringW(record, field, none, &length);
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return false;
  std::vector<wchar_t> buffer(length + 1, L'\0');
  length = static_cast<DWORD>(buffer.size());
  status = MsiRecordGetStringW(record, field, buffer.data(), &length);
  if (status != ERROR_SUCCESS) return false;
  text.assign(buffer.data(), length);
  return true;
}

std::string ReadProperties(MSIHANDLE view, PackageProperties& properties) {
  for (;;) {
    MSIHANDLE record = 0;
    const UINT status = MsiViewFetch(view, &record);
    if (status == ERROR_NO_MORE_ITEMS) return "";
    if (status != ERROR_SUCCESS)
      return "its Property table could not be read, " + ErrorText(status);
    std::wstring name;
    std::wstring value;
    const bool read = FieldText(record, 1, name) && FieldText(record, 2, value);
    MsiCloseHandle(record);
    if (!read) return "a row of its Property table could not be read";
    if (name == L"UpgradeCode") {
      properties.hasUpgradeCode = true;
      properties.upgradeCode = value;
    } else if (name == L"ProductVersion") {
      properties.hasProductVersion = true;
      properties.productVersion = value;
    }
  }
}

}  // namespace

std::string ReadPackageProperties(const std::wstring& path, PackageProperties& properties) {
  MSIHANDLE database = 0;
  UINT status = MsiOpenDatabaseW(path.c_str(), MSIDBOPEN_READONLY, &database);
  if (status != ERROR_SUCCESS)
    return "the Windows Installer cannot open it as a package (" + ErrorText(status) +
           "): it is no installer package, or it is damaged";
  MSIHANDLE view = 0;
  status = MsiDatabaseOpenViewW(database, PropertyQuery, &view);
  if (status != ERROR_SUCCESS) {
    MsiCloseHandle(database);
    return "it has no Property table (" + ErrorText(status) + "), so it is no installer package";
  }
  std::string problem;
  status = MsiViewExecute(view, 0);
  if (status == ERROR_SUCCESS)
    problem = ReadProperties(view, properties);
  else
    problem = "its Property table could not be read, " + ErrorText(status);
  MsiCloseHandle(view);
  MsiCloseHandle(database);
  return problem;
}
