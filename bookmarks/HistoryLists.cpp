// The history list: its order, visits, History.dat and the XML import.

#include "bookmarks/HistoryLists.h"

#include "Common/XMLTrees.h"
#include "RUV/RuvClasses.h"
#include "RUV/RuvDateTime.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char HistoryMagic[8] = {'B', 'H', 'L', 'W', 0x02, '0', '0', '1'};
// The smallest record: two empty wide strings, two Doubles and an Int32.
constexpr int64_t MinHistoryRecordSize = 4 + 4 + 8 + 8 + 4;

// A date the program can show and write: a finite number of days within the years 1 to 9999.
bool IsValidHistoryDate(TDateTime Value)
{
    return std::isfinite(Value) && Value >= -693593.0 && Value < 2958466.0;
}

// A record stays while its last visit lies less than the kept days back.
bool IsRecentVisit(TDateTime LastVisit, TDateTime NowTime)
{
    return HistoryKeepDays - (NowTime - LastVisit) > 0;
}

// A block grows to this many records before it is cut in two; an insert moves at most this
// many pointers.
constexpr size_t HistoryBlockSize = 512;

}  // namespace

int CompareHistoryURL(const QString& URL1, const QString& URL2)
{
    // Addresses share long starts (scheme, host, path). Units that are equal are equal with
    // their case folded too, so the common start is passed over as it stands and only the rest
    // is compared with case folded; a surrogate pair that the common start would split is
    // compared whole.
    const qsizetype N = std::min(URL1.size(), URL2.size());
    const QChar* A = URL1.constData();
    const QChar* B = URL2.constData();
    // The common start four units at a time, then unit by unit.
    qsizetype I = 0;
    for (uint64_t WA, WB; I + 4 <= N; I += 4) {
        std::memcpy(&WA, A + I, sizeof WA);
        std::memcpy(&WB, B + I, sizeof WB);
        if (WA != WB)
            break;
    }
    while (I < N && A[I] == B[I])
        ++I;
    if (I == N)
        return URL1.size() == URL2.size() ? 0 : URL1.size() < URL2.size() ? -1 : 1;
    // Two ASCII units that differ with their case folded decide at once, as the folded compare
    // would decide (it folds ASCII letters to lower case).
    const char16_t CA = A[I].unicode(), CB = B[I].unicode();
    if (CA < 0x80 && CB < 0x80) {
        const auto Fold = [](char16_t C) { return C >= u'A' && C <= u'Z' ? char16_t(C + 32) : C; };
        if (Fold(CA) != Fold(CB))
            return Fold(CA) < Fold(CB) ? -1 : 1;
    }
    if (I > 0 && A[I - 1].isHighSurrogate())
        --I;
    return QStringView(URL1).sliced(I).compare(QStringView(URL2).sliced(I), Qt::CaseInsensitive);
}

TBrowserHistoryList::~TBrowserHistoryList()
{
    // Records still in blocks leave through the list, as every other one does.
    Clear();
}

bool TBrowserHistoryList::Find(const QString& URL, int& Index) const
{
    const auto& L = List();
    return RuvListDetail::SearchLeftmost(
        Count(), [&](int I) { return CompareHistoryURL(L[size_t(I)]->URL, URL); }, Index);
}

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

TBrowserHistoryList::TPlace TBrowserHistoryList::FindInBlocks(const QString& URL) const
{
    TPlace P;
    // The first block whose last record does not come before URL holds its leftmost record or
    // its place; past every block, the place is the end of the last one. (Only a lone block
    // may be empty, and it is not looked into.)
    int B = 0;
    if (FBlocks.size() > 1)
        SearchRecords(int(FBlocks.size()), [this](int I) { return FBlocks[size_t(I)].back(); }, URL, B);
    P.Block = std::min(size_t(B), FBlocks.size() - 1);
    const auto& Block = FBlocks[P.Block];
    P.Found = SearchRecords(int(Block.size()), [&Block](int I) { return Block[size_t(I)]; }, URL, P.Offset);
    P.Index = RecordsBefore(P.Block) + P.Offset;
    return P;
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
        FBlockSizes[I - 1] += int(FBlocks[I - 1].size());
        if (const size_t Up = I + (I & (~I + 1)); Up <= N)
            FBlockSizes[Up - 1] += FBlockSizes[I - 1];
    }
}

void TBrowserHistoryList::CutIntoBlocks()
{
    const qsizetype Half = qsizetype(HistoryBlockSize / 2);
    FBlocks.clear();
    FBlocks.reserve(size_t(FItems.size() / Half + 1));
    for (qsizetype I = 0; I < FItems.size(); I += Half)
        FBlocks.emplace_back(FItems.begin() + I, FItems.begin() + std::min(I + Half, FItems.size()));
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
        Total += Block.size();
    QList<TBrowserHistoryRec*> Joined(qsizetype(Total), nullptr);
    auto Out = Joined.begin();
    for (const auto& Block : FBlocks)
        Out = std::copy(Block.begin(), Block.end(), Out);
    FItems.swap(Joined);
    FBlocks.clear();
    FBlockSizes.clear();
    FUnsettled = false;
}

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
            Stored = FBlocks[P.Block][size_t(P.Offset)];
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
    auto& Block = FBlocks[P.Block];
    Record->VisitCount = 1;
    Record->FirstVisit = T;
    Record->LastVisit = T;
    TBrowserHistoryRec* Added = Record.get();
    Block.insert(Block.begin() + P.Offset, Added);
    Record.release();
    if (Block.size() > HistoryBlockSize) {
        // Once in HistoryBlockSize / 2 inserts at least: the blocks after it move up one place
        // and their sizes are counted again, a step linear in the number of blocks.
        std::vector<TBrowserHistoryRec*> Back(Block.begin() + qsizetype(Block.size() / 2), Block.end());
        Block.resize(Block.size() / 2);
        FBlocks.insert(FBlocks.begin() + qsizetype(P.Block) + 1, std::move(Back));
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

void TBrowserHistoryList::AddLoaded(std::vector<std::unique_ptr<TBrowserHistoryRec>>& Records)
{
    const auto Less = [](const auto& A, const auto& B) { return CompareHistoryURL(A->URL, B->URL) < 0; };
    // A file this list wrote holds its records in address order already, and one pass over them
    // is all a load needs. Any other order is sorted once, which keeps a file in any order near
    // linear; the sort is stable, so among addresses that compare equal the file order stays and
    // the first of them is the one kept, as one insertion after the other would keep it.
    if (!std::is_sorted(Records.begin(), Records.end(), Less))
        std::stable_sort(Records.begin(), Records.end(), Less);
    for (auto& R : Records) {
        if (Count() > 0 && CompareHistoryURL(Last()->URL, R->URL) == 0)
            continue;
        Add(std::move(R));
    }
    Records.clear();
}

void TBrowserHistoryList::LoadFromStream(TStream* Stream)
{
    Clear();
    FLoadComplete = false;
    const TDateTime NowTime = Now();
    TBufferedStream In(Stream, 65000);
    char Magic[sizeof(HistoryMagic)];
    if (In.Read(Magic, int32_t(sizeof(Magic))) != int32_t(sizeof(Magic))
        || std::memcmp(Magic, HistoryMagic, sizeof(Magic)) != 0)
        return;

    std::vector<std::unique_ptr<TBrowserHistoryRec>> Read;
    bool Complete = true;
    try {
        const int32_t Count = StreamReadInteger(&In);
        const int64_t Fit = (In.Size() - In.Position()) / MinHistoryRecordSize;
        if (Count < 0 || Count > Fit)
            Complete = false;
        const int64_t Want = std::clamp<int64_t>(Count, 0, Fit);
        for (int64_t I = 0; I < Want; ++I) {
            auto R = std::make_unique<TBrowserHistoryRec>();
            R->Title = StreamReadWideString(&In);
            R->URL = StreamReadWideString(&In);
            R->FirstVisit = StreamReadDouble(&In);
            R->LastVisit = StreamReadDouble(&In);
            R->VisitCount = StreamReadInteger(&In);
            if (!IsValidHistoryDate(R->FirstVisit) || !IsValidHistoryDate(R->LastVisit)) {
                Complete = false;
                continue;
            }
            if (IsRecentVisit(R->LastVisit, NowTime))
                Read.push_back(std::move(R));
        }
    } catch (const EReadError&) {
        // The file breaks off inside a record: what came before it stays.
        Complete = false;
    }
    AddLoaded(Read);
    FLoadComplete = Complete;
}

QByteArray TBrowserHistoryList::FileBytes() const
{
    // One array of the exact size, filled in place: a history of many records is written as
    // fast as its bytes can be copied, with no stream between the records and the file.
    const QList<TBrowserHistoryRec*>& Records = List();
    qsizetype Size = qsizetype(sizeof(HistoryMagic)) + 4;
    for (const TBrowserHistoryRec* R : Records)
        Size += qsizetype(MinHistoryRecordSize) + 2 * (R->Title.size() + R->URL.size());
    QByteArray Bytes(Size, Qt::Uninitialized);
    char* Out = Bytes.data();
    const auto Put = [&Out](const void* Data, size_t Count) {
        std::memcpy(Out, Data, Count);
        Out += Count;
    };
    const auto PutInteger = [&Out](int32_t Value) {
        qToLittleEndian<int32_t>(Value, Out);
        Out += 4;
    };
    const auto PutDouble = [&Out](double Value) {
        uint64_t Bits;
        std::memcpy(&Bits, &Value, 8);
        qToLittleEndian<uint64_t>(Bits, Out);
        Out += 8;
    };
    // A wide string as the stream routines write it: the count of units, then the units.
    const auto PutWideString = [&](const QString& S) {
        PutInteger(int32_t(S.size()));
        Put(S.constData(), size_t(S.size()) * 2);
    };
    Put(HistoryMagic, sizeof(HistoryMagic));
    PutInteger(int32_t(Records.size()));
    for (const TBrowserHistoryRec* R : Records) {
        PutWideString(R->Title);
        PutWideString(R->URL);
        PutDouble(R->FirstVisit);
        PutDouble(R->LastVisit);
        PutInteger(R->VisitCount);
    }
    return Bytes;
}

void TBrowserHistoryList::SaveToStream(TStream* Stream)
{
    const QByteArray Bytes = FileBytes();
    // In parts a stream's count can hold.
    constexpr qsizetype Part = qsizetype(1) << 30;
    for (qsizetype Done = 0; Done < Bytes.size(); Done += Part)
        Stream->WriteBuffer(Bytes.constData() + Done, int32_t(std::min(Part, Bytes.size() - Done)));
}

void TBrowserHistoryList::ImportFromXMLStream(TStream* Stream)
{
    Clear();
    FLoadComplete = false;
    bool Complete = true;
    auto XML = TCustomTree::New<TXMLTree>();
    TXMLNode* Document = ReadXMLDocument(Stream, XML.get(), Complete);
    if (!Document)
        return;
    const TDateTime NowTime = Now();
    std::vector<std::unique_ptr<TBrowserHistoryRec>> Read;
    for (TXMLNode* E : ClosedChildElements(XML.get(), Document)) {
        auto R = std::make_unique<TBrowserHistoryRec>();
        try {
            R->LastVisit = ParseDate(E->TagData()->GetAttribute(QStringLiteral("lastVisit")));
            R->FirstVisit = ParseDate(E->TagData()->GetAttribute(QStringLiteral("firstVisit")));
        } catch (const Exception&) {
            Complete = false;
            continue;
        }
        if (!IsValidHistoryDate(R->LastVisit) || !IsValidHistoryDate(R->FirstVisit)) {
            Complete = false;
            continue;
        }
        if (!IsRecentVisit(R->LastVisit, NowTime))
            continue;
        R->URL = ElementAttribute(E, QStringLiteral("href"));
        bool Ok = false;
        const int32_t Visits = E->TagData()->GetAttribute(QStringLiteral("visitCount")).trimmed().toInt(&Ok);
        R->VisitCount = Ok ? Visits : 1;
        R->Title = ElementText(E);
        Read.push_back(std::move(R));
    }
    AddLoaded(Read);
    FLoadComplete = Complete;
}

void TBrowserHistoryList::ImportFromXMLFile(const QString& FileName)
{
    TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
    ImportFromXMLStream(&File);
}

bool TBrowserHistoryList::Load(const QString& FileName)
{
    return FStore.LoadList(*this, FileName);
}

bool TBrowserHistoryList::Import(const QString& FileName)
{
    Clear();
    return FImportStore.Load(FileName, [this](TStream* S) {
        ImportFromXMLStream(S);
        return FLoadComplete;
    });
}

void TBrowserHistoryList::Save(const QString& FileName)
{
    FStore.Save(FileName, FileBytes());
}
