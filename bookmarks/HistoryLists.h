#pragma once
// The browser's memory of pages: the history of visited addresses (one record per address, kept
// in address order, stored in History.dat and importable from an XML history file) and the list
// of recently closed pages (most recent first, stored in Recentry.xml).
//
// History.dat, little-endian: the magic "BHLW" 02 "001", an Int32 record count, then per record
// the wide strings Title and URL, the Doubles FirstVisit and LastVisit (days since 1899-12-30)
// and the Int32 VisitCount. A load keeps only records visited less than 15 days ago and, of
// records whose addresses differ in letter case only, the first. A record that cannot be read
// whole ends the load with what came before it; a record with an impossible date is skipped;
// the record count is checked against the bytes left. Either makes the load incomplete, and
// Save then keeps the old file as History.dat.bak (see bookmarks/StoreFiles.h).
//
// Recentry.xml: UTF-16LE behind FF FE, lines ended by CR LF: the XML declaration, "<document>",
// one line per record "  <item href="URL" lastVisit="ISO time">Title</item>" with URL and
// Title entity-encoded, and "</document>".
//
// Addresses read from the XML files are decoded before they are looked up and stored, so the
// order of the history and the uniqueness of both lists hold whatever the file spelled.

#include "RUV/RuvList.h"
#include "bookmarks/StoreFiles.h"
#include "platform/SysUtils.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------------------------
// History

struct TBrowserHistoryRec {
    QString Title;
    QString URL;
    TDateTime FirstVisit = 0;
    TDateTime LastVisit = 0;
    int32_t VisitCount = 0;
};

// The order of the history: addresses compared with their letter case folded. Fixed, so the
// order of a file does not depend on the machine that wrote it.
int CompareHistoryURL(const QString& URL1, const QString& URL2);

// Records older than this many days leave the history when it is loaded.
constexpr int HistoryKeepDays = 15;

class TBrowserHistoryList : public TCustomRecordList<TBrowserHistoryRec> {
public:
    WLX_CLASSNAME(TBrowserHistoryList)
    using TRecordEvent = std::function<void(TBrowserHistoryList* List, TBrowserHistoryRec* Rec)>;

    explicit TBrowserHistoryList(bool OwnsRecords = true) : TCustomRecordList(OwnsRecords) {}
    ~TBrowserHistoryList() override;

    // After a known address was visited again / a new address was inserted.
    TRecordEvent OnUpdate;
    TRecordEvent OnAdd;

    // Binary search by URL: true with the record's index, else false with the insertion index.
    bool Find(const QString& URL, int& Index) const;
    // Takes Record (Title and URL set). A known address gets the new title, one more visit and
    // the current time as its last visit, and Record is freed; a new one is inserted with one
    // visit, first and last visit now. Answers the index of the address.
    //
    // A run of new addresses would move the records after each one; instead the first of them
    // cuts the list into short ordered blocks, each insert moves only the rest of its block, and
    // the blocks are joined again when the list is next read or changed by position.
    int AddVisit(std::unique_ptr<TBrowserHistoryRec> Record);
    TBrowserHistoryRec* GetItem(int Index) const { return Items(Index); }

    // History.dat. A stream with another magic leaves the list empty, silently.
    void LoadFromStream(TStream* Stream) override;
    // Every record in list order, whatever its age.
    void SaveToStream(TStream* Stream) override;
    // An XML history: the children of the top-level element "document", one record each with
    // the attributes href, lastVisit, firstVisit and visitCount and the title as text. Records
    // 15 days old or older, records with dates that cannot be read and repeated addresses are
    // left out; markup that breaks off keeps the records before the break.
    void ImportFromXMLStream(TStream* Stream);
    void ImportFromXMLFile(const QString& FileName);
    // Whether the last LoadFromStream or ImportFromXMLStream read everything it was given.
    bool LoadComplete() const { return FLoadComplete; }

    // History.dat in the data folder (see bookmarks/StoreFiles.h).
    bool Load(const QString& FileName);
    // History.xml: true when the file was there and read completely.
    bool Import(const QString& FileName);
    void Save(const QString& FileName);
    const TStoreFile& StoreFile() const { return FStore; }

protected:
    // Joins the blocks into the list.
    void SettleItems() override;

private:
    // While the list is cut into blocks, each address sits in its block with a key: the 16
    // units of it from the block's Prefix on, one byte each (0 past its end, an ASCII unit
    // folded to lower case plus 1, 0xFF from the first unit beyond ASCII on), read as one
    // big-endian number in High and Low. Every address of a block has the same first Prefix
    // units with their case folded, so two keys of one block that differ where both hold ASCII
    // or one has ended order their addresses as CompareHistoryURL does; a search in the block
    // compares the keys, side by side in memory, and reads an address itself only where the
    // keys cannot decide.
    struct TKey {
        uint64_t High = 0;
        uint64_t Low = 0;
    };
    struct TEntry {
        TKey Key;
        TBrowserHistoryRec* Rec = nullptr;
    };
    struct TBlock {
        std::vector<TEntry> Entries;
        // The units that the first and the last address of the block share as they stand (so
        // every address between shares them with the case folded). Valid, and the keys made
        // from it, only while Keyed.
        int Prefix = 0;
        bool Keyed = false;
    };
    struct TPlace {
        size_t Block = 0;
        int Offset = 0;  // in the block
        int Index = 0;   // in the whole list
        bool Found = false;
        TKey Key;        // of the address sought, from the block's Prefix (when it shares it)
        bool Keyed = false;
    };
    // History.dat of the list as it stands (see above): the size of its bytes, and its bytes
    // made one after the other into Out (TOut::Put).
    qsizetype FileSize() const;
    template <class TOut>
    void PutFileBytes(TOut& Out) const;
    QByteArray FileBytes() const;
    // Whether FileName holds those bytes, compared with the file as they are made.
    bool FileHoldsList(const QString& FileName) const;
    // Find on the blocks: the place of the leftmost record of URL, else where it goes.
    TPlace FindInBlocks(const QString& URL);
    // The key of URL from its unit From on, and the order of two keys of one block: -1, 0 or 1
    // as CompareHistoryURL of their addresses would answer, KeysUndecided where it must read them.
    static TKey KeyOf(const QString& URL, int From);
    static int CompareKeys(const TKey& A, const TKey& B);
    static constexpr int KeysUndecided = 2;
    // Makes the Prefix and the keys of Block anew.
    static void KeyBlock(TBlock& Block);
    // Puts Rec into its place P in the blocks, keeping the prefix and the keys of its block
    // true.
    void InsertInBlock(const TPlace& P, TBrowserHistoryRec* Rec);
    // Cuts the block at Index, grown too long, into two halves.
    void SplitBlock(size_t Index);
    void CutIntoBlocks();
    // Puts Records (in file order) into the emptied list: sorted, the first of each address.
    void AddLoaded(std::vector<std::unique_ptr<TBrowserHistoryRec>>& Records);

    // The number of records before Block: a sum over the Fenwick tree of the block sizes.
    int RecordsBefore(size_t Block) const;
    // Makes FBlockSizes anew from FBlocks (after a block was cut in two).
    void CountBlocks();

    // While FUnsettled: every record, in address order, in blocks of at most HistoryBlockSize
    // (none empty unless it is the only one); FItems is empty then.
    std::vector<TBlock> FBlocks;
    // The sizes of FBlocks as a Fenwick tree (element I covers the blocks I - (I & -I) to I - 1,
    // counted from 1), so an insert finds its index in the whole list in a few steps instead of
    // adding up the sizes of every block before it.
    std::vector<int> FBlockSizes;

    bool FLoadComplete = true;
    TStoreFile FStore;
    TStoreFile FImportStore;
};

// ---------------------------------------------------------------------------------------------
// Recently closed pages

struct TBrowserRecentryRec {
    QString Title;
    QString URL;
    TDateTime LastVisit = 0;
    // The closed page's travel log; absent when it was empty. Never written to a file.
    std::unique_ptr<TMemoryStream> Data;
};

class TBrowserRecentryList : public TCustomRecordList<TBrowserRecentryRec> {
public:
    WLX_CLASSNAME(TBrowserRecentryList)
    explicit TBrowserRecentryList(bool OwnsRecords = true) : TCustomRecordList(OwnsRecords) {}

    // Set by whoever changes the list; the recently-closed menu rebuilds when it is set.
    bool Changed = false;

    // The most records kept; a negative value counts as 0.
    int32_t MaxCount() const { return FMaxCount; }
    void SetMaxCount(int32_t Value) { FMaxCount = Value < 0 ? 0 : Value; }

    // Takes Record. A new address goes first (the last record leaves when the list has grown
    // beyond MaxCount) and -1 is answered; a known one moves to the first place with Record's
    // title and travel log and the current time, Record is freed, and its former index is
    // answered.
    int AddRecord(std::unique_ptr<TBrowserRecentryRec> Record);
    // Exact (case-sensitive) search; -1 when absent.
    int IndexOfURL(const QString& URL) const;
    // The first record, taken out of the list and handed over; absent for an empty list.
    std::unique_ptr<TBrowserRecentryRec> ExtractFirst();
    TBrowserRecentryRec* GetItem(int Index) const { return Items(Index); }

    // Recentry.xml: the first MaxCount items of the top-level element "document"; items whose
    // date cannot be read and repeated addresses are left out, markup that breaks off keeps the
    // items before the break.
    void LoadFromStream(TStream* Stream) override;
    // At most MaxCount records from the first.
    void SaveToStream(TStream* Stream) override;
    bool LoadComplete() const { return FLoadComplete; }

    bool Load(const QString& FileName);
    void Save(const QString& FileName);
    const TStoreFile& StoreFile() const { return FStore; }

private:
    int32_t FMaxCount = 50;
    bool FLoadComplete = true;
    TStoreFile FStore;
};
