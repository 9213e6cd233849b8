/* Prints the DACL of a file as the system reads it back, in its text form, and the SID of the
   account that runs this program:
     read_security.exe PATH  ->  "dacl=D:P(...)" and "user=S-1-5-..." on lines of their own */
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <stdio.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: read_security PATH\n");
    return 2;
  }
  PSECURITY_DESCRIPTOR descriptor = NULL;
  DWORD error = GetNamedSecurityInfoW(argv[1], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, NULL,
                                      NULL, NULL, NULL, &descriptor);
  if (error != ERROR_SUCCESS) {
    fprintf(stderr, "read_security: GetNamedSecurityInfoW failed: %lu\n", error);
    return 1;
  }
  LPWSTR text = NULL;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                            DACL_SECURITY_INFORMATION, &text, NULL)) {
    fprintf(stderr, "read_security: no text form: %lu\n", GetLastError());
    LocalFree(descriptor);
    return 1;
  }
  printf("dacl=%ls\n", text);
  LocalFree(text);
  LocalFree(descriptor);

  HANDLE token = NULL;
  BYTE user[512];
  DWORD size = 0;
  LPWSTR sid = NULL;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) ||
      !GetTokenInformation(token, TokenUser, user, sizeof user, &size) ||
      !ConvertSidToStringSidW(((TOKEN_USER*)user)->User.Sid, &sid)) {
    fprintf(stderr, "read_security: own account unknown: %lu\n", GetLastError());
    return 1;
  }
  printf("user=%ls\n", sid);
  LocalFree(sid);
  CloseHandle(token);
  return 0;
}
