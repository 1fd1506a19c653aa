/*
 * Holds the non-template code of several small lists: name and value records, integers with
 * attached objects, named constants grouped by category, message headers, and a table that hands
 * out new numbers for keys. The sorted ones share one pattern: Find reports either the match or
 * the place where a new entry belongs, and adding uses that place, so the order must hold before
 * each search. TFieldValueList and THeaderList both store TFieldValueRec records, but the first
 * keeps them by name and the second in the order given. Bad indexes are reported through the
 * helpers in RuvListDetail, which raise EListError.
 */
#include "RUV/RuvList.h"
#include "platform/DamagedFiles.h"
#include "RUV/RuvMath.h"
#include "RUV/RuvStrings.h"

#include "platform/WholeFileWriter.h"
#include <QtEndian>
#include <algorithm>

namespace RuvListDetail {

// Does not return, and callers count on that: CheckMoveIndexes uses the index right after its
// range test.
void ListIndexError(int Index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

void ListError(const QString& Msg)
{
    throw EListError(Msg);
}

// Establishes what MoveOrder needs. That function uses the positions as subscripts without testing
// them, and a position listed twice would make its result longer than the list.
void CheckMoveIndexes(int Count, const std::vector<int32_t>& Indexes)
{
    std::vector<bool> Seen(size_t(std::max(Count, 0)), false);
    for (int32_t I : Indexes) {
        if (I < 0 || I >= Count)
            ListIndexError(I);
        if (Seen[size_t(I)])
            ListError(QStringLiteral("MoveItems: position %1 is listed twice").arg(I));
        Seen[size_t(I)] = true;
    }
}

// Returns, for each new place, the old position of the item that goes there. Index refers to the
// old order: with Count 5, Index 2 and Indexes {4, 0} the result is 1, 4, 0, 2, 3, where the moved
// items keep the order in which they were listed.
std::vector<int> MoveOrder(int Count, int Index, const std::vector<int32_t>& Indexes)
{
    std::vector<bool> Taken(size_t(Count), false);
    for (int32_t I : Indexes)
        Taken[size_t(I)] = true;
    std::vector<int> Order;
    Order.reserve(size_t(Count));
    // An Index outside the list means the end; the last loop then has nothing to do.
    const bool ToEnd = Index < 0 || Index >= Count;
    const int Split = ToEnd ? Count : Index;
    for (int I = 0; I < Split; ++I)
        if (!Taken[size_t(I)])
            Order.push_back(I);
    for (int32_t I : Indexes)
        Order.push_back(I);
    for (int I = Split; I < Count; ++I)
        if (!Taken[size_t(I)])
            Order.push_back(I);
    return Order;
}

void SaveFile(const QString& FileName, TMemoryStream& Data)
{
    SaveStateFile(FileName, Data.Bytes());
}

}  // namespace RuvListDetail

namespace {

// Folds a to z alone and independently of the locale, so a sorted list has the same order on every
// machine.
inline char16_t AsciiUpper(char16_t C)
{
    return (C >= u'a' && C <= u'z') ? char16_t(C - 32) : C;
}

}  // namespace

// Compares UTF-16 units after folding ASCII letters, so "é" and "É" differ, and "_" sorts after
// both "Z" and "z". When one text is the beginning of the other, the shorter comes first.
int CompareText(const QString& S1, const QString& S2)
{
    const qsizetype N = std::min(S1.size(), S2.size());
    for (qsizetype I = 0; I < N; ++I) {
        const char16_t A = AsciiUpper(S1[I].unicode());
        const char16_t B = AsciiUpper(S2[I].unicode());
        if (A != B)
            return A < B ? -1 : 1;
    }
    return S1.size() < S2.size() ? -1 : (S1.size() > S2.size() ? 1 : 0);
}

bool SameText(const QString& S1, const QString& S2)
{
    return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

// ---------------------------------------------------------------------------------------------
// TFieldValueList

bool TFieldValueList::Find(const QString& Name, int& Index) const
{
    // Must use the same comparison that ordered the records. When the name is missing, Index is
    // the place to insert it, which Add depends on.
    return RuvListDetail::SearchLeftmost(
        Count(), [&](int I) { return CompareText(FItems[size_t(I)]->Name, Name); }, Index);
}

int TFieldValueList::Add(std::unique_ptr<TFieldValueRec>&& Rec)
{
    int Index;
    if (Find(Rec->Name, Index)) {
        // Names are unique without regard to ASCII case. A repeated name replaces the value but
        // keeps the first spelling: adding "KEY" after "Key" leaves "Key". The passed record is
        // used up on this path too.
        FItems[size_t(Index)]->Value = Rec->Value;
        Rec.reset();
        return Index;
    }
    TRecordList<TFieldValueRec>::Insert(Index, std::move(Rec));
    return Index;
}

int TFieldValueList::Add(const QString& Name, const QString& Value)
{
    return Add(std::make_unique<TFieldValueRec>(TFieldValueRec{Name, Value}));
}

void TFieldValueList::SetValue(const QString& Name, const QString& Value)
{
    Add(Name, Value);
}

QString TFieldValueList::GetText() const
{
    QString S;
    for (const TFieldValueRec* R : FItems)
        S += R->Name + u'=' + R->Value + u"; ";
    // Drops just the last blank, so two records give "A=1; B=2;" with the closing semicolon kept.
    // An empty list gives an empty text.
    S.chop(1);
    return S;
}

// Adds to the present entries without clearing them, so a name already in the list gets the new
// value. An empty text also returns at the first test, and a piece that does not split into name
// and value is dropped.
void TFieldValueList::SetText(const QString& Text)
{
    // A stored text of nothing but ";" is an empty list (the tokenizer refuses it).
    if (std::all_of(Text.begin(), Text.end(), [](QChar C) { return C == u';'; }))
        return;
    TWideStringList Items;
    SplitString(Text, TSysCharSet(";"), Items);
    for (int I = 0; I < Items.Count(); ++I) {
        QString Name, Value;
        if (SplitNameValue(Items.Strings(I), Name, Value))
            Add(Name, Value);
    }
}

void TFieldValueList::SaveToStream(TStream* Stream)
{
    if (IsEmpty())
        return;
    // Lines are gathered into a buffer and written in pieces of about 4 KB.
    QByteArray Buffer;
    // The buffer size is tested after whole lines, so a piece can be longer than 4096 bytes; the
    // call after the loop writes the rest.
    auto Flush = [&] {
        if (!Buffer.isEmpty())
            Stream->WriteBuffer(Buffer.constData(), int32_t(Buffer.size()));
        Buffer.clear();
    };
    for (const TFieldValueRec* R : FItems) {
        const QString Line = R->Name + u'=' + R->Value + CRLF;
        for (QChar C : Line) {
            const char16_t U = C.unicode();
            // Low byte first, fixed by hand so that the stream is UTF-16 little-endian on any
            // machine. LoadFromStream joins the bytes in the same order.
            Buffer.append(char(U & 0xFF));
            Buffer.append(char(U >> 8));
        }
        if (Buffer.size() >= 4096)
            Flush();
    }
    Flush();
}

// Reads from the current position to the end of the stream and merges the lines into the list; for
// a repeated name the later line wins.
void TFieldValueList::LoadFromStream(TStream* Stream)
{
    QByteArray Bytes;
    char Chunk[4096];
    for (;;) {
        const int32_t N = Stream->Read(Chunk, sizeof Chunk);
        if (N <= 0)
            break;
        Bytes.append(Chunk, N);
    }
    // An odd byte at the end is ignored by the halving.
    QString Text(qsizetype(Bytes.size() / 2), Qt::Uninitialized);
    for (qsizetype I = 0; I < Text.size(); ++I)
        Text[I] = QChar(char16_t(uint8_t(Bytes[2 * I]) | (uint8_t(Bytes[2 * I + 1]) << 8)));
    // CR LF, LF CR, a lone CR and a lone LF each end a line, as in the text stream; the empty
    // lines that splitting at both leaves between a pair are skipped with every empty line.
    for (qsizetype Start = 0, End = 0; Start < Text.size(); Start = End + 1) {
        End = Start;
        while (End < Text.size() && Text[End] != u'\r' && Text[End] != u'\n')
            ++End;
        if (End == Start)
            continue;
        const QString Line = Text.mid(Start, End - Start);
        QString Name, Value;
        // Unlike SetText, a line that does not split is kept, with its trimmed text as the name.
        if (!SplitNameValue(Line, Name, Value))
            Name = TrimBlanks(Line);
        Add(Name, Value);
    }
}

// ---------------------------------------------------------------------------------------------
// TIntList

TIntList::~TIntList()
{
    // Entries hold plain pointers, so the objects of an owning list have to be freed explicitly.
    Clear();
}

void TIntList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        RuvListDetail::ListIndexError(Index);
}

void TIntList::FreeObject(TObject* Obj)
{
    if (FOwnsObjects)
        delete Obj;
}

int32_t TIntList::Items(int Index) const
{
    CheckIndex(Index);
    return FItems[size_t(Index)].Value;
}

TObject* TIntList::Objects(int Index) const
{
    CheckIndex(Index);
    return FItems[size_t(Index)].Object;
}

void TIntList::SetObjects(int Index, TObject* Obj)
{
    CheckIndex(Index);
    FItems[size_t(Index)].Object = Obj;
}

std::vector<int32_t> TIntList::Values() const
{
    std::vector<int32_t> V;
    V.reserve(FItems.size());
    for (const Entry& E : FItems)
        V.push_back(E.Value);
    return V;
}

int TIntList::AddObject(int32_t Value, TObject* Obj)
{
    int Index = Count();
    // The result of Find is ignored on purpose: present or not, the value goes in at Index, so
    // duplicates are kept and the order still holds.
    if (FSorted)
        Find(Value, Index);
    FItems.insert(FItems.begin() + Index, Entry{Value, Obj});
    return Index;
}

int TIntList::AddObject(int32_t Value, std::unique_ptr<TObject>&& Obj)
{
    // A list that does not own its objects would never free this one, so it is refused while the
    // caller still holds it.
    if (!FOwnsObjects)
        RuvListDetail::ListError(QStringLiteral("TIntList: this list does not own its objects"));
    const int Index = AddObject(Value, Obj.get());
    // Ownership is given up after the insertion; if that raises, the caller's pointer still frees
    // the object.
    Obj.release();
    return Index;
}

void TIntList::InsertObject(int Index, int32_t Value, TObject* Obj)
{
    // A sorted list decides the place itself, and Index is not even checked.
    if (FSorted) {
        AddObject(Value, Obj);
        return;
    }
    if (Index < 0 || Index > Count())
        RuvListDetail::ListIndexError(Index);
    FItems.insert(FItems.begin() + Index, Entry{Value, Obj});
}

void TIntList::Delete(int Index)
{
    CheckIndex(Index);
    TObject* Obj = FItems[size_t(Index)].Object;
    // The entry goes before its object is freed, so a destructor that looks at the list does not
    // meet a dangling pointer.
    FItems.erase(FItems.begin() + Index);
    FreeObject(Obj);
}

void TIntList::Clear()
{
    // Deleting from the back avoids shifting the remaining entries each time.
    while (!FItems.empty())
        Delete(Count() - 1);
}

// Takes out one entry, even when the value occurs more than once, and returns the index it had, or
// -1 when there was none.
int TIntList::Remove(int32_t Value)
{
    int Index;
    if (FSorted) {
        if (!Find(Value, Index))
            return -1;
    } else {
        Index = IndexOf(Value);
        if (Index < 0)
            return -1;
    }
    Delete(Index);
    return Index;
}

// A linear scan that needs no order, so it works on unsorted lists, where Find does not.
int TIntList::IndexOf(int32_t Value) const
{
    for (size_t I = 0; I < FItems.size(); ++I)
        if (FItems[I].Value == Value)
            return int(I);
    return -1;
}

bool TIntList::Find(int32_t Value, int& Index) const
{
    return RuvListDetail::SearchLeftmost(
        Count(), [&](int I) { return CompareInt(FItems[size_t(I)].Value, Value); }, Index);
}

int32_t TIntList::First() const
{
    return Items(0);
}

int32_t TIntList::Last() const
{
    // On an empty list this asks for index -1 and raises the index error; First does so with index
    // 0.
    return Items(Count() - 1);
}

bool TIntList::Equals(const TIntList& Other) const
{
    if (Count() != Other.Count())
        return false;
    // Values are compared place by place, so 1, 2 and 2, 1 are different. Attached objects and the
    // sorted flag do not count.
    for (size_t I = 0; I < FItems.size(); ++I)
        if (FItems[I].Value != Other.FItems[I].Value)
            return false;
    return true;
}

void TIntList::SortEntries()
{
    // Stable, so entries with equal values keep their relative order, and each object moves along
    // with its value.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const Entry& A, const Entry& B) { return A.Value < B.Value; });
}

void TIntList::SetSorted(bool Value)
{
    // Sorting happens when the flag goes from off to on; turning it off leaves the entries where
    // they are.
    if (Value && !FSorted)
        SortEntries();
    FSorted = Value;
}

void TIntList::Assign(const TObject* Source)
{
    const TIntList* Src = dynamic_cast<const TIntList*>(Source);
    // A source of another type, null or the list itself is ignored without an error. The self test
    // matters because Clear would empty the source.
    if (!Src || Src == this)
        return;
    // Must come before the ownership flag is cleared, or the objects this list owned until now
    // would not be freed.
    Clear();
    // The entries share Source's objects, so this list must not free them.
    FOwnsObjects = false;
    FItems = Src->FItems;
    // The entries were copied in the source's order, so its flag holds for them without sorting
    // again.
    FSorted = Src->FSorted;
}

bool TIntList::ShouldStoreValues(const TObject* Ancestor) const
{
    if (!Ancestor)
        return Count() > 0;
    const TIntList* A = dynamic_cast<const TIntList*>(Ancestor);
    // An ancestor that is not a TIntList counts as different, so the values are stored.
    return !A || !Equals(*A);
}

// Writes the count and then the values, each as 4 bytes with the low byte first. The values 1 and
// 258 give 02 00 00 00, 01 00 00 00, 02 01 00 00. Attached objects are not written.
void TIntList::WriteValues(TStream* Stream) const
{
    const int32_t N = qToLittleEndian(int32_t(Count()));
    Stream->WriteBuffer(&N, 4);
    for (const Entry& E : FItems) {
        const int32_t V = qToLittleEndian(E.Value);
        Stream->WriteBuffer(&V, 4);
    }
}

void TIntList::ReadValues(TStream* Stream)
{
    int32_t N;
    Stream->ReadBuffer(&N, 4);
    N = qFromLittleEndian(N);
    // Tested before Clear, so a negative count leaves the list as it was.
    if (N < 0)
        throw EReadError(QStringLiteral("TIntList.ReadValues: bad count %1").arg(N));
    Clear();
    for (int32_t I = 0; I < N; ++I) {
        int32_t V;
        Stream->ReadBuffer(&V, 4);
        Add(qFromLittleEndian(V));
    }
}

// ---------------------------------------------------------------------------------------------
// TParamNames

TParamNames::TParamNames()
{
    // Find searches by sorted order, for the categories here as for the names inside each table.
    FCategories.SetSorted(true);
    FCategories.Duplicates = dupError;
}

TParamNames::~TParamNames() = default;

// Returns the table of the category and creates it on first use, so even asking for an unknown
// category adds it.
TWideStringList* TParamNames::GetCategory(const QString& Category)
{
    int Index;
    if (FCategories.Find(Category, Index))
        return static_cast<TWideStringList*>(FCategories.Objects(Index));
    auto Table = std::make_unique<TWideStringList>();
    Table->SetSorted(true);
    Table->Duplicates = dupError;
    TWideStringList* Result = Table.get();
    // FTables owns the table, while FCategories carries a plain pointer to it. That pointer stays
    // good when FTables grows, because the owning pointers move and the tables do not.
    FTables.push_back(std::move(Table));
    FCategories.AddObject(Category, Result);
    return Result;
}

void TParamNames::Add(const QString& Category, const QString& Name, int32_t Value)
{
    // The number itself is stored in the object pointer, which must not be dereferenced or freed.
    // ValueOf turns it back.
    GetCategory(Category)->AddObject(Name, reinterpret_cast<void*>(intptr_t(Value)));
}

bool TParamNames::Find(const QString& Category, const QString& Name, int32_t& Value) const
{
    int Index;
    // Looks the category up directly instead of through GetCategory, so a failed search creates
    // nothing. Value is left alone when the result is false.
    if (!FCategories.Find(Category, Index))
        return false;
    const auto* Table = static_cast<const TWideStringList*>(FCategories.Objects(Index));
    if (!Table->Find(Name, Index))
        return false;
    Value = ValueOf(*Table, Index);
    return true;
}

TWideStringList* TParamNames::GetCategoryByIndex(int Index, QString& Name) const
{
    Name = FCategories.Strings(Index);
    return static_cast<TWideStringList*>(FCategories.Objects(Index));
}

int32_t TParamNames::ValueOf(const TWideStringList& Table, int Index)
{
    // Going through intptr_t keeps the sign: -1 widens to a pointer-sized -1 and narrows back to
    // -1.
    return int32_t(reinterpret_cast<intptr_t>(Table.Objects(Index)));
}

// ---------------------------------------------------------------------------------------------
// THeaderList

void THeaderList::Insert(int Index, const QString& Line)
{
    if (Line.isEmpty())
        return;
    if (Index < 0 || Index > Count())
        RuvListDetail::ListIndexError(Index);
    const QChar C = Line[0];
    // A leading blank or tab marks the continuation of a folded field. Inserting " b" after
    // "Subject: a" adds no record but extends that value by a line break and " b". With no field
    // before it, the line is tried as a field of its own.
    if ((C == u' ' || C == u'\t') && Count() > 0 && Index > 0) {
        FRecords.Items(Index - 1)->Value += CRLF + Line;
        return;
    }
    auto Rec = std::make_unique<TFieldValueRec>();
    // A line without a usable name and colon is dropped silently, so Count may not grow with each
    // inserted line.
    if (!SplitNameValue(Line, Rec->Name, Rec->Value, {}, TSysCharSet(":")))
        return;  // not a header field
    FRecords.Insert(Index, std::move(Rec));
}

QString THeaderList::GetLine(int Index) const
{
    const TFieldValueRec* R = FRecords.Items(Index);
    return R->Name + u": " + R->Value;
}

QString THeaderList::GetText() const
{
    QString S;
    // A folded value contains its own line breaks, so one record can produce several lines here.
    for (int I = 0; I < Count(); ++I)
        S += GetLine(I) + CRLF;
    return S;
}

QString THeaderList::GetValue(const QString& Name) const
{
    // Names may repeat and are not sorted, hence the scan; the first match wins, and a missing
    // name gives a null string.
    for (const TFieldValueRec* R : FRecords)
        if (SameText(R->Name, Name))
            return R->Value;
    return QString();
}

void THeaderList::Assign(const TObject* Source)
{
    // Without this test Clear would destroy the source before it is copied.
    if (Source == this)
        return;
    if (!Source) {
        Clear();
        return;
    }
    if (const auto* Lines = dynamic_cast<const TWideStringList*>(Source)) {
        Clear();
        for (int I = 0; I < Lines->Count(); ++I)
            Add(Lines->Strings(I));
        return;
    }
    if (const auto* Other = dynamic_cast<const THeaderList*>(Source)) {
        Clear();
        // Each record is copied, so the two lists can change and be destroyed independently.
        for (const TFieldValueRec* R : Other->FRecords)
            FRecords.Add(std::make_unique<TFieldValueRec>(*R));
        return;
    }
    // An unsupported source raises before anything is cleared.
    throw Exception(ClassName() + QStringLiteral(".Assign: ") + Source->ClassName() +
                    QStringLiteral("は Assign できません"));
}

void THeaderList::Assign(const QStringList& Lines)
{
    Clear();
    for (const QString& L : Lines)
        Add(L);
}

void THeaderList::AssignTo(TWideStringList& Dest) const
{
    Dest.BeginUpdate();
    Dest.Clear();
    for (int I = 0; I < Count(); ++I)
        Dest.Add(GetLine(I));
    Dest.EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// TRenumber

int32_t TRenumber::GetNumber(int32_t Key)
{
    // The same key gets the same number again, and new keys are numbered consecutively from FNext
    // in order of first appearance: keys 70, 12, 70 starting at 1 would give 1, 2, 1.
    auto It = FKnown.find(Key);
    if (It != FKnown.end())
        return It->second;
    const int32_t N = FNext++;
    FKnown.emplace(Key, N);
    return N;
}
