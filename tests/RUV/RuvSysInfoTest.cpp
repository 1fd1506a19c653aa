/*
 * Checks the tables that turn version and edition codes into names, then the queries about the
 * running machine. The first two tests use fixed numbers and give the same result anywhere. The
 * last one compares with what Qt and the password database report on the machine at hand.
 */
#include "RUV/RuvSysInfo.h"

#include <QSysInfo>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

TEST(RuvSysInfo, VersionCodesAndNames)
{
    struct Case { uint32_t Major, Minor; int Code; const char* Name; };
    // Unlisted pairs such as 3.2 or 6.0 give wvUnknown, whose name is empty.
    const Case Cases[] = {
        {3, 1, wvWinNT31, "Windows NT 3.1"}, {3, 5, wvWinNT35, "Windows NT 3.5"},
        {3, 51, wvWinNT351, "Windows NT 3.51"}, {3, 2, wvUnknown, ""},
        {4, 0, wvWinNT4, "Windows NT 4.0"}, {5, 0, wvWin2000, "Windows 2000"},
        {5, 1, wvWinXP, "Windows XP"}, {5, 2, wvWin2003, "Windows Server 2003"},
        {5, 3, wvUnknown, ""}, {6, 0, wvUnknown, ""},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(NTVersionCode(C.Major, C.Minor), C.Code) << C.Major << "." << C.Minor;
        EXPECT_EQ(WindowsVersionName(C.Code, C.Minor), QString::fromUtf8(C.Name)) << C.Major << "." << C.Minor;
    }
    // The position in the array is the code, and code 0 has no name.
    const char* const Nine[] = {"", "Windows 95", "Windows 95 OSR2", "Windows 98", "Windows 98 SE", "Windows ME"};
    for (int Code = 0; Code <= 5; ++Code)
        EXPECT_EQ(WindowsVersionName(Code, 0), QString::fromUtf8(Nine[Code]));
    // A code beyond the table gives an empty name instead of an error.
    EXPECT_EQ(WindowsVersionName(13, 0), QString());
}

TEST(RuvSysInfo, EditionNames)
{
    const char* const Names[] = {"", "Workstation", "Server", "Advanced Server", "Home Edition",
                                 "Professional", "Datacenter Server"};
    for (int Code = 0; Code <= 6; ++Code)
        EXPECT_EQ(WindowsEditionName(Code), QString::fromUtf8(Names[Code]));
    EXPECT_EQ(WindowsEditionName(7), QString());
}

TEST(RuvSysInfo, RunningSystem)
{
    // No old version code describes this system, and the platform check passes.
    EXPECT_EQ(GetWindowsVersionCode(), wvUnknown);
    EXPECT_TRUE(GetWindowsVersionName().isEmpty());
    EXPECT_EQ(GetWindowsEditionCode(), weUnknown);
    EXPECT_EQ(GetServicePackNumber(), 0);
    EXPECT_TRUE(IsWinNT);
    EXPECT_FALSE(IsWinXP);
    EXPECT_EQ(GetOSPrettyName(), QSysInfo::prettyProductName());

    EXPECT_EQ(GetComputerNameStr(), QSysInfo::machineHostName());
    // Looks up the effective user, which can differ from the one who logged in.
    const passwd* Pw = ::getpwuid(::geteuid());
    ASSERT_NE(Pw, nullptr);
    EXPECT_EQ(GetUserNameStr(), QString::fromLocal8Bit(Pw->pw_name));

    EXPECT_GT(GetTotalPhysMemory(), 0);
    EXPECT_GT(GetAvailPhysMemory(), 0);
    // Available memory is read anew here and may have changed since the line above, so only its
    // upper bound is checked.
    EXPECT_LE(GetAvailPhysMemory(), GetTotalPhysMemory());
    for (int Key : {int(VK_SHIFT), int(VK_CONTROL), int(VK_MENU), 0x41})
        EXPECT_FALSE(IsKeyDown(Key)) << Key;
}

}  // namespace
