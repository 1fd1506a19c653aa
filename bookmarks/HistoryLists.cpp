// The history list: History.dat and the XML import (its order and visits: HistoryListsVisits.cpp).

#include "bookmarks/HistoryLists.h"

#include "Common/XMLTrees.h"
#include "RUV/RuvClasses.h"
#include "RUV/RuvDateTime.h"
#include "platform/FileContents.h"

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

}  // namespace

TBrowserHistoryList::~TBrowserHistoryList()
{
    // Records still in blocks leave through the list, as every other one does.
    Clear();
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

namespace {

// Where PutFileBytes puts the bytes as it makes them: Put takes the next ones, and Going turns
// false once the rest need not be made.

// Into one array of the exact size: a history of many records is written as fast as its bytes
// can be copied, with no stream between the records and the file.
class TFillBytes {
public:
    explicit TFillBytes(char* Out) : FOut(Out) {}
    void Put(const void* Data, size_t Count)
    {
        std::memcpy(FOut, Data, Count);
        FOut += Count;
    }
    static constexpr bool Going() { return true; }

private:
    char* FOut;
};

// Into a comparison with the file, in parts small enough to stay in the cache.
class TCompareBytes {
public:
    explicit TCompareBytes(TFileComparison& With) : FWith(With), FPart(PartSize, Qt::Uninitialized) {}
    void Put(const void* Data, size_t Count)
    {
        if (Count > size_t(PartSize) - FUsed) {
            Flush();
            if (Count > size_t(PartSize)) {
                FWith.Compare(QByteArrayView(static_cast<const char*>(Data), qsizetype(Count)));
                return;
            }
        }
        std::memcpy(FPart.data() + FUsed, Data, Count);
        FUsed += Count;
    }
    bool Going() const { return FWith.Same(); }
    void Flush()
    {
        FWith.Compare(QByteArrayView(FPart.constData(), qsizetype(FUsed)));
        FUsed = 0;
    }

private:
    static constexpr qsizetype PartSize = qsizetype(64) << 10;
    TFileComparison& FWith;
    QByteArray FPart;
    size_t FUsed = 0;
};

}  // namespace

qsizetype TBrowserHistoryList::FileSize() const
{
    qsizetype Size = qsizetype(sizeof(HistoryMagic)) + 4;
    for (const TBrowserHistoryRec* R : List())
        Size += qsizetype(MinHistoryRecordSize) + 2 * (R->Title.size() + R->URL.size());
    return Size;
}

template <class TOut>
void TBrowserHistoryList::PutFileBytes(TOut& Out) const
{
    const QList<TBrowserHistoryRec*>& Records = List();
    const auto PutInteger = [&Out](int32_t Value) {
        char Bytes[4];
        qToLittleEndian<int32_t>(Value, Bytes);
        Out.Put(Bytes, 4);
    };
    const auto PutDouble = [&Out](double Value) {
        uint64_t Bits;
        std::memcpy(&Bits, &Value, 8);
        char Bytes[8];
        qToLittleEndian<uint64_t>(Bits, Bytes);
        Out.Put(Bytes, 8);
    };
    // A wide string as the stream routines write it: the count of units, then the units.
    const auto PutWideString = [&](const QString& S) {
        PutInteger(int32_t(S.size()));
        Out.Put(S.constData(), size_t(S.size()) * 2);
    };
    Out.Put(HistoryMagic, sizeof(HistoryMagic));
    PutInteger(int32_t(Records.size()));
    for (const TBrowserHistoryRec* R : Records) {
        if (!Out.Going())
            return;
        PutWideString(R->Title);
        PutWideString(R->URL);
        PutDouble(R->FirstVisit);
        PutDouble(R->LastVisit);
        PutInteger(R->VisitCount);
    }
}

QByteArray TBrowserHistoryList::FileBytes() const
{
    QByteArray Bytes(FileSize(), Qt::Uninitialized);
    TFillBytes Out(Bytes.data());
    PutFileBytes(Out);
    return Bytes;
}

bool TBrowserHistoryList::FileHoldsList(const QString& FileName) const
{
    // The size of the bytes is not counted first: that would be a pass over every record of its
    // own, and a list that gained or lost records differs at its count, which comes first.
    TFileComparison Comparison(FileName);
    TCompareBytes Out(Comparison);
    PutFileBytes(Out);
    Out.Flush();
    return Comparison.Holds();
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
    // A history that did not change is compared with its file as its bytes are made, in parts:
    // the image of the whole file is made only to be written.
    FStore.Save(FileName, [this](const QString& Name) { return FileHoldsList(Name); }, [this] { return FileBytes(); });
}
