#pragma once
// Element trees filled by the tolerant tag tokenizer from any markup stream.
//
// The root of a TXMLTree stands for the document; its children are the top-level markup items
// (declarations, processing instructions, elements) in document order, and every element's
// children are the items inside it. Element text is kept as it came from the file, with its
// character references; attribute values keep their quotes.

#include "Common/TagReader.h"
#include "Common/Trees.h"

#include <QSet>

// A line of markup for a file in Charset: in Shift_JIS and EUC-JP every character that the
// charset cannot hold becomes a numeric character reference ("&#233;"), so nothing is lost and
// any XML reader reads it; in the Unicode charsets the line is returned as it is.
QString EncodeUnmappable(const QString& Line, uint8_t Charset);

// XML 1.0 has no form for the C0 controls other than TAB, LF and CR: they are dropped from S,
// and Dropped counts them.
QString DropXMLControls(const QString& S, qsizetype& Dropped);

// The file an XML form is being written to, named in the log line of a write that had to drop
// characters; set for the scope of a save (the innermost one counts).
class TXMLWriteTarget {
public:
    explicit TXMLWriteTarget(const QString& FileName);
    ~TXMLWriteTarget();
    TXMLWriteTarget(const TXMLWriteTarget&) = delete;
    TXMLWriteTarget& operator=(const TXMLWriteTarget&) = delete;
    // Logs that Dropped characters were left out of the file being written (nothing for 0).
    static void LogDropped(qsizetype Dropped);

private:
    QString FPrevious;
};

// Removes what saves to FileName left behind when the program was killed while writing: the
// temporary files beside it that the whole-file writer names after it ("<name>.wlxsave-XXXXXX"),
// and "<name>.XXXXXX" (six letters and digits, as the library writer that saved it before named
// them). Regular files only.
void RemoveStaleSaveTemporaries(const QString& FileName);
// Removes the temporaries of any save into Folder that a kill cut off: the whole-file writer's
// (named as above; a user's file that only ends in six letters and digits is no temporary),
// regular files of this user last changed before BeforeMs (milliseconds since 1970), each with a
// log line. Answers how many went.
int RemoveSaveTemporariesLeftIn(const QString& Folder, qint64 BeforeMs);

// Appends an attribute item of a tag ("name=value" as written, quotes kept) the way markup is
// written here: ' name="value"', in double quotes, its references read once and only what
// markup needs encoded. A bare name appends nothing, and so does an empty value ("") unless
// KeepEmptyValue.
void AppendXMLAttributeItem(QString& Out, QStringView Item, bool KeepEmptyValue = true);

WLX_EXCEPTION(EXMLNode, ECustomNode);
WLX_EXCEPTION(EXMLTree, ECustomTree);

class TXMLNode;

// The parts that a load's elements share: names and small attribute blocks.
struct TXMLSharedParts {
    QSet<QString> Names;
    QSet<QByteArray> Attributes;
};

class TXMLNodeList : public TCustomNodeList {
public:
    WLX_CLASSNAME(TXMLNodeList)
    TXMLNode* XMLItems(int Index) const;
    TXMLNode* XMLLast() const;
};

// A markup item of the document. The elements a load makes are held compactly (a shared name,
// the text, the attribute items packed into one string, and a child list only once there is a
// child), since a document has hundreds of thousands of them; TagData hands out the full parsed
// tag, which from then on is the node's data. The accessors read whichever form the node has.
class TXMLNode : public TCustomNode {
    WLX_NODE_CLASS(TXMLNode)
public:
    std::unique_ptr<TCustomNodeList> CreateChildList() override;
    void Create(TCustomNode* Parent) override;
    const TExceptionClass& GetExceptionClass() const override;

    // The parsed tag: name, kind, attribute items, Empty flag and text.
    TTagData* TagData() const;
    // The node's start tag as markup (with its text for an element that has one). An attribute
    // with an empty value is left out unless KeepEmptyValues.
    QString GetText(bool KeepEmptyValues = false) const;
    // The same appended to R.
    void AppendText(QString& R, bool KeepEmptyValues = false) const;

    // The parts of the tag, as TagData has them.
    const QString& Name() const { return FTagData ? FTagData->Name : FName; }
    uint8_t Kind() const { return FTagData ? FTagData->Kind : FKind; }
    bool Empty() const { return FTagData ? FTagData->Empty : FEmpty; }
    const QString& Text() const { return FTagData ? FTagData->Text : FText; }
    // A start tag or an empty element (not an end tag, nor any other kind of markup).
    bool IsElement() const { return FTagData ? FTagData->Kind == tkElement && !FTagData->IsEndTag : FKind == tkElement; }
    // As TTagData::GetAttribute: the dequoted value of the first item named Name (any letter
    // case), empty when absent or bare.
    QString GetAttribute(const QString& AttrName) const;
    // Calls Item with every attribute item as TagData has them ("name=value" as written, quotes
    // kept, or a bare name), in source order.
    void ForEachAttributeItem(const std::function<void(QStringView Item)>& Item) const;
    // The same for the items whose name is none of Names (in any letter case).
    void ForEachAttributeItemExcept(const QStringList& Names, const std::function<void(QStringView Item)>& Item) const;
    void SetText(const QString& Value);
    void AppendText(const QString& Value);
    // Takes Source's tag as TTagData::Assign does (a start tag in the compact form, which ends
    // a TagData handed out before). With Shared, the name and small attribute blocks are
    // shared with equal ones there (and added when there are none).
    void AssignTag(const TTagData& Source, TXMLSharedParts* Shared = nullptr);

    TXMLNode* XMLParent() const;
    TXMLNode* XMLChildren(int Index) const;

protected:
    TXMLNode();
    ~TXMLNode() override;

private:
    // Calls Item(name, item) for every attribute item, in order, until it answers false.
    template <class F>
    void ForEachAttribute(F&& Item) const;

    QString FName;
    QString FText;
    QByteArray FAttributes;  // every item: its length (uint32), then its units (1 or 2 bytes)
    uint8_t FKind;
    uint8_t FNameCase;
    bool FEmpty = false;
    bool FWideAttributes = false;  // the units of FAttributes are UTF-16, else Latin-1
    mutable std::unique_ptr<TTagData> FTagData;
};

// Scopes of FindElement.
enum : int {
    fsSubtree = 0,   // the whole subtree of Start, in pre-order
    fsChildren = 1,  // the children of Start
    fsSiblings = 2,  // the children of Start's parent (any other non-zero value too)
};

class TXMLTree : public TCustomTree {
    WLX_TREE_CLASS(TXMLTree)
public:
    // Elements may nest this deep (the outermost counting as one); deeper markup is refused as
    // a syntax error. A tree as deep as its savers write (MaxTreeDepth, the root element
    // counting as one) leaves room for the elements inside each node's own element (title,
    // info, metadata).
    static constexpr int MaxDepth = MaxTreeDepth + 16;

    TCustomNode* NodeFactory(TCustomNode* Parent) override;
    const TExceptionClass& GetExceptionClass() const override;

    // Parses markup into elements. A mismatched end tag raises EXMLTree "Syntax Error" with the
    // detail "No.k: open != found" (k counts tokens of every kind from 1); the elements read
    // up to there stay. Reading stops after the first complete top-level element; elements
    // still open at the end of the stream are taken as they are.
    void LoadFromStream(TStream* Stream) override;
    // Streaming: while LoadFromStream reads, OnNodeAdded hears every node as soon as it is linked
    // (an element's text up to its first child is read by then), and OnNodeComplete hears it
    // once nothing more will be added to it or its subtree: at its end tag, at once for an
    // empty element and for the other kinds of node, and, innermost first, for the elements
    // still open when the stream ends. The two come in document order and nest like the markup, so
    // a reader can build its own structure as it goes. OnNodeComplete may free the node with
    // its subtree, so that the document never exists whole; a raising handler ends the load.
    std::function<void(TXMLTree* Sender, TXMLNode* Node)> OnNodeAdded;
    std::function<void(TXMLTree* Sender, TXMLNode* Node)> OnNodeComplete;
    // True when the last LoadFromStream met the end of the stream with elements still open (a
    // document cut short, or one that never closes them).
    bool EndedOpen() const { return FEndedOpen; }
    // Node was one of those still open when the last LoadFromStream ended (compared by
    // identity only: the handlers may have freed it since).
    bool LeftOpen(const TXMLNode* Node) const { return FLeftOpen.contains(Node); }

    // Writes the elements back as markup, one TAB per level, in the charset the document's own
    // declaration names. With Node, only Node and its subtree are written.
    void SaveToStream(TStream* Stream, TCustomNode* Node = nullptr) override;

    // The first node whose tag name equals Name exactly, searched in Scope around Start (absent:
    // the root). Found is absent when there is none.
    bool FindElement(const QString& Name, TXMLNode* Start, TXMLNode*& Found, int Scope);

    TXMLNode* XMLRoot() const { return static_cast<TXMLNode*>(Root()); }
    // Node and its subtree as markup on one line (no indentation, no line ends of its own),
    // empty attribute values kept: other programs' markup is copied as they wrote it.
    static QString Markup(const TXMLNode* Node);
    TXMLNode* AddXMLChild(TXMLNode* Parent) { return static_cast<TXMLNode*>(AddChild(Parent)); }
    TXMLNode* GetFirstXML() const { return static_cast<TXMLNode*>(GetFirst()); }
    TXMLNode* GetFirstXMLChild(TXMLNode* Node) const { return static_cast<TXMLNode*>(GetFirstChild(Node)); }
    TXMLNode* GetNextXML(TXMLNode* Node) { return static_cast<TXMLNode*>(GetNext(Node)); }
    TXMLNode* GetNextXMLSibling(TXMLNode* Node) const { return static_cast<TXMLNode*>(GetNextSibling(Node)); }

protected:
    TXMLTree() = default;

private:
    bool FEndedOpen = false;
    QSet<const TXMLNode*> FLeftOpen;
};
