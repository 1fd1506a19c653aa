/*
 * Answers questions about the machine and its user from Linux system calls and Qt. The functions
 * that report the version, edition and service pack return fixed values, unknown or 0, so the two
 * name functions built on them give an empty string. A failed system call shows as an empty string
 * or 0, and nothing is cached: each query asks the system again.
 */
#include "RUV/RuvSysInfo.h"

#include <QGuiApplication>
#include <QSysInfo>
#include <pwd.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <vector>

const bool IsWinNT = true;
const bool IsWinNT3 = false;
const bool IsWin2000 = false;
const bool IsWinXP = false;

QString GetComputerNameStr()
{
    char Buf[256] = {};
    // One byte is held back and the buffer starts as zeros, so the name ends in a NUL even when it
    // had to be cut.
    if (::gethostname(Buf, sizeof(Buf) - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(Buf);  // cut at the first NUL
}

QString GetUserNameStr()
{
    long Size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> Buf(size_t(Size > 0 ? Size : 16384));
    struct passwd Pw{};
    struct passwd* Result = nullptr;
    // A missing account comes back as return value 0 with a null Result, so both are tested.
    // pw_name points into Buf, so it must be converted while Buf still exists.
    if (::getpwuid_r(::geteuid(), &Pw, Buf.data(), Buf.size(), &Result) != 0 || !Result || !Pw.pw_name)
        return QString();
    return QString::fromLocal8Bit(Pw.pw_name);
}

int NTVersionCode(uint32_t Major, uint32_t Minor)
{
    if (Major == 3) {
        switch (Minor) {
        case 1: return wvWinNT31;
        case 5: return wvWinNT35;
        case 51: return wvWinNT351;
        default: return wvUnknown;
        }
    }
    if (Major == 4)
        return wvWinNT4;
    // Relies on the three codes being consecutive: 5.0, 5.1 and 5.2 give 10, 11 and 12.
    if (Major == 5 && Minor <= 2)
        return int(wvWin2000 + Minor);
    return wvUnknown;
}

int GetWindowsVersionCode() { return wvUnknown; }

QString WindowsVersionName(int Code, uint32_t Minor)
{
    switch (Code) {
    case wvWin95: return QStringLiteral("Windows 95");
    case wvWin95OSR2: return QStringLiteral("Windows 95 OSR2");
    case wvWin98: return QStringLiteral("Windows 98");
    case wvWin98SE: return QStringLiteral("Windows 98 SE");
    case wvWinME: return QStringLiteral("Windows ME");
    case wvWinNT31:
    case wvWinNT35:
    // The code supplies only the major number here; Minor 51 gives "Windows NT 3.51".
    case wvWinNT351: return QStringLiteral("Windows NT 3.%1").arg(Minor);
    case wvWinNT4: return QStringLiteral("Windows NT 4.%1").arg(Minor);
    case wvWin2000: return QStringLiteral("Windows 2000");
    case wvWinXP: return QStringLiteral("Windows XP");
    case wvWin2003: return QStringLiteral("Windows Server 2003");
    default: return QString();
    }
}

QString GetWindowsVersionName() { return WindowsVersionName(GetWindowsVersionCode(), 0); }

int GetServicePackNumber() { return 0; }

int GetWindowsEditionCode() { return weUnknown; }

QString WindowsEditionName(int Code)
{
    switch (Code) {
    case weWorkstation: return QStringLiteral("Workstation");
    case weServer: return QStringLiteral("Server");
    case weAdvancedServer: return QStringLiteral("Advanced Server");
    case weHomeEdition: return QStringLiteral("Home Edition");
    case weProfessional: return QStringLiteral("Professional");
    case weDatacenterServer: return QStringLiteral("Datacenter Server");
    default: return QString();
    }
}

QString GetWindowsEditionName() { return WindowsEditionName(GetWindowsEditionCode()); }

QString GetOSPrettyName() { return QSysInfo::prettyProductName(); }

int64_t GetTotalPhysMemory()
{
    struct sysinfo I{};
    if (::sysinfo(&I) != 0)
        return 0;
    // totalram counts units of mem_unit bytes; widening it first makes the product 64-bit.
    return int64_t(I.totalram) * I.mem_unit;
}

int64_t GetAvailPhysMemory()
{
    struct sysinfo I{};
    if (::sysinfo(&I) != 0)
        return 0;
    return int64_t(I.freeram + I.bufferram) * I.mem_unit;
}

bool IsKeyDown(int VirtualKey)
{
    // The modifier query needs a GUI application object, so without one every key counts as not
    // held.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const Qt::KeyboardModifiers M = QGuiApplication::queryKeyboardModifiers();
    switch (VirtualKey) {
    case VK_SHIFT: return M & Qt::ShiftModifier;
    case VK_CONTROL: return M & Qt::ControlModifier;
    case VK_MENU: return M & Qt::AltModifier;
    default: return false;
    }
}
