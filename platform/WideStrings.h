#pragma once
// TWideStringList: the wide list of texts used wherever lists of text or file names pass
// between units. Each entry carries an untyped object pointer; Names and Values read entries of
// the form name=value; the list can sort itself and keep duplicates out.

#include "platform/Classes.h"
#include <QStringList>
#include <functional>

enum TDuplicates { dupIgnore, dupAccept, dupError };

// The text of a text file's bytes as TWideStringList::LoadFromStream reads it: UTF-16 (either
// order) or UTF-8 with their byte-order marks; without a mark, UTF-8 when the bytes are valid
// UTF-8 beyond ASCII (as editors write it), else code page 932. A NUL is dropped and a lone
// surrogate becomes U+FFFD.
QString DecodeTextBytes(const QByteArray& Data);

class TWideStringList : public TObject {
public:
    WLX_CLASSNAME(TWideStringList)
    using TCompare = std::function<int(TWideStringList* List, int Index1, int Index2)>;

    TWideStringList() = default;
    TWideStringList(const TWideStringList& Other) { Assign(Other); }
    TWideStringList& operator=(const TWideStringList& Other) { Assign(Other); return *this; }

    int Count() const { return int(FItems.size()); }
    const QString& Strings(int Index) const;
    QString& operator[](int Index);
    const QString& operator[](int Index) const { return Strings(Index); }
    void SetStrings(int Index, const QString& S);
    void* Objects(int Index) const;
    void SetObjects(int Index, void* Obj);

    int Add(const QString& S) { return AddObject(S, nullptr); }
    int AddObject(const QString& S, void* Obj);
    void Insert(int Index, const QString& S) { InsertObject(Index, S, nullptr); }
    void InsertObject(int Index, const QString& S, void* Obj);
    void Delete(int Index);
    void Clear();
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    void AddStrings(const TWideStringList& Other);
    void AddStrings(const QStringList& Other);
    void Assign(const TWideStringList& Other);

    int IndexOf(const QString& S) const;
    int IndexOfObject(const void* Obj) const;
    int IndexOfName(const QString& Name) const;
    // Binary search of a sorted list: true and the index when found, else the insertion point.
    bool Find(const QString& S, int& Index) const;

    QString Names(int Index) const;
    QString Values(const QString& Name) const;
    void SetValues(const QString& Name, const QString& Value);
    QString ValueFromIndex(int Index) const;
    QChar NameValueSeparator = u'=';

    QString Text() const;           // every entry followed by CR LF
    void SetText(const QString& S);  // split at CR LF, LF or CR
    QString CommaText() const;
    void SetCommaText(const QString& S);
    QString DelimitedText(QChar Delimiter = u',', QChar Quote = u'"') const;
    void SetDelimitedText(const QString& S, QChar Delimiter = u',', QChar Quote = u'"');

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates = dupIgnore;
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    void Sort();
    void CustomSort(const TCompare& Compare);
    int CompareStrings(const QString& S1, const QString& S2) const;

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    std::function<void(TObject* Sender)> OnChange;
    std::function<void(TObject* Sender)> OnChanging;

    // The text of the rest of the stream (DecodeTextBytes), split into lines by SetText.
    void LoadFromFile(const QString& FileName);
    void LoadFromStream(TStream* Stream);
    // Writes UTF-16LE with its byte-order mark.
    void SaveToFile(const QString& FileName) const;
    void SaveToStream(TStream* Stream) const;

    QStringList ToStringList() const;
    static TWideStringList FromStringList(const QStringList& L);

private:
    struct Item {
        QString S;
        void* Obj = nullptr;
    };
    void Changing();
    void Changed();
    void CheckIndex(int Index) const;

    std::vector<Item> FItems;
    bool FSorted = false;
    bool FCaseSensitive = false;
    int FUpdateCount = 0;
};
