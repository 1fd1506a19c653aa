#include "browser/address/AddressList.h"
#include "platform/DamagedFiles.h"

#include "platform/Classes.h"
#include "platform/WideStrings.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

bool AddToAddressItems(QStringList& Items, const QString& URL, int Max)
{
    const QString U = URL.trimmed();
    const QStringList Before = Items;
    if (!U.isEmpty() && U.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) != 0) {
        Items.removeAll(U);
        Items.prepend(U);
    }
    while (Items.size() > std::max(Max, 0))
        Items.removeLast();
    return Items != Before;
}

QStringList DecodeAddressList(const QByteArray& Bytes, int Max)
{
    TMemoryStream Stream(Bytes.left(AddressListMaxFileSize));
    TWideStringList Lines;
    Lines.LoadFromStream(&Stream);
    QStringList Items;
    QSet<QString> Seen;
    // Room for every line at once: growing the set line by line rehashes it again and again.
    const int Expected = std::clamp(Lines.Count(), 0, std::max(Max, 0));
    Items.reserve(Expected);
    Seen.reserve(Expected);
    for (int I = 0; I < Lines.Count() && Items.size() < Max; ++I) {
        const QString Line = Lines.Strings(I).trimmed();
        if (Line.isEmpty() || Line.size() > AddressListMaxLength)
            continue;
        // One look-up: the set grows only by a line it did not hold.
        const qsizetype Known = Seen.size();
        Seen.insert(Line);
        if (Seen.size() != Known)
            Items.append(Line);
    }
    return Items;
}

QByteArray EncodeAddressList(const QStringList& Items)
{
    QString Text;
    for (const QString& Item : Items)
        Text += Item + QLatin1String("\r\n");
    QByteArray Bytes("\xFF\xFE", 2);
    for (const QChar C : Text) {
        const char16_t U = C.unicode();
        Bytes.append(char(U & 0xFF));
        Bytes.append(char(U >> 8));
    }
    return Bytes;
}

QStringList LoadAddressListFile(const QString& FileName, int Max)
{
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly))
        return {};
    CheckTextFile(FileName);
    return DecodeAddressList(F.read(AddressListMaxFileSize), Max);
}

bool SaveAddressListFile(const QString& FileName, const QStringList& Items)
{
    try {
        KeepDamagedFile(FileName);
    } catch (const Exception&) {
        return false;
    }
    QSaveFile F(FileName);
    if (!F.open(QIODevice::WriteOnly))
        return false;
    F.write(EncodeAddressList(Items));
    return F.commit();
}

int SpecialFolderID(const QString& Name)
{
    static const struct {
        const char* Name;
        int ID;
    } Table[] = {{"DESKTOP", 0},        {"PROGRAMS", 2},   {"CONTROL PANEL", 3},         {"PRINTERS", 4},
                 {"MY DOCUMENTS", 5},   {"FAVORITES", 6},  {"STARTUP", 7},               {"RECENT", 8},
                 {"SENDTO", 9},         {"RECYCLE BIN", 10}, {"STARTMENU", 11},          {"DESKTOP DIRECTORY", 16},
                 {"MY COMPUTER", 17},   {"NETWORK NEIGHBORHOOD", 18}, {"NETHOOD", 19},   {"FONTS", 20},
                 {"TEMPLATES", 21},     {"APPDATA", 26},   {"PRINTHOOD", 27}};
    const QString Upper = Name.toUpper();
    for (const auto& E : Table)
        if (Upper == QLatin1String(E.Name))
            return E.ID;
    return NoSpecialFolder;
}
