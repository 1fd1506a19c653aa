#pragma once
// System information for the bug report and the about box: computer and user names, the
// version and edition codes of the old platform check, memory and key states.

#include <QString>
#include <cstdint>

// Version codes.
enum : int {
    wvUnknown = 0, wvWin95 = 1, wvWin95OSR2 = 2, wvWin98 = 3, wvWin98SE = 4, wvWinME = 5,
    wvWinNT31 = 6, wvWinNT35 = 7, wvWinNT351 = 8, wvWinNT4 = 9, wvWin2000 = 10, wvWinXP = 11,
    wvWin2003 = 12,
};
// Edition codes.
enum : int {
    weUnknown = 0, weWorkstation = 1, weServer = 2, weAdvancedServer = 3, weHomeEdition = 4,
    weProfessional = 5, weDatacenterServer = 6,
};

// Virtual key codes that IsKeyDown answers.
enum : int { VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12 };

QString GetComputerNameStr();
QString GetUserNameStr();

// The code of an NT-family version number (major, minor); 0 for anything else.
int NTVersionCode(uint32_t Major, uint32_t Minor);
// The version code of the running system: none of the codes describes it, so 0.
int GetWindowsVersionCode();
// The name of a version code; codes 6-9 are formatted with the minor version.
QString WindowsVersionName(int Code, uint32_t Minor);
QString GetWindowsVersionName();
int GetServicePackNumber();
int GetWindowsEditionCode();
QString WindowsEditionName(int Code);
QString GetWindowsEditionName();
// The running system's own name, for the about box.
QString GetOSPrettyName();

// Flags set from the version code; the platform counts as NT (the program needs nothing older).
extern const bool IsWinNT;
extern const bool IsWinNT3;
extern const bool IsWin2000;
extern const bool IsWinXP;

int64_t GetTotalPhysMemory();
int64_t GetAvailPhysMemory();

// Whether Shift, Ctrl or Alt is held; other keys answer false.
bool IsKeyDown(int VirtualKey);
