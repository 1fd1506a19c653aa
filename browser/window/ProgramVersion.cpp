/*
 * Turns the version and home-page macros into what the program says about itself; the record, the
 * credits and the application object all take the version from one function, so they cannot
 * disagree.
 */
#include "browser/window/ProgramVersion.h"
#include "browser/window/WendlarixVersion.h"

#include <QCoreApplication>

// The macro has to expand to a string literal, since QStringLiteral builds its data at compile
// time.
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
    // The two-argument arg() fills %1 and %2 in one pass, so a "%2" inside the version text would
    // stay as it is; qVersion() gives the Qt loaded at run time, which may be newer than the one
    // compiled against.
    return QStringLiteral("Wendlarix %1\n"
                          "Qt %2 と Qt WebEngine の上で動いています。\n"
                          "使用しているライブラリ: zlib, OpenSSL, libpsl, Nettle, libsecret, libgcab, libgsf\n"
                          "アイコン: Breeze アイコンテーマ (KDE)\n"
                          "日本語フォント: Noto Sans CJK")
        .arg(WendlarixVersionText(), QString::fromLatin1(qVersion()));
}

// The module-version registry answers from the application object when nothing else is
// registered, so the version there is all it needs.
void RegisterWendlarixVersion() { QCoreApplication::setApplicationVersion(WendlarixVersionText()); }
