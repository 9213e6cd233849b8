/* A stand-in msi.dll planted beside QuillmoreTool.exe, as one could lie in a Downloads folder:
   loading it writes the file "msi.dll.loaded" beside it. It exports the functions the tool
   uses, so that a tool importing msi.dll would start with it, and each of them fails. */
#include <windows.h>

typedef unsigned long Handle;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[MAX_PATH + 16];
  DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return TRUE;
  lstrcpyW(path + length, L".loaded");
  HANDLE marker = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              NULL);
  if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
  return TRUE;
}

#define Refused 1627 /* ERROR_FUNCTION_FAILED */

__declspec(dllexport) UINT WINAPI MsiOpenDatabaseW(LPCWSTR path, LPCWSTR persist, Handle* database) {
  (void)path, (void)persist, (void)database;
  return Refused;
}
__declspec(dllexport) UINT WINAPI MsiDatabaseOpenViewW(Handle database, LPCWSTR query, Handle* view) {
  (void)database, (void)query, (void)view;
  return Refused;
}
__declspec(dllexport) UINT WINAPI MsiViewExecute(Handle view, Handle record) {
  (void)view, (void)record;
  return Refused;
}
__declspec(dllexport) UINT WINAPI MsiViewFetch(Handle view, Handle* record) {
  (void)view, (void)record;
  return Refused;
}
__declspec(dllexport) UINT WINAPI MsiRecordGetStringW(Handle record, UINT field, LPWSTR text,
                                                      DWORD* length) {
  (void)record, (void)field, (void)text, (void)length;
  return Refused;
}
__declspec(dllexport) UINT WINAPI MsiCloseHandle(Handle handle) {
  (void)handle;
  return 0;
}
