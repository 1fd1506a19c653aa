#pragma once
// What the browser's stores in the data folder share: the bookkeeping that keeps a file which
// did not load completely from being replaced unseen, the atomic write of a whole file, and the
// reading of element texts from the tolerant XML reader.
//
// A store loads with Load(FileName) and saves with Save(FileName). Load never raises for what
// the file holds: it keeps what could be read and answers whether the whole file was read. When
// it was not, the file is marked damaged, and the first save to that name afterwards keeps the
// old file aside as platform/DamagedFiles.h says ("<name>.bad"; when the copy cannot be made,
// the save raises and the file stays as it is). Saves write a temporary file beside the old one and rename it
// over it, so a failure never leaves half a file.

#include "Common/XMLTrees.h"
#include "platform/Classes.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class TStoreFile {
public:
    // Opens FileName and runs Read on it. Read answers whether it took in the whole file; an
    // Exception it raises counts as an incomplete load, and its message is kept. A missing file
    // reads nothing and is no damage (the next save creates it). True when the file was there
    // and read completely.
    bool Load(const QString& FileName, const std::function<bool(TStream* Stream)>& Read);
    // Writes Bytes as FileName, keeping a damaged old file aside first (see above). A file that
    // holds Bytes already is left as it is (its inode, times and backup stay).
    // Raises EFCreateError when the backup or the file cannot be written.
    void Save(const QString& FileName, const QByteArray& Bytes);
    // The same for a store that makes its bytes only when they are needed: Holds answers
    // whether FileName holds them already (comparing them with the file as they are made, see
    // platform/FileContents.h), and only when it does not are they made whole by Make and
    // written.
    void Save(const QString& FileName, const std::function<bool(const QString& FileName)>& Holds,
              const std::function<QByteArray()>& Make);

    // A tree's XML form: the tree is emptied, then loaded; a file the reader refuses leaves it
    // empty, one cut short keeps the elements that closed before the cut. Saved through Save.
    bool LoadXMLTree(TCustomTree* Tree, const QString& FileName);
    void SaveXMLTree(TCustomTree* Tree, const QString& FileName);
    // A record list with its own stream form (LoadFromStream / SaveToStream) that tells whether
    // its last load was complete (LoadComplete).
    template <class L>
    bool LoadList(L& List, const QString& FileName)
    {
        List.Clear();
        return Load(FileName, [&List](TStream* S) {
            List.LoadFromStream(S);
            return List.LoadComplete();
        });
    }
    template <class L>
    void SaveList(L& List, const QString& FileName)
    {
        TMemoryStream Data;
        TXMLWriteTarget Target(FileName);
        List.SaveToStream(&Data);
        Save(FileName, Data.Bytes());
    }

    // The last Load of a file did not complete, and no save has replaced that file since.
    bool Damaged() const { return !FDamagedFile.isEmpty(); }
    // Why the last Load did not complete; empty after a complete one.
    const QString& LoadError() const { return FLoadError; }

private:
    QString FDamagedFile;  // absolute path
    QString FLoadError;
};

// Parses Stream into XML and answers its top-level element "document" (absent when there is
// none). Markup that breaks off keeps the elements before the break and clears Complete, and so
// does a file that does not end with "</document>" (one cut short).
TXMLNode* ReadXMLDocument(TStream* Stream, TXMLTree* XML, bool& Complete);
// The element children of Node (start tags only, in document order).
std::vector<TXMLNode*> ChildElements(const TXMLNode* Node);
// The same without an element that XML's last read left open (one a file cut short broke off:
// what it holds is not all there).
std::vector<TXMLNode*> ClosedChildElements(const TXMLTree* XML, const TXMLNode* Node);
// The text content of Element with its character references decoded; empty for an empty-element
// tag (whose text is what follows it).
QString ElementText(const TXMLNode* Element);
// The value of attribute Name of Element with its character references decoded.
QString ElementAttribute(const TXMLNode* Element, const QString& Name);
