#pragma once
// Helpers of the tests of the browser's stores: a fixed clock and zone, the bytes of UTF-16LE
// files, small file routines and a check of XML text by xmllint.

#include "RUV/RuvDateTime.h"
#include "platform/Classes.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTimeZone>
#include <memory>

// The clock stands at a fixed UTC time in the zone UTC+9 (no daylight rules, so the zone's text
// is "+0900") while the object lives.
class FixedClock {
public:
    explicit FixedClock(const QDateTime& Utc) : FOld(SetTimeZoneSource(std::make_unique<Source>(Utc))) {}
    ~FixedClock() { SetTimeZoneSource(std::move(FOld)); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

private:
    class Source : public TimeZoneSource {
    public:
        explicit Source(const QDateTime& Utc) : FUtc(Utc) {}
        QTimeZone Zone() const override { return QTimeZone(9 * 3600); }
        QDateTime CurrentUtc() const override { return FUtc; }

    private:
        QDateTime FUtc;
    };
    std::unique_ptr<TimeZoneSource> FOld;
};

// 2026-12-16 12:00:00 local (03:00:00 UTC).
inline QDateTime StoreTestUtc()
{
    return QDateTime(QDate(2026, 12, 16), QTime(3, 0, 0), Qt::UTC);
}

// FF FE and Text as UTF-16LE.
inline QByteArray Utf16File(const QString& Text)
{
    QByteArray B("\xFF\xFE", 2);
    B.append(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
    return B;
}

// The text of a UTF-16LE file behind FF FE; a null string when the BOM is missing.
inline QString Utf16Text(const QByteArray& Bytes)
{
    if (!Bytes.startsWith("\xFF\xFE"))
        return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData() + 2), (Bytes.size() - 2) / 2);
}

inline QByteArray ReadFileBytes(const QString& Name)
{
    QFile F(Name);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Writes Bytes to Name, making its folder first when it is missing.
inline bool WriteFileBytes(const QString& Name, const QByteArray& Bytes)
{
    QDir().mkpath(QFileInfo(Name).absolutePath());
    QFile F(Name);
    return F.open(QIODevice::WriteOnly) && F.write(Bytes) == Bytes.size();
}

// The saved bytes of anything with SaveToStream(TStream*) or SaveToXMLStream(TStream*).
template <class F>
QByteArray SavedBytes(F&& Save)
{
    TMemoryStream S;
    Save(&S);
    return S.Bytes();
}

inline bool HaveXmllint()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty();
}

// A UTF-16LE XML file converted to UTF-8 (its declaration naming UTF-8) passes xmllint --noout;
// the messages otherwise.
inline QString XmllintErrors(const QByteArray& Utf16)
{
    QString Text = Utf16Text(Utf16);
    if (Text.isNull())
        return QStringLiteral("no byte-order mark");
    Text.replace(QStringLiteral("encoding=\"UTF-16\""), QStringLiteral("encoding=\"UTF-8\""));
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("doc.xml"));
    if (!WriteFileBytes(Name, Text.toUtf8()))
        return QStringLiteral("cannot write the document");
    QProcess P;
    P.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), Name});
    if (!P.waitForFinished(30000))
        return QStringLiteral("xmllint did not run");
    if (P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0)
        return QString::fromUtf8(P.readAllStandardError());
    return QString();
}
