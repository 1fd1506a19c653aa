// The history list's order and its visits: the blocks a run of new addresses goes into, and the
// keys that let a search in a block compare addresses without reading them.

#include "bookmarks/HistoryLists.h"

#include "RUV/RuvDateTime.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// A block grows to this many records before it is cut in two; an insert moves at most this
// many entries.
constexpr size_t HistoryBlockSize = 512;

// The number of units at the start of URL1 and URL2 that are the same as they stand.
qsizetype CommonStart(const QString& URL1, const QString& URL2)
{
    const qsizetype N = std::min(URL1.size(), URL2.size());
    const QChar* A = URL1.constData();
    const QChar* B = URL2.constData();
    // Four units at a time, then unit by unit.
    qsizetype I = 0;
    for (uint64_t WA, WB; I + 4 <= N; I += 4) {
        std::memcpy(&WA, A + I, sizeof WA);
        std::memcpy(&WB, B + I, sizeof WB);
        if (WA != WB)
            break;
    }
    while (I < N && A[I] == B[I])
        ++I;
    return I;
}

char16_t FoldASCII(char16_t C)
{
    return C >= u'A' && C <= u'Z' ? char16_t(C + 32) : C;
}

}  // namespace

int CompareHistoryURL(const QString& URL1, const QString& URL2)
{
    // Addresses share long starts (scheme, host, path). Units that are equal are equal with
    // their case folded too, so the common start is passed over as it stands and only the rest
    // is compared with case folded; a surrogate pair that the common start would split is
    // compared whole.
    qsizetype I = CommonStart(URL1, URL2);
    if (I == std::min(URL1.size(), URL2.size()))
        return URL1.size() == URL2.size() ? 0 : URL1.size() < URL2.size() ? -1 : 1;
    const QChar* A = URL1.constData();
    const QChar* B = URL2.constData();
    // Two ASCII units that differ with their case folded decide at once, as the folded compare
    // would decide (it folds ASCII letters to lower case).
    const char16_t CA = A[I].unicode(), CB = B[I].unicode();
    if (CA < 0x80 && CB < 0x80 && FoldASCII(CA) != FoldASCII(CB))
        return FoldASCII(CA) < FoldASCII(CB) ? -1 : 1;
    if (I > 0 && A[I - 1].isHighSurrogate())
        --I;
    return QStringView(URL1).sliced(I).compare(QStringView(URL2).sliced(I), Qt::CaseInsensitive);
}

bool TBrowserHistoryList::Find(const QString& URL, int& Index) const
{
    const auto& L = List();
    return RuvListDetail::SearchLeftmost(
        Count(), [&](int I) { return CompareHistoryURL(L[size_t(I)]->URL, URL); }, Index);
}

// ---- Keys

TBrowserHistoryList::TKey TBrowserHistoryList::KeyOf(const QString& URL, int From)
{
    const char16_t* P = reinterpret_cast<const char16_t*>(URL.constData());
    const qsizetype N = URL.size();
    uint64_t Words[2] = {0, 0};
    unsigned Byte = 0;
    for (int I = 0; I < 16; ++I) {
        const qsizetype At = qsizetype(From) + I;
        if (Byte != 0xFF)  // past a unit beyond ASCII every byte stays 0xFF
            Byte = At >= N ? 0 : P[At] >= 0x80 ? 0xFF : unsigned(FoldASCII(P[At])) + 1;
        Words[I / 8] = Words[I / 8] << 8 | Byte;
    }
    return {Words[0], Words[1]};
}

namespace {

// One word of two keys, the words before it equal: 0 when this one is equal too.
int CompareKeyWords(uint64_t A, uint64_t B, int Undecided)
{
    if (A == B)
        return 0;
    // The first byte that differs: both ASCII, or one address ended there, decides; a unit
    // beyond ASCII against a unit may still be equal to it with the case folded.
    const int Shift = (63 - std::countl_zero(A ^ B)) & ~7;
    const unsigned BA = unsigned(A >> Shift) & 0xFF, BB = unsigned(B >> Shift) & 0xFF;
    if ((BA == 0xFF && BB != 0) || (BB == 0xFF && BA != 0))
        return Undecided;
    return BA < BB ? -1 : 1;
}

}  // namespace

int TBrowserHistoryList::CompareKeys(const TKey& A, const TKey& B)
{
    if (const int C = CompareKeyWords(A.High, B.High, KeysUndecided); C != 0)
        return C;
    if (const int C = CompareKeyWords(A.Low, B.Low, KeysUndecided); C != 0)
        return C;
    // The same all through: equal when both ended inside the key, their units all ASCII.
    return (A.Low & 0xFF) == 0 ? 0 : KeysUndecided;
}

void TBrowserHistoryList::KeyBlock(TBlock& Block)
{
    auto& E = Block.Entries;
    if (E.empty())
        return;
    Block.Prefix = int(CommonStart(E.front().Rec->URL, E.back().Rec->URL));
    for (TEntry& Entry : E)
        Entry.Key = KeyOf(Entry.Rec->URL, Block.Prefix);
    Block.Keyed = true;
}

// ---- Blocks

namespace {

// SearchLeftmost of URL over Count records in address order (RecordAt(I) answers the record at
// I). The records and their addresses lie wherever they were made, and every step of a binary
// search waits for two of them from memory; so each step asks ahead for the records that the
// step after the next one may look at, and for the addresses of those that the next step may
// look at, and the waits of the steps overlap.
template <class F>
bool SearchRecords(int Count, F RecordAt, const QString& URL, int& Index)
{
    const auto AskRecord = [&](int Lo, int Hi) {
        if (Lo <= Hi)
            __builtin_prefetch(RecordAt((Lo + Hi) >> 1));
    };
    const auto AskAddress = [&](int Lo, int Hi) {
        if (Lo <= Hi)
            __builtin_prefetch(RecordAt((Lo + Hi) >> 1)->URL.constData());
    };
    bool Found = false;
    int Lo = 0, Hi = Count - 1;
    while (Lo <= Hi) {
        const int Mid = (Lo + Hi) >> 1;
        const int Left = (Lo + Mid - 1) >> 1, Right = (Mid + 1 + Hi) >> 1;
        AskRecord(Lo, Left - 1);
        AskRecord(Left + 1, Mid - 1);
        AskRecord(Mid + 1, Right - 1);
        AskRecord(Right + 1, Hi);
        AskAddress(Lo, Mid - 1);
        AskAddress(Mid + 1, Hi);
        const int C = CompareHistoryURL(RecordAt(Mid)->URL, URL);
        if (C < 0) {
            Lo = Mid + 1;
        } else {
            Hi = Mid - 1;
            if (C == 0)
                Found = true;  // on to the left: the leftmost equal record
        }
    }
    Index = Lo;
    return Found;
}

}  // namespace

TBrowserHistoryList::TPlace TBrowserHistoryList::FindInBlocks(const QString& URL)
{
    TPlace P;
    // The first block whose last record does not come before URL holds its leftmost record or
    // its place; past every block, the place is the end of the last one. (Only a lone block
    // may be empty.)
    int B = 0;
    if (FBlocks.size() > 1)
        SearchRecords(int(FBlocks.size()), [this](int I) { return FBlocks[size_t(I)].Entries.back().Rec; }, URL, B);
    P.Block = std::min(size_t(B), FBlocks.size() - 1);
    P.Index = RecordsBefore(P.Block);
    TBlock& Block = FBlocks[P.Block];
    const auto& E = Block.Entries;
    if (E.empty())
        return P;
    const auto PlaceAtEnd = [&] {
        P.Offset = int(E.size());
        P.Index += P.Offset;
        return P;
    };
    if (size_t(B) == FBlocks.size())
        return PlaceAtEnd();
    // Not after the first record: the place is the block's first.
    if (const int C = CompareHistoryURL(E.front().Rec->URL, URL); C >= 0) {
        P.Found = C == 0;
        return P;
    }
    if (FBlocks.size() == 1 && CompareHistoryURL(E.back().Rec->URL, URL) < 0)
        return PlaceAtEnd();
    // After the first record and not after the last, URL shares the block's prefix: the keys
    // of the rest decide.
    if (!Block.Keyed)
        KeyBlock(Block);
    P.Key = KeyOf(URL, Block.Prefix);
    P.Keyed = true;
    int Lo = 1, Hi = int(E.size()) - 1;
    while (Lo <= Hi) {
        const int Mid = (Lo + Hi) >> 1;
        const TEntry& Entry = E[size_t(Mid)];
        int C = CompareKeys(Entry.Key, P.Key);
        if (C == KeysUndecided)
            C = CompareHistoryURL(Entry.Rec->URL, URL);
        if (C < 0) {
            Lo = Mid + 1;
        } else {
            Hi = Mid - 1;
            if (C == 0)
                P.Found = true;
        }
    }
    P.Offset = Lo;
    P.Index += Lo;
    return P;
}

void TBrowserHistoryList::InsertInBlock(const TPlace& P, TBrowserHistoryRec* Rec)
{
    TBlock& Block = FBlocks[P.Block];
    auto& E = Block.Entries;
    TEntry New{{}, Rec};
    if (Block.Keyed) {
        if (P.Offset == 0 || size_t(P.Offset) == E.size()) {
            // A new first or last address: the prefix holds while it shares it with the other end.
            const QString& Other = P.Offset == 0 ? E.back().Rec->URL : E.front().Rec->URL;
            if (CommonStart(Rec->URL, Other) < Block.Prefix)
                Block.Keyed = false;
            else
                New.Key = KeyOf(Rec->URL, Block.Prefix);
        } else {
            New.Key = P.Keyed ? P.Key : KeyOf(Rec->URL, Block.Prefix);
        }
    }
    E.insert(E.begin() + P.Offset, New);
}

void TBrowserHistoryList::SplitBlock(size_t Index)
{
    // Room for the new block first: once the block is cut, nothing may fail before both halves
    // are in the list.
    if (FBlocks.size() == FBlocks.capacity())
        FBlocks.reserve(FBlocks.size() * 2);
    TBlock Back;
    {
        TBlock& Front = FBlocks[Index];
        auto& E = Front.Entries;
        const auto Middle = E.begin() + qsizetype(E.size() / 2);
        Back.Entries.assign(Middle, E.end());
        E.erase(Middle, E.end());
        Back.Prefix = Front.Prefix;
        Back.Keyed = Front.Keyed;
        // Each half keeps the keys unless its addresses now share a longer start, which keys
        // made from it tell apart better: then it is keyed anew when it is next searched.
        for (TBlock* Half : {&Front, &Back})
            if (Half->Keyed
                && CommonStart(Half->Entries.front().Rec->URL, Half->Entries.back().Rec->URL) > Half->Prefix)
                Half->Keyed = false;
    }
    FBlocks.insert(FBlocks.begin() + qsizetype(Index) + 1, std::move(Back));
}

int TBrowserHistoryList::RecordsBefore(size_t Block) const
{
    int Sum = 0;
    for (size_t I = Block; I > 0; I &= I - 1)
        Sum += FBlockSizes[I - 1];
    return Sum;
}

void TBrowserHistoryList::CountBlocks()
{
    // Each element takes its block's size and hands its sum on to the one element above it
    // that covers it too: linear in the number of blocks.
    const size_t N = FBlocks.size();
    FBlockSizes.assign(N, 0);
    for (size_t I = 1; I <= N; ++I) {
        FBlockSizes[I - 1] += int(FBlocks[I - 1].Entries.size());
        if (const size_t Up = I + (I & (~I + 1)); Up <= N)
            FBlockSizes[Up - 1] += FBlockSizes[I - 1];
    }
}

void TBrowserHistoryList::CutIntoBlocks()
{
    // The blocks are keyed when a search first goes into them: a visit after a read reads the
    // addresses of one block, not of the whole list.
    const qsizetype Half = qsizetype(HistoryBlockSize / 2);
    FBlocks.clear();
    FBlocks.reserve(size_t(FItems.size() / Half + 1));
    for (qsizetype I = 0; I < FItems.size(); I += Half) {
        TBlock& Block = FBlocks.emplace_back();
        const qsizetype End = std::min(I + Half, FItems.size());
        Block.Entries.reserve(size_t(End - I));
        for (qsizetype J = I; J < End; ++J)
            Block.Entries.push_back({{}, FItems[J]});
    }
    if (FBlocks.empty())
        FBlocks.emplace_back();
    CountBlocks();
    FItems.clear();
    FUnsettled = true;
}

void TBrowserHistoryList::SettleItems()
{
    size_t Total = 0;
    for (const auto& Block : FBlocks)
        Total += Block.Entries.size();
    QList<TBrowserHistoryRec*> Joined(qsizetype(Total), nullptr);
    auto Out = Joined.begin();
    for (const auto& Block : FBlocks)
        for (const TEntry& Entry : Block.Entries)
            *Out++ = Entry.Rec;
    FItems.swap(Joined);
    FBlocks.clear();
    FBlockSizes.clear();
    FUnsettled = false;
}

// ---- Visits

int TBrowserHistoryList::AddVisit(std::unique_ptr<TBrowserHistoryRec> Record)
{
    const TDateTime T = Now();
    TBrowserHistoryRec* Stored = nullptr;
    int I = 0;
    TPlace P;
    // A known address changes nothing by position: a settled list stays as it is. A new one
    // goes into the blocks, at the place the one search over them found.
    if (!FUnsettled && Find(Record->URL, I)) {
        Stored = FItems[I];
    } else {
        if (!FUnsettled) {
            CheckOwning();
            CutIntoBlocks();
        }
        P = FindInBlocks(Record->URL);
        if (P.Found) {
            Stored = FBlocks[P.Block].Entries[size_t(P.Offset)].Rec;
            I = P.Index;
        }
    }
    if (Stored) {
        Stored->Title = Record->Title;
        // A count read from a file may stand at the top already.
        if (Stored->VisitCount < INT32_MAX)
            ++Stored->VisitCount;
        Stored->LastVisit = T;
        Record.reset();
        if (OnUpdate)
            OnUpdate(this, Stored);
        return I;
    }
    CheckOwning();
    Record->VisitCount = 1;
    Record->FirstVisit = T;
    Record->LastVisit = T;
    TBrowserHistoryRec* Added = Record.get();
    InsertInBlock(P, Added);
    Record.release();
    if (FBlocks[P.Block].Entries.size() > HistoryBlockSize) {
        // Once in HistoryBlockSize / 2 inserts at least: the blocks after it move up one place
        // and their sizes are counted again, a step linear in the number of blocks.
        SplitBlock(P.Block);
        CountBlocks();
    } else {
        for (size_t B = P.Block + 1; B <= FBlockSizes.size(); B += B & (~B + 1))
            ++FBlockSizes[B - 1];
    }
    DoNotify(Added, lnAdded);
    if (OnAdd)
        OnAdd(this, Added);
    return P.Index;
}
