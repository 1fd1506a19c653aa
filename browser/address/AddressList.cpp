#include "browser/address/AddressList.h"
#include "platform/DamagedFiles.h"

#include "platform/Classes.h"
#include "platform/WideStrings.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <vector>

bool AddToAddressItems(QStringList& Items, const QString& URL, int Max)
{
    const QString U = URL.trimmed();
    const QStringList Before = Items;
    if (!U.isEmpty() && U.size() <= AddressListMaxLength &&
        U.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) != 0) {
        Items.removeAll(U);
        Items.prepend(U);
    }
    while (Items.size() > std::max(Max, 0))
        Items.removeLast();
    return Items != Before;
}

namespace {

// A quick hash of a line's units, eight bytes at a step, seeded per process. The table below
// holds at most the box's bound of lines, which keeps the cost of any file's collisions in
// bounds as well.
uint32_t LineHash(QStringView Line)
{
    static const uint64_t Seed = uint64_t(QHashSeed::globalSeed()) * 0x9E3779B97F4A7C15ull;
    const char* P = reinterpret_cast<const char*>(Line.utf16());
    size_t N = size_t(Line.size()) * 2;
    uint64_t H = Seed ^ (N * 0xC2B2AE3D27D4EB4Full);
    for (; N >= 8; P += 8, N -= 8) {
        uint64_t W;
        std::memcpy(&W, P, 8);
        H = (H ^ W) * 0xBF58476D1CE4E5B9ull;
        H ^= H >> 31;
    }
    if (N > 0) {
        uint64_t W = 0;
        std::memcpy(&W, P, N);
        H = (H ^ W) * 0x94D049BB133111EBull;
    }
    H ^= H >> 29;
    return uint32_t(H ^ (H >> 32));
}

// The lines already taken, for the repeat check of a file's lines: positions in Items with
// their hashes, in an open-addressed table at most half full. A line's hash is taken once, and
// only lines of the same hash are compared. (A QSet of the lines costs several times as much
// here: it hashes again as it grows and moves its entries as its spans fill.)
class TSeenLines {
public:
    explicit TSeenLines(const QStringList& Items) : FItems(Items), FTable(64) {}

    // True when Line was not there yet; the caller then appends it to Items.
    bool Insert(QStringView Line)
    {
        if (size_t(FItems.size()) * 2 >= FTable.size())
            Grow();
        const uint32_t Hash = LineHash(Line);
        const size_t Mask = FTable.size() - 1;
        size_t Slot = Hash & Mask;
        for (; FTable[Slot].Index >= 0; Slot = (Slot + 1) & Mask)
            if (FTable[Slot].Hash == Hash && FItems[FTable[Slot].Index] == Line)
                return false;
        FTable[Slot] = {int32_t(FItems.size()), Hash};
        return true;
    }

private:
    struct TEntry {
        int32_t Index = -1;
        uint32_t Hash = 0;
    };
    void Grow()
    {
        std::vector<TEntry> Old(FTable.size() * 2);
        Old.swap(FTable);
        const size_t Mask = FTable.size() - 1;
        for (const TEntry& E : Old)
            if (E.Index >= 0) {
                size_t Slot = E.Hash & Mask;
                while (FTable[Slot].Index >= 0)
                    Slot = (Slot + 1) & Mask;
                FTable[Slot] = E;
            }
    }

    const QStringList& FItems;
    std::vector<TEntry> FTable;
};

}  // namespace

QStringList DecodeAddressList(const QByteArray& Bytes, int Max)
{
    // The lines as TWideStringList reads them, split at CR LF, LF or CR (the empty line between
    // a CR and its LF goes with the other empty ones).
    const QString Text = DecodeTextBytes(Bytes.left(AddressListMaxFileSize));
    QStringList Items;
    TSeenLines Seen(Items);
    const auto Take = [&](QStringView Line) {
        Line = Line.trimmed();
        if (Line.isEmpty() || Line.size() > AddressListMaxLength || Items.size() >= Max)
            return;
        if (Seen.Insert(Line))
            Items.append(Line.toString());
    };
    const QStringView All(Text);
    for (qsizetype Start = 0; Start < All.size() && Items.size() < Max;) {
        qsizetype End = All.indexOf(u'\n', Start);
        if (End < 0)
            End = All.size();
        for (QStringView Part = All.sliced(Start, End - Start);;) {
            const qsizetype CR = Part.indexOf(u'\r');
            Take(CR < 0 ? Part : Part.first(CR));
            if (CR < 0)
                break;
            Part = Part.sliced(CR + 1);
        }
        Start = End + 1;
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
