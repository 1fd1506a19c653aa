#include "browser/window/ProgramVersion.h"
#include "browser/window/WendlarixVersion.h"

#include <QCoreApplication>
#include <QVersionNumber>

QString WendlarixVersionText() { return QStringLiteral(WENDLARIX_VERSION_TEXT); }

TFileVersionInfo WendlarixVersionInfo()
{
    TFileVersionInfo Info;
    Info.CompanyName = QStringLiteral("Quendrel");
    Info.ProductName = QStringLiteral("Wendlarix");
    Info.InternalName = QStringLiteral("Wendlarix");
    Info.FileDescription = QStringLiteral("Wendlarix");
    Info.OriginalFilename = QStringLiteral("wendlarix");
    Info.FileVersion = WendlarixVersionText();
    Info.ProductVersion = WendlarixVersionText();
    Info.LegalCopyright = QStringLiteral("Copyright (C) Quendrel");
    Info.URL = QStringLiteral(WENDLARIX_HOMEPAGE_URL);
    return Info;
}

QString WendlarixCredits()
{
    return QStringLiteral("Wendlarix %1\n"
                          "Qt %2 と Qt WebEngine の上で動いています。\n"
                          "使用しているライブラリ: zlib, OpenSSL, libpsl, Nettle, libsecret, libgcab, libgsf\n"
                          "アイコン: Breeze アイコンテーマ (KDE)\n"
                          "日本語フォント: Noto Sans CJK")
        .arg(WendlarixVersionText(), QString::fromLatin1(qVersion()));
}

void RegisterWendlarixVersion()
{
    QCoreApplication::setApplicationVersion(WendlarixVersionText());
    TModuleVersion V;
    V.Info = WendlarixVersionInfo();
    const QVersionNumber N = QVersionNumber::fromString(V.Info.FileVersion);
    const auto Pack = [](int Hi, int Lo) { return (uint32_t(Hi) << 16) | (uint32_t(Lo) & 0xFFFF); };
    V.Fixed.dwFileVersionMS = Pack(N.segmentAt(0), N.segmentAt(1));
    V.Fixed.dwFileVersionLS = Pack(N.segmentAt(2), N.segmentAt(3));
    V.Fixed.dwProductVersionMS = V.Fixed.dwFileVersionMS;
    V.Fixed.dwProductVersionLS = V.Fixed.dwFileVersionLS;
    V.Fixed.dwFileFlagsMask = 0x3F;
    V.Fixed.dwFileType = 1;
    RegisterModuleVersion(V);
}
