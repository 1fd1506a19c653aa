#pragma once
// Lists of the utility library: a typed pointer list with a change hook (TListPersistent), owning
// object lists kept sorted by a compare function (TSortedList), lists of records owned by the
// list (TCustomRecordList, TRecordList, TFieldValueList), an integer list with attached objects
// (TIntList), name-to-number tables (TParamNames), protocol header lines (THeaderList) and a
// renumbering table (TRenumber).
//
// Ownership: a list that owns its items takes them only as std::unique_ptr (Add/Insert with a
// raw pointer raise EListError on such a list, and the caller keeps the pointer); the items leave
// through Delete/Remove/Clear (freed, also while SuppressNotify is set) or Extract (handed back
// as std::unique_ptr). Copies (CopyFrom, Assign) never make a second owner.

#include "platform/Classes.h"
#include "platform/QuickSort.h"
#include "platform/WideStrings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

namespace RuvListDetail {
[[noreturn]] void ListIndexError(int Index);
[[noreturn]] void ListError(const QString& Msg);
// Checks the positions handed to MoveItems: each in 0..Count-1 and listed once.
void CheckMoveIndexes(int Count, const std::vector<int32_t>& Indexes);
// The new order of MoveItems as positions of the old list.
std::vector<int> MoveOrder(int Count, int Index, const std::vector<int32_t>& Indexes);
// Writes Data to FileName through a temporary file renamed over the old one.
void SaveFile(const QString& FileName, TMemoryStream& Data);
// Binary search of Count sorted items, CompareAt(I) comparing item I with the key: true when an
// equal item exists. Index is then the leftmost equal item, otherwise the insertion position.
template <class F>
bool SearchLeftmost(int Count, F CompareAt, int& Index)
{
    bool Result = false;
    int Lo = 0, Hi = Count - 1;
    while (Lo <= Hi) {
        const int Mid = (Lo + Hi) >> 1;
        const int C = CompareAt(Mid);
        if (C < 0)
            Lo = Mid + 1;
        else {
            Hi = Mid - 1;
            if (C == 0)
                Result = true;  // keep going left: the leftmost equal item
        }
    }
    Index = Lo;
    return Result;
}
}  // namespace RuvListDetail

class TIntList;

// ---------------------------------------------------------------------------------------------
// TListPersistent: an ordered list of T pointers. Every change passes through Notify (virtual,
// and the OnNotify hook), which does nothing while SuppressNotify is set.
template <class T>
class TListPersistent : public TObject {
public:
    WLX_CLASSNAME(TListPersistent)
    using TPlainCompare = std::function<int(const T* A, const T* B)>;

    TListPersistent() = default;
    TListPersistent(const TListPersistent&) = delete;
    TListPersistent& operator=(const TListPersistent&) = delete;
    ~TListPersistent() override = default;

    bool SuppressNotify = false;
    std::function<void(T* Item, TListNotification Action)> OnNotify;

    int Count() const
    {
        Settle();
        return int(FItems.size());
    }
    bool IsEmpty() const { return Count() == 0; }
    T* Items(int Index) const
    {
        CheckIndex(Index);
        return FItems[size_t(Index)];
    }
    T* operator[](int Index) const { return Items(Index); }
    T* First() const { return Items(0); }
    T* Last() const { return Items(Count() - 1); }
    int IndexOf(const T* Item) const
    {
        Settle();
        for (qsizetype I = 0; I < FItems.size(); ++I)
            if (FItems[I] == Item)
                return int(I);
        return -1;
    }
    const QList<T*>& List() const
    {
        Settle();
        return FItems;
    }
    typename QList<T*>::const_iterator begin() const { return List().begin(); }
    typename QList<T*>::const_iterator end() const { return List().end(); }

    // True when the list frees the items that leave it.
    virtual bool OwnsItems() const { return false; }

    // Raw-pointer changes; refused on a list that owns its items.
    int Add(T* Item)
    {
        CheckNotOwning();
        return InsertRaw(Count(), Item);
    }
    void Insert(int Index, T* Item)
    {
        CheckNotOwning();
        InsertRaw(Index, Item);
    }
    // Owning forms: a list that owns its items takes Item; one that does not raises EListError
    // and Item stays with the caller.
    int Add(std::unique_ptr<T>&& Item) { return InsertOwned(Count(), std::move(Item)); }
    void Insert(int Index, std::unique_ptr<T>&& Item) { InsertOwned(Index, std::move(Item)); }
    // Takes an item out without the deletion notification; an owning list hands its ownership
    // over (a list that does not own answers an empty pointer).
    std::unique_ptr<T> Extract(int Index)
    {
        CheckIndex(Index);
        T* Item = FItems[size_t(Index)];
        FItems.erase(FItems.begin() + Index);
        // Owned by the result before the hook runs, so a hook that raises loses nothing.
        std::unique_ptr<T> Owned(OwnsItems() ? Item : nullptr);
        DoNotify(Item, lnExtracted);
        return Owned;
    }

    void Delete(int Index)
    {
        CheckIndex(Index);
        T* Item = FItems[size_t(Index)];
        FItems.erase(FItems.begin() + Index);
        DoNotify(Item, lnDeleted);
    }
    int Remove(const T* Item)
    {
        const int Index = IndexOf(Item);
        if (Index >= 0)
            Delete(Index);
        return Index;
    }
    void Clear()
    {
        while (!IsEmpty())
            Delete(Count() - 1);
    }
    void Exchange(int Index1, int Index2)
    {
        CheckIndex(Index1);
        CheckIndex(Index2);
        std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
    }
    void Move(int CurIndex, int NewIndex)
    {
        if (CurIndex == NewIndex)
            return;
        CheckIndex(CurIndex);
        CheckIndex(NewIndex);
        T* Item = FItems[size_t(CurIndex)];
        FItems.erase(FItems.begin() + CurIndex);
        FItems.insert(FItems.begin() + NewIndex, Item);
    }

    // Quicksort of the pointers with the middle element as pivot.
    void Sort(const TPlainCompare& Compare)
    {
        if (Compare && Count() > 1)
            QuickSortRange(
                0, Count() - 1,
                [&](int A, int B) { return Compare(FItems[size_t(A)], FItems[size_t(B)]); },
                [this](int A, int B) { std::swap(FItems[size_t(A)], FItems[size_t(B)]); });
    }

    // Makes this list hold the same pointers as Source. Refused on an owning list, which would
    // otherwise become a second owner.
    void CopyFrom(const TListPersistent& Source)
    {
        if (&Source == this)
            return;
        if (OwnsItems())
            RuvListDetail::ListError(QStringLiteral("%1.CopyFrom: an owning list cannot share items").arg(ClassName()));
        Settle();
        FItems = Source.List();
    }
    bool Equals(const TListPersistent& Other) const { return List() == Other.List(); }

    // Moves the items at Indexes (in that order) as one block before the item at Index, or to
    // the end when Index lies outside the list. Every position must be valid and listed once
    // (EListError otherwise). Nothing is freed or notified. True when the order changed.
    bool MoveItems(int Index, const std::vector<int32_t>& Indexes)
    {
        RuvListDetail::CheckMoveIndexes(Count(), Indexes);
        const bool Saved = SuppressNotify;
        SuppressNotify = true;
        const std::vector<int> Order = RuvListDetail::MoveOrder(Count(), Index, Indexes);
        QList<T*> NewItems;
        NewItems.reserve(FItems.size());
        bool Changed = false;
        for (size_t I = 0; I < Order.size(); ++I) {
            NewItems.push_back(FItems[size_t(Order[I])]);
            Changed = Changed || Order[I] != int(I);
        }
        FItems.swap(NewItems);
        SuppressNotify = Saved;
        return Changed;
    }
    bool MoveItems(int Index, const TIntList& Indexes);

protected:
    // A list may hold items outside FItems for a while (the history keeps new addresses aside,
    // so that a run of inserts does not move the array each time). It sets FUnsettled, and
    // SettleItems puts them into FItems; every read or change by position runs it first.
    virtual void SettleItems() {}
    void Settle() const
    {
        if (FUnsettled)
            const_cast<TListPersistent*>(this)->SettleItems();
    }

    // Called for every item added, extracted or deleted, unless SuppressNotify is set.
    virtual void Notify(T* Item, TListNotification Action)
    {
        if (OnNotify)
            OnNotify(Item, Action);
    }
    // While SuppressNotify is set no hook runs, but an owning list still frees what it deletes.
    void DoNotify(T* Item, TListNotification Action)
    {
        if (!SuppressNotify)
            Notify(Item, Action);
        else if (Action == lnDeleted && OwnsItems())
            FreeItem(Item);
    }
    // Frees an item of an owning list.
    void FreeItem(T* Item) { delete Item; }
    // Runs the hooks of a deletion; an owning list then frees the item, also when a hook raises.
    template <class F>
    void FreeAfter(T* Item, F&& Hooks)
    {
        struct Free {
            TListPersistent* List;
            T* P;
            bool Owns;
            ~Free()
            {
                if (Owns)
                    List->FreeItem(P);
            }
        } Guard{this, Item, OwnsItems()};
        Hooks();
    }
    void CheckIndex(int Index) const
    {
        if (Index < 0 || Index >= Count())
            RuvListDetail::ListIndexError(Index);
    }
    void CheckNotOwning() const
    {
        if (OwnsItems())
            RuvListDetail::ListError(QStringLiteral("%1: an owning list takes its items as unique_ptr").arg(ClassName()));
    }
    void CheckOwning() const
    {
        if (!OwnsItems())
            RuvListDetail::ListError(QStringLiteral("%1: this list does not own its items").arg(ClassName()));
    }
    // The list owns Item from the moment it is in the list, so a hook that raises while it is
    // added cannot leave it with two owners.
    int InsertOwned(int Index, std::unique_ptr<T>&& Item)
    {
        CheckOwning();
        if (Index < 0 || Index > Count())
            RuvListDetail::ListIndexError(Index);
        return InsertRaw(Index, Item.release());
    }
    int InsertRaw(int Index, T* Item)
    {
        if (Index < 0 || Index > Count())
            RuvListDetail::ListIndexError(Index);
        FItems.insert(FItems.begin() + Index, Item);
        DoNotify(Item, lnAdded);
        return Index;
    }

    // A QList keeps free room at its front, so an item put first moves none of the others.
    QList<T*> FItems;
    bool FUnsettled = false;
};

// ---------------------------------------------------------------------------------------------
// TObjectList: a list that frees its items when it owns them (the flag is fixed at creation).
template <class T>
class TObjectList : public TListPersistent<T> {
public:
    WLX_CLASSNAME(TObjectList)
    explicit TObjectList(bool OwnsObjects = true) : FOwnsObjects(OwnsObjects) {}
    ~TObjectList() override { this->Clear(); }

    bool OwnsObjects() const { return FOwnsObjects; }
    bool OwnsItems() const override { return FOwnsObjects; }

    using TListPersistent<T>::Extract;
    std::unique_ptr<T> Extract(const T* Item)
    {
        const int Index = this->IndexOf(Item);
        return Index >= 0 ? Extract(Index) : std::unique_ptr<T>();
    }

protected:
    void Notify(T* Item, TListNotification Action) override
    {
        if (Action == lnDeleted)
            this->FreeAfter(Item, [&] { TListPersistent<T>::Notify(Item, Action); });
        else
            TListPersistent<T>::Notify(Item, Action);
    }

private:
    bool FOwnsObjects;
};

// ---------------------------------------------------------------------------------------------
// TSortedList: an object list kept in the order of Compare (unsorted without one).
//
// Add reports separately whether the item went into the list (Inserted) and whether an equal item
// was already there (Duplicate): with AllowDuplicates an equal item is inserted although a
// duplicate existed, so callers decide on Inserted, never on "no duplicate". A refused item added
// as unique_ptr comes back in Refused.
template <class T>
struct TSortedAddResult {
    bool Inserted = false;
    bool Duplicate = false;
    int Index = -1;                // where it went, or the equal item that refused it
    std::unique_ptr<T> Refused;    // the item handed back when it was not inserted
};

template <class T>
class TSortedList : public TObjectList<T> {
public:
    WLX_CLASSNAME(TSortedList)
    using TCompare = std::function<int(const T* A, const T* B)>;

    explicit TSortedList(TCompare Compare = {}, bool OwnsObjects = true)
        : TObjectList<T>(OwnsObjects), FCompare(std::move(Compare)) {}

    bool AllowDuplicates = false;
    const TCompare& Compare() const { return FCompare; }
    bool Descending() const { return FDescending; }
    void SetDescending(bool Value) { SetCompare(FCompare, Value); }
    // Stores both and re-sorts.
    void SetCompare(TCompare Compare, bool Descending = false)
    {
        FCompare = std::move(Compare);
        FDescending = Descending;
        Sort();
    }

    // Without Compare: linear search by identity (Index -1 when absent). With Compare: binary
    // search in the list's order; a match gives the leftmost equal item, a miss the insertion
    // position.
    virtual bool Find(const T* Item, int& Index) const
    {
        if (!FCompare) {
            Index = this->IndexOf(Item);
            return Index >= 0;
        }
        return RuvListDetail::SearchLeftmost(
            this->Count(), [&](int I) { return CompareItems(this->FItems[size_t(I)], Item); }, Index);
    }

    // Non-owning list only (EListError on an owning one).
    TSortedAddResult<T> Add(T* Item)
    {
        this->CheckNotOwning();
        return AddItem(Item);
    }
    // Owning list only (EListError on a list that does not own; Item stays with the caller).
    TSortedAddResult<T> Add(std::unique_ptr<T>&& Item)
    {
        this->CheckOwning();
        TSortedAddResult<T> R;
        try {
            R = AddItem(Item.get());
        } catch (...) {
            // A hook that raised after the item went in: the list holds it now.
            if (this->IndexOf(Item.get()) >= 0)
                Item.release();
            throw;
        }
        if (R.Inserted)
            Item.release();
        else
            R.Refused = std::move(Item);
        return R;
    }

    // Deletes the item that Find locates for Item and answers its index (-1 when none). Among
    // several equal items, Item itself is taken when it is one of them.
    int Remove(const T* Item)
    {
        int Index;
        if (!Find(Item, Index))
            return -1;
        if (FCompare) {
            for (int I = Index; I < this->Count() && CompareItems(this->FItems[size_t(I)], Item) == 0; ++I)
                if (this->FItems[size_t(I)] == Item) {
                    Index = I;
                    break;
                }
        }
        this->Delete(Index);
        return Index;
    }

    // Re-sorts with Compare (reversed when Descending); nothing without Compare.
    void Sort()
    {
        if (!FCompare)
            return;
        TListPersistent<T>::Sort([this](const T* A, const T* B) { return CompareItems(A, B); });
    }

protected:
    // Inserts Item at its place; the step that Add of both forms runs.
    virtual TSortedAddResult<T> AddItem(T* Item)
    {
        TSortedAddResult<T> R;
        if (!FCompare) {
            R.Index = this->InsertRaw(this->Count(), Item);
            R.Inserted = true;
            return R;
        }
        int Index;
        R.Duplicate = Find(Item, Index);
        R.Index = Index;
        if (!R.Duplicate || AllowDuplicates) {
            this->InsertRaw(Index, Item);
            R.Inserted = true;
        }
        return R;
    }
    int CompareItems(const T* A, const T* B) const
    {
        const int C = FCompare(A, B);
        return FDescending ? -C : C;
    }

private:
    TCompare FCompare;
    bool FDescending = false;
};

// ---------------------------------------------------------------------------------------------
// TCustomRecordList: a list of records of type R. OnDeleteRecord runs for every record that
// leaves by deletion; with OwnsRecords the record is then freed. LoadFromStream/SaveToStream are
// the hooks of each concrete list. A subclass that overrides DoDeleteRecord calls Clear in its
// own destructor, so that its override still runs for the records left at destruction.
template <class R>
class TCustomRecordList : public TListPersistent<R> {
public:
    WLX_CLASSNAME(TCustomRecordList)
    explicit TCustomRecordList(bool OwnsRecords = true) : FOwnsRecords(OwnsRecords) {}
    ~TCustomRecordList() override { this->Clear(); }

    std::function<void(R* Rec)> OnDeleteRecord;
    bool OwnsRecords() const { return FOwnsRecords; }
    bool OwnsItems() const override { return FOwnsRecords; }

    virtual void LoadFromStream(TStream* Stream) {}
    virtual void SaveToStream(TStream* Stream) {}
    // Opens the file for reading and loads it (EFOpenError when it cannot be opened).
    void LoadFromFile(const QString& FileName)
    {
        TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
        LoadFromStream(&Stream);
    }
    // Writes the list to a temporary file beside FileName and puts it in the place of the old
    // one, so a failure leaves the old file whole (EFCreateError when it cannot be written).
    void SaveToFile(const QString& FileName)
    {
        TMemoryStream Stream;
        SaveToStream(&Stream);
        RuvListDetail::SaveFile(FileName, Stream);
    }

protected:
    virtual void DoDeleteRecord(R* Rec)
    {
        if (OnDeleteRecord)
            OnDeleteRecord(Rec);
    }
    void Notify(R* Rec, TListNotification Action) override
    {
        if (Action == lnDeleted)
            this->FreeAfter(Rec, [&] {
                DoDeleteRecord(Rec);
                TListPersistent<R>::Notify(Rec, Action);
            });
        else
            TListPersistent<R>::Notify(Rec, Action);
    }

private:
    bool FOwnsRecords;
};

// The concrete record list, without overrides.
template <class R>
class TRecordList : public TCustomRecordList<R> {
public:
    WLX_CLASSNAME(TRecordList)
    using TCustomRecordList<R>::TCustomRecordList;
};

// ---------------------------------------------------------------------------------------------
// Name comparison of field lists and header names: only ASCII letters fold.
int CompareText(const QString& S1, const QString& S2);
bool SameText(const QString& S1, const QString& S2);

struct TFieldValueRec {
    QString Name;
    QString Value;
};

// TFieldValueList: name=value records kept sorted by name (CompareText), owned by the list.
class TFieldValueList : public TRecordList<TFieldValueRec> {
public:
    WLX_CLASSNAME(TFieldValueList)
    TFieldValueList() : TRecordList<TFieldValueRec>(true) {}

    // Binary search: on a match Index is the first matching record, otherwise the insertion
    // position.
    bool Find(const QString& Name, int& Index) const;
    // Inserts Rec at its place; when the name exists, its value goes onto the existing record
    // and Rec is freed. Answers the index of the record that holds the value.
    int Add(std::unique_ptr<TFieldValueRec>&& Rec);
    int Add(const QString& Name, const QString& Value);
    void SetValue(const QString& Name, const QString& Value);
    // 'a=1; b=2;' (empty for an empty list).
    QString GetText() const;
    // Adds the "name=value" items of a text split at ";"; items without "=" are skipped.
    void SetText(const QString& Text);
    // One UTF-16LE line Name=Value CR LF per record, no byte-order mark; nothing when empty.
    void SaveToStream(TStream* Stream) override;
    // Reads UTF-16LE lines up to the end of the stream and adds each at its first "=".
    void LoadFromStream(TStream* Stream) override;
};

// ---------------------------------------------------------------------------------------------
// TIntList: a list of integers, each with an object. With OwnsObjects, deleting an entry frees
// its object; with Sorted, entries are kept in ascending order of value.
class TIntList : public TObject {
public:
    WLX_CLASSNAME(TIntList)
    TIntList() = default;
    TIntList(const TIntList&) = delete;
    TIntList& operator=(const TIntList&) = delete;
    ~TIntList() override;

    int Count() const { return int(FItems.size()); }
    int32_t Items(int Index) const;
    int32_t operator[](int Index) const { return Items(Index); }
    TObject* Objects(int Index) const;
    // Replaces the object of an entry; the old one is not freed.
    void SetObjects(int Index, TObject* Obj);
    std::vector<int32_t> Values() const;

    int Add(int32_t Value) { return AddObject(Value, nullptr); }
    // Appends, or in sorted mode inserts at the Find position. With OwnsObjects the list takes
    // Obj over.
    int AddObject(int32_t Value, TObject* Obj);
    int AddObject(int32_t Value, std::unique_ptr<TObject>&& Obj);
    void Insert(int Index, int32_t Value) { InsertObject(Index, Value, nullptr); }
    void InsertObject(int Index, int32_t Value, TObject* Obj);
    void Delete(int Index);
    void Clear();
    // Deletes the entry holding Value and answers its index; -1 (nothing deleted) when absent.
    int Remove(int32_t Value);
    int IndexOf(int32_t Value) const;
    bool Find(int32_t Value, int& Index) const;
    int32_t First() const;
    int32_t Last() const;
    bool Equals(const TIntList& Other) const;

    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);

    // Copies value and object of every entry of another TIntList and its Sorted flag; any
    // other source is ignored. The copy never owns the objects it shares with Source.
    void Assign(const TObject* Source);

    // The stored property "Values": written when it differs from the ancestor's (or, without
    // an ancestor, when the list is not empty); the values only, as a count and 4-byte
    // little-endian integers. Reading clears the list and adds each value.
    bool ShouldStoreValues(const TObject* Ancestor) const;
    void WriteValues(TStream* Stream) const;
    void ReadValues(TStream* Stream);

private:
    struct Entry {
        int32_t Value;
        TObject* Object;
    };
    void CheckIndex(int Index) const;
    void FreeObject(TObject* Obj);
    void SortEntries();

    std::vector<Entry> FItems;
    bool FOwnsObjects = false;
    bool FSorted = false;
};

template <class T>
bool TListPersistent<T>::MoveItems(int Index, const TIntList& Indexes)
{
    return MoveItems(Index, Indexes.Values());
}

// ---------------------------------------------------------------------------------------------
// TParamNames: categories of name-to-integer tables. Each table is a sorted TWideStringList
// (case-insensitive, duplicates refused with EStringListError) whose objects carry the values.
class TParamNames : public TObject {
public:
    WLX_CLASSNAME(TParamNames)
    TParamNames();
    ~TParamNames() override;
    TParamNames(const TParamNames&) = delete;
    TParamNames& operator=(const TParamNames&) = delete;

    void Add(const QString& Category, const QString& Name, int32_t Value);
    // Looks Name up in the category's table; an unknown category is not created.
    bool Find(const QString& Category, const QString& Name, int32_t& Value) const;
    // The category's table, created (sorted, duplicates refused) when missing.
    virtual TWideStringList* GetCategory(const QString& Category);
    int GetCategoryCount() const { return FCategories.Count(); }
    TWideStringList* GetCategoryByIndex(int Index, QString& Name) const;
    // The value of an entry of a table.
    static int32_t ValueOf(const TWideStringList& Table, int Index);

private:
    TWideStringList FCategories;  // objects: the tables, owned through FTables
    std::vector<std::unique_ptr<TWideStringList>> FTables;
};

// ---------------------------------------------------------------------------------------------
// THeaderList: the header fields of a protocol message in arrival order; continuation lines
// fold into the field before them.
class THeaderList : public TObject {
public:
    WLX_CLASSNAME(THeaderList)
    THeaderList() = default;
    THeaderList(const THeaderList&) = delete;
    THeaderList& operator=(const THeaderList&) = delete;

    void Add(const QString& Line) { Insert(Count(), Line); }
    void Insert(int Index, const QString& Line);
    int Count() const { return FRecords.Count(); }
    const TFieldValueRec& Items(int Index) const { return *FRecords.Items(Index); }
    QString GetLine(int Index) const;
    QString GetText() const;
    QString GetValue(const QString& Name) const;
    void Clear() { FRecords.Clear(); }

    // From a TWideStringList (every line through Add), another THeaderList (copies) or nil
    // (clears); any other class raises Exception and leaves the list unchanged.
    void Assign(const TObject* Source);
    void Assign(const QStringList& Lines);
    // The destination is cleared and receives the GetLine texts.
    void AssignTo(TWideStringList& Dest) const;

private:
    TRecordList<TFieldValueRec> FRecords{true};
};

// ---------------------------------------------------------------------------------------------
// TRenumber: hands out consecutive numbers from Start to keys in the order first seen.
class TRenumber : public TObject {
public:
    WLX_CLASSNAME(TRenumber)
    explicit TRenumber(int32_t Start = 0) : FNext(Start) {}
    int32_t GetNumber(int32_t Key);
    int32_t Next() const { return FNext; }

private:
    std::map<int32_t, int32_t> FKnown;
    int32_t FNext;
};
