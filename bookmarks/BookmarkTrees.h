#pragma once
// The bookmark model: folders, bookmarks, aliases and separators under a root that carries the
// data of the whole bookmark file (its name, the three special folders and the keyword list).
// One TBookmarkMenuTree is one bookmark file. It is saved and loaded as XBEL
// (BookmarkTreesXML.cpp) or in the binary tree stream (BookmarkTreesStream.cpp); aliases are
// bound to their bookmarks after every load (BookmarkAliases.cpp).
//
// Copies between trees (pastes, the menu's copy, undo snapshots) carry every field of a node:
// after the file payload each node record gets an in-memory supplement, which the file formats
// never see.

#include "settings/BrowserSecurities.h"
#include "bookmarks/KeywordTrees.h"
#include "bookmarks/MenuTrees.h"
#include "platform/SysUtils.h"
#include "platform/RuvThread.h"

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

WLX_EXCEPTION(EBookmarkMenuTree, EBaseMenuTree);
WLX_EXCEPTION(EBookmarkIcon, Exception);

using TColor = uint32_t;
inline constexpr TColor clWindowColor = 0x80000005;


// A bookmark's icon, kept as the bytes of an .ico file. Loading checks the file's directory
// against its size, so a damaged icon is refused as a whole.
class TBookmarkIcon {
public:
    void LoadFromBytes(const QByteArray& Bytes);
    const QByteArray& Bytes() const { return FBytes; }
    bool Empty() const { return FBytes.isEmpty(); }

private:
    QByteArray FBytes;
};

class TBookmarkRootNode;
class TBookmarkItemNode;
class TBookmarkMenuTree;
class TBookmarkAliasNode;

class TBookmarkNodeList : public TCustomNodeList {
public:
    WLX_CLASSNAME(TBookmarkNodeList)
};

class TBaseBookmarkNode : public TBaseMenuNode {
    WLX_NODE_CLASS(TBaseBookmarkNode)
public:
    static QString ClassTagName() { return QStringLiteral("item"); }
    std::unique_ptr<TCustomNodeList> CreateChildList() override;
    QString GetXMLAttributes() const override;
    QString GetXMLContent() const override;
    void LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element) override;
    void Assign(const TCustomNode* Source) override;
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) const override;
    // The in-memory supplement of copies: every field the file payload leaves out or narrows.
    virtual void WriteFullPayload(TStream* Stream) const;
    virtual void ReadFullPayload(TStream* Stream);

    TBaseBookmarkNode* GetBookmarkChild(int Index) const { return static_cast<TBaseBookmarkNode*>(Children(Index)); }
    TBaseBookmarkNode* GetBookmarkParent() const { return dynamic_cast<TBaseBookmarkNode*>(Parent()); }
    // The bookmark tree's root above this node; absent for a node outside a tree.
    TBookmarkRootNode* BookmarkRoot() const;

    // A new node is dated now. While a loader holds a time here (the time the load started),
    // the nodes it makes take that one instead of each asking the clock, which reads the time
    // zone every time; a node the file gives a date keeps the file's.
    static std::optional<TDateTime>& LoadTime();

    TDateTime Added = 0;
    // A date with a fraction of a second as the file wrote it ("...05.123456Z"); written back
    // as long as the date is unchanged. Empty for the common whole-second dates.
    QString AddedText;
    TColor BgColor = clWindowColor;
    QString Desc;
    int32_t SortIndex = 0;
    // The metadata elements of other programs' owners as markup, written back in an info block
    // of their own after the node's own metadata.
    QStringList ForeignInfo;
    // The rest of what other programs wrote on the node's element, written back as it was: the
    // attributes this program has no field for (' name="value"' items, in the file's order)
    // and the child elements of other vocabularies (markup, one line each).
    QString ForeignAttributes;
    QStringList ForeignElements;

protected:
    TBaseBookmarkNode();
    // The attributes of the node's element that this program reads into fields of its own.
    virtual const QStringList& OwnXMLAttributes() const;
    // Keeps what Element carries beyond those attributes and beyond this program's own content
    // and node elements, in ForeignAttributes and ForeignElements.
    void KeepForeignMarkup(TXMLNode* Element);
    // Own (the node's own attribute text, maybe empty) followed by the kept attributes.
    QString WithForeignAttributes(const QString& Own) const;
    // The line end of the file being written.
    QString LineEnd() const;
    // Lines (each indented) as the content of the element: joined by the file's line end, the
    // first without its indentation unless it is the title line.
    QString JoinContent(QStringList Lines, bool TitleFirst) const;
    // The content lines: title, desc, then Info (already indented); see GetXMLContent.
    QString ContentLines(const QString& Title, const QStringList& Info) const;
    // The info block of one metadata element: owner, attributes each followed by a blank,
    // then "/>" (KeywordForm: the attribute text then `" />`).
    QStringList InfoBlock(const QString& Owner, const QString& Attributes) const;
};

class TBaseBookmarkNode2 : public TBaseBookmarkNode {
    WLX_NODE_CLASS(TBaseBookmarkNode2)
public:
    void Assign(const TCustomNode* Source) override;
    void LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element) override;
    void WriteFullPayload(TStream* Stream) const override;
    void ReadFullPayload(TStream* Stream) override;

    int32_t AutoUpdateInterval = 0;
    bool NavigateLock = false;
    TBrowserSecurities Securities = 0;
    bool UseOptions = false;
    TIntArray Keywords;

protected:
    TBaseBookmarkNode2() = default;
};

class TBookmarkFolderNode : public TBaseBookmarkNode2 {
    WLX_NODE_CLASS(TBookmarkFolderNode)
public:
    static QString ClassTagName() { return QStringLiteral("folder"); }
    uint8_t GetNodeType() const override { return ntFolder; }
    QString GetXMLAttributes() const override;
    QString GetXMLContent() const override;
    void LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element) override;
    const QStringList& OwnXMLAttributes() const override;
    void Assign(const TCustomNode* Source) override;
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) const override;

    bool Expanded = true;
    // The file's folded text of a folder it showed closed ("yes"), written back while closed.
    QString FoldedText;

protected:
    TBookmarkFolderNode();
    // The folder metadata attributes (each followed by a blank), empty when none applies.
    QString FolderMetadata() const;
};

class TBookmarkRootNode : public TBookmarkFolderNode {
    WLX_NODE_CLASS(TBookmarkRootNode)
public:
    static QString ClassTagName() { return QStringLiteral("xbel"); }
    QString GetXMLAttributes() const override;
    QString GetXMLContent() const override;
    void LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element) override;
    const QStringList& OwnXMLAttributes() const override;
    void Assign(const TCustomNode* Source) override;
    ~TBookmarkRootNode() override;

    // Kinds: 0 menu folder, 1 new-item folder, 2 toolbar folder; others are ignored. Absent
    // means the whole tree.
    TBookmarkFolderNode* GetSpecialFolder(int Kind) const;
    // Folder absent means the root; fires OnSpecialFolderChanged when the folder changes.
    void SetSpecialFolder(int Kind, TBookmarkFolderNode* Folder);
    // Sets a special folder without an event (the loaders).
    void SetSpecialFolderSilently(int Kind, TBookmarkFolderNode* Folder);
    // Sets a special folder exactly as given, absent staying absent (a file without that mark),
    // and fires OnSpecialFolderChanged when it changes: what an undo puts back.
    void RestoreSpecialFolder(int Kind, TBookmarkFolderNode* Folder);
    void ClearSpecialFolders();

    // The folder the menu (0) or the link bar (2) shows: the special folder, else the root.
    const TCustomNode* ShownFolder(int Kind) const;
    // A move is about to happen: answers bit 1 when a moved node lies inside the menu folder,
    // bit 4 when inside the toolbar folder (the root, for either, when none is set).
    uint8_t BeforeMove(const std::vector<TCustomNode*>& Nodes) const;
    // An edit operation was done or undone (kinds 0 move, 1 edit, 2 add or copy, 3 delete):
    // fires the special-folder events and resets a deleted new-item folder.
    void ApplyOperation(uint8_t Kind, const std::vector<TCustomNode*>& Nodes, bool Undo, uint8_t MoveFlags);

    TKeywordTree* KeywordTree() const { return FKeywordTree.get(); }
    // Takes Tree as the file's keyword tree (the keyword editor's working copy) and frees the
    // old one; an absent tree changes nothing.
    void SetKeywordTree(std::unique_ptr<TKeywordTree> Tree)
    {
        if (Tree)
            FKeywordTree = std::move(Tree);
    }

    QString BookmarkName;
    QString ReservedText;
    // The title a file gave the whole collection; written back while the root's caption stays
    // what it was when that file was read.
    QString FileTitle;
    QString CaptionAtLoad;
    // Set once a file was read: its title (none for a file that had none) is then written.
    bool TitleRead = false;
    // What stood before the file's root element besides the XML declaration (processing
    // instructions, comments, the document type), as markup, one item a line; absent for a
    // tree that was not read from a file, which gets this program's own header lines.
    std::optional<QStringList> FileProlog;
    std::function<void(TBookmarkRootNode* Root, uint8_t Kind)> OnSpecialFolderModified;
    std::function<void(TBookmarkRootNode* Root, uint8_t Kind)> OnSpecialFolderChanged;

protected:
    TBookmarkRootNode();

private:
    // A special folder is held as a raw pointer that the tree clears when the folder goes.
    friend class TBookmarkMenuTree;
    std::array<TBookmarkFolderNode*, 3> FSpecial{};
    std::unique_ptr<TKeywordTree> FKeywordTree;
};

class TBookmarkItemNode : public TBaseBookmarkNode2 {
    WLX_NODE_CLASS(TBookmarkItemNode)
public:
    static QString ClassTagName() { return QStringLiteral("bookmark"); }
    uint8_t GetNodeType() const override { return ntItem; }
    // 11 for a javascript: address, else 10 with an icon, 8 once visited, else 9.
    int32_t GetImageIndex(int Kind) const override;
    QString GetXMLAttributes() const override;
    QString GetXMLContent() const override;
    void LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element) override;
    const QStringList& OwnXMLAttributes() const override;
    void Assign(const TCustomNode* Source) override;
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) const override;
    void WriteFullPayload(TStream* Stream) const override;
    void ReadFullPayload(TStream* Stream) override;
    ~TBookmarkItemNode() override;

    bool HasIcon() const { return bool(FIcon); }
    TBookmarkIcon* GetIcon();
    void FreeIcon() { FIcon.reset(); }
    void MarkVisited();
    // The same for a visit at At (one noted while the tree was not there yet).
    void MarkVisited(TDateTime At);
    // The thread that fetches this bookmark's title (not owned). A thread held before is
    // detached from its end handler and asked to stop.
    void SetTitleThread(TThread* Thread);
    TThread* TitleThread() const { return FTitleThread.data(); }

    int32_t Id = -1;
    // The id attribute as the file wrote it (other programs use any name), for their aliases.
    QString FileId;
    TDateTime Modified = 0;
    TDateTime Visited = 0;
    // As AddedText.
    QString ModifiedText, VisitedText;
    QString Href;
    int32_t VisitCount = 0;

protected:
    TBookmarkItemNode();

private:
    friend class TBookmarkAliasNode;
    friend class TAliasReferenceCountManager;
    friend class TBookmarkMenuTree;
    std::unique_ptr<TBookmarkIcon> FIcon;
    QPointer<TThread> FTitleThread;
    std::vector<TBookmarkAliasNode*> FAliases;  // the aliases bound to this bookmark
    bool FReferenced = false;                   // holds an id handed out by the tree's manager
};

class TBookmarkAliasNode : public TBaseBookmarkNode {
    WLX_NODE_CLASS(TBookmarkAliasNode)
public:
    static QString ClassTagName() { return QStringLiteral("item"); }
    uint8_t GetNodeType() const override { return ntAlias; }
    // The target's image and caption; an alias without target answers -1 and "" and ignores
    // writes.
    int32_t GetImageIndex(int Kind) const override;
    QString GetCaption() const override;
    void SetImageIndex(int Kind, int32_t Value) override;
    void SetCaption(const QString& Value) override;
    QString GetXMLTag(bool Closing) const override;
    QString GetXMLContent() const override;
    void LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element) override;
    const QStringList& OwnXMLAttributes() const override;
    void Assign(const TCustomNode* Source) override;
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) const override;
    void WriteFullPayload(TStream* Stream) const override;
    void ReadFullPayload(TStream* Stream) override;

    void Bind(TBookmarkItemNode* Item);
    // The alias came as XBEL's own alias element (ref naming the bookmark's id), as other
    // programs write it; it is written back in that form.
    bool XBELForm = false;
    QString FileRef;  // the ref it was read with, until the load binds it
    TBookmarkItemNode* Target() const { return FTarget; }

    int32_t TargetId = -1;

    ~TBookmarkAliasNode() override;

protected:
    TBookmarkAliasNode() = default;

private:
    friend class TBookmarkMenuTree;
    friend class TBookmarkItemNode;
    TBookmarkItemNode* FTarget = nullptr;
};

class TBookmarkSeparatorNode : public TBaseBookmarkNode {
    WLX_NODE_CLASS(TBookmarkSeparatorNode)
public:
    static QString ClassTagName() { return QStringLiteral("separator"); }
    uint8_t GetNodeType() const override { return ntSeparator; }
    QString GetXMLContent() const override;
    void LoadFromXML(TXMLTree*, TXMLNode* Element) override { KeepForeignMarkup(Element); }
    const QStringList& OwnXMLAttributes() const override;

protected:
    TBookmarkSeparatorNode();
};

using TBookmarkAliasNodeArray = std::vector<TBookmarkAliasNode*>;

// Hands out the alias ids. It is keyed by the bookmark: every alias of one bookmark gets the
// bookmark's id, and no two bookmarks share one.
class TAliasReferenceCountManager {
public:
    void AddReference(TBookmarkAliasNode* Alias);
    // Forgets every reference (a whole new set of ids follows, as after a load).
    void Reset();
    const TIntList& Ids() const { return FIds; }

private:
    TIntList FIds;
    TRuvBits FHandedOut;
};

class TBookmarkMenuTree : public TBaseMenuTree {
    WLX_TREE_CLASS(TBookmarkMenuTree)
public:
    void Create() override;
    std::unique_ptr<TCustomNodeList> CreateNodeList() override;
    TCustomNode* CreateRootNode() override;
    void DoNodesCopiedIn(TCustomNodeList* Sources, TCustomNodeList* Copies) override;
    void DoDeletion(TCustomNode* Node) override;
    void DoReadNode(TStream* Stream, TCustomNode* Node) override;
    void DoWriteNode(TStream* Stream, TCustomNode* Node) override;
    const TExceptionClass& GetExceptionClass() const override;
    QString GetRootTagName() const override { return QStringLiteral("xbel"); }
    TCustomNode* NodeFactory(TCustomNode* Parent) override;
    void WriteXMLHeader(TStrStream* TextStream) override;
    void LoadFromXMLStream(TStream* Stream) override;
    void SaveToXMLStream(TStream* Stream) override;
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream, TCustomNode* Node = nullptr) override;
    void Clear() override;

    TBaseBookmarkNode* GetBookmarkNode(int Index) { return static_cast<TBaseBookmarkNode*>(GetNode(Index)); }
    TBaseBookmarkNode* GetFirstNode() const { return static_cast<TBaseBookmarkNode*>(GetFirst()); }
    TBaseBookmarkNode* GetNextNode(TBaseBookmarkNode* Node) { return static_cast<TBaseBookmarkNode*>(GetNext(Node)); }
    TBookmarkRootNode* GetRootNode() const { return static_cast<TBookmarkRootNode*>(Root()); }
    // A new node of class ID Kind at Target (modes 1 before, 2 after, 3 first, 4 last child).
    TBaseBookmarkNode* AddNode(TBaseBookmarkNode* Target, TNodeAttachMode Mode, int32_t Kind);

    // After a file load: binds every alias to the bookmark its TargetId names and hands out
    // fresh ids; aliases without bookmark are removed, unreferenced bookmarks get Id 0.
    void BindAliases();
    // After nodes were copied in: binds aliases by id. An alias whose bookmark is not in this
    // tree stays unbound (its menu item is shown disabled) instead of failing the copy.
    void UpdateSubstance();
    TAliasReferenceCountManager& ReferenceManager() { return FReferences; }

    // What the last XBEL load could not place: one entry per skipped element, as markup.
    const QStringList& LoadLog() const { return FLoadLog; }
    int SkippedElements() const { return int(FLoadLog.size()); }

protected:
    TBookmarkMenuTree() = default;

private:
    friend class TBaseBookmarkNode;
    void LogSkipped(const QString& Entry) { FLoadLog << Entry; }
    void EnsureAliasIds();
    // The tag table, and XBEL's alias element.
    bool LookupXBELTag(const QString& Name);
    // Gives the aliases read as alias elements the ids of the bookmarks they name.
    void ResolveFileRefs();
    TAliasReferenceCountManager FReferences;
    QStringList FLoadLog;
    bool FFileStream = false;  // a file is being written or read: no in-memory supplement
};

TBookmarkAliasNodeArray FindAliases(TBookmarkMenuTree* Tree, int32_t Id);

struct TBookmarkItemData {
    QString Caption;
    QString URL;
    int32_t AutoUpdateInterval = 0;
    bool NavigateLock = false;
    TBrowserSecurities Securities = 0;
    bool UseOptions = false;
};

bool IsJavaScriptURL(const QString& URL);
// The bookmark itself, an alias's target, else absent.
TBookmarkItemNode* GetBookmarkItemNode(TCustomNode* Node);
// The data the main window opens a bookmark with; page options come from the nearest folder
// with its own when the bookmark has none.
void GetBookmarkItemData(const TBookmarkItemNode* Node, TBookmarkItemData& Data);

// The owner URIs of the metadata the XBEL file carries.
extern const QString BookmarkMetadataOwner;
extern const QString FolderMetadataOwner;
extern const QString KeywordMetadataOwner;
