#include "browser/address/AddressList.h"
#include "platform/DamagedFiles.h"
#include "platform/WholeFileWriter.h"

#include "platform/Classes.h"
#include "platform/WideStrings.h"

#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <bit>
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
    // Expected: how many lines it may take, for a table that need not grow on the way.
    TSeenLines(const QStringList& Items, qsizetype Expected)
        : FItems(Items), FTable(std::bit_ceil(size_t(std::max<qsizetype>(Expected, 32)) * 2))
    {
    }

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

// The text of a file in the list's own encoding (UTF-16LE behind FF FE) read in place: null when
// the bytes are in another encoding, or hold a NUL or a surrogate (those go through the text
// decoder, which drops the NUL and replaces a lone surrogate).
QStringView PlainUtf16LEText(const QByteArray& Bytes)
{
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian || !Bytes.startsWith("\xFF\xFE") ||
        quintptr(Bytes.constData()) % alignof(char16_t) != 0)
        return {};
    const QStringView Text(reinterpret_cast<const char16_t*>(Bytes.constData() + 2), (Bytes.size() - 2) / 2);
    const char16_t* Units = Text.utf16();
    const qsizetype N = Text.size();
    qsizetype I = 0;
    // Four units at a time: a lane of W is zero for a NUL, a lane of V for a surrogate
    // (D800-DFFF); the test is true when any lane of either is zero.
    for (uint64_t W; I + 4 <= N; I += 4) {
        std::memcpy(&W, Units + I, sizeof W);
        const uint64_t V = (W & 0xF800F800F800F800ull) ^ 0xD800D800D800D800ull;
        if (((W - 0x0001000100010001ull) & ~W & 0x8000800080008000ull) ||
            ((V - 0x0001000100010001ull) & ~V & 0x8000800080008000ull))
            return {};
    }
    for (; I < N; ++I)
        if (Units[I] == 0 || QChar::isSurrogate(Units[I]))
            return {};
    return Text;  // never null: it points into Bytes
}

// Where the line that starts at From ends: the next CR or LF, else the end. Four units are
// tested at a time for one below 0x0E (the line ends and the few controls beside them).
qsizetype LineEnd(QStringView Text, qsizetype From)
{
    const char16_t* Units = Text.utf16();
    const qsizetype N = Text.size();
    qsizetype I = From;
    for (uint64_t W; I + 4 <= N; I += 4) {
        std::memcpy(&W, Units + I, sizeof W);
        if ((W - 0x000E000E000E000Eull) & ~W & 0x8000800080008000ull)
            break;
    }
    for (; I < N; ++I)
        if (Units[I] == u'\n' || Units[I] == u'\r')
            return I;
    return N;
}

}  // namespace

QStringList DecodeAddressList(const QByteArray& Bytes, int Max)
{
    // The lines as TWideStringList reads them, split at CR LF, LF or CR: every CR and every LF
    // ends a line, and the empty line between a CR and its LF goes with the other empty ones.
    const QByteArray Head = Bytes.left(AddressListMaxFileSize);
    QString Decoded;
    QStringView All = PlainUtf16LEText(Head);
    if (All.isNull()) {
        Decoded = DecodeTextBytes(Head);
        All = Decoded;
    }
    // Every line takes at least two units with its line end.
    const qsizetype MostLines = std::min<qsizetype>(std::max(Max, 0), All.size() / 2 + 1);
    QStringList Items;
    Items.reserve(MostLines);
    TSeenLines Seen(Items, MostLines);
    for (qsizetype Start = 0; Start < All.size() && Items.size() < Max;) {
        const qsizetype End = LineEnd(All, Start);
        const QStringView Line = All.sliced(Start, End - Start).trimmed();
        if (!Line.isEmpty() && Line.size() <= AddressListMaxLength && Seen.Insert(Line))
            Items.append(Line.toString());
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
    TWholeFileWriter F(FileName);
    return F.Open() && F.WriteAll(EncodeAddressList(Items)) && F.Commit();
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
