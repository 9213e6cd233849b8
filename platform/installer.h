#pragma once
// What the program reads from and asks of the Windows Installer. The same on every build.
#include "registry.h"

inline constexpr wchar_t InstallerProgramName[] = L"msiexec.exe";
inline constexpr char UpgradeCodesKeyPrefix[] = "INSTALLER\\UpgradeCodes\\";
// Per-machine installations are kept under the LocalSystem account.
inline constexpr char ProductsKeyPath[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\";
inline constexpr char InstallPropertiesKeyName[] = "\\InstallProperties";
inline constexpr char DisplayVersionValueName[] = "DisplayVersion";
inline constexpr REGSAM InstallerKeyAccess = KEY_READ | KEY_WOW64_64KEY;
inline constexpr DWORD InstallationCancelledByUser = 1602;  // ERROR_INSTALL_USEREXIT
inline constexpr DWORD InstallationFailed = 1603;           // ERROR_INSTALL_FAILURE
