#pragma once
// Browser groups: named lists of sites (title and address) that open together as pages. The same
// tree serves the saved groups (Groups.xml) and the open pages (LastWnd.xml), where each site is
// bound to its page and a placeholder entry at the end lets the user create a new group.
//
// XML (UTF-16LE behind FF FE, CR LF): the declaration, "<document>", per group a start tag
// indented 2 spaces per level below the root, its title element on the next line at
// 2 x (2 x level + 1) spaces, its children and its end tag; a site likewise with the attribute
// location (entity-encoded, only when not empty). A node with neither title nor children is one
// empty-element tag. Titles are entity-decoded and then encoded, so entity text in a title is
// stored as the plain character. The placeholder is never written.

#include "Common/TreeObjects.h"
#include "bookmarks/StoreFiles.h"

#include <QString>

WLX_EXCEPTION(EBrowserGroupTree, ECustomVTTree);

// What a site needs of the page it is bound to: the page's current address. The page host of the
// main window implements it.
class TBrowserSitePage {
public:
    virtual QString LocationURL() const = 0;
    // The page's back and forward entries in their stream form; empty when it has none.
    virtual QByteArray TravelLog() const { return QByteArray(); }

protected:
    ~TBrowserSitePage() = default;
};

class TBrowserGroupNode : public TCustomVTNode {
    WLX_NODE_CLASS(TBrowserGroupNode)
public:
    static QString ClassTagName() { return QStringLiteral("group"); }

    QString Title;

    int32_t GetClassID() const override { return 0; }
    // The title element, or nothing for an empty title.
    QString GetXMLContent() const override;
    void LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element) override;
    void Assign(const TCustomNode* Source) override;
    // The view states, then the wide string Title.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) const override;

    virtual QString GetCaption() const { return Title; }
    virtual void SetCaption(const QString& Value) { Title = Value; }

protected:
    TBrowserGroupNode() = default;
};

class TBrowserSiteNode : public TBrowserGroupNode {
    WLX_NODE_CLASS(TBrowserSiteNode)
public:
    static QString ClassTagName() { return QStringLiteral("site"); }

    QString Location;
    // The back and forward entries of the page the site was last open in (attribute "travellog",
    // Base64 of the stream form; not part of the binary form and not copied by Assign).
    QByteArray TravelLog;
    // The page bound to the site (not owned, not stored); absent when none.
    TBrowserSitePage* Browser = nullptr;

    // The bound page's current address, else Location.
    QString GetLocation() const;
    // The bound page's travel log, else TravelLog.
    QByteArray GetTravelLog() const;

    int32_t GetClassID() const override { return 1; }
    QString GetXMLAttributes() const override;
    void LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element) override;
    // Title and Location (the current one of the bound page); the binding is not copied.
    void Assign(const TCustomNode* Source) override;
    // The group's payload, then the wide string Location (the field itself).
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) const override;

protected:
    TBrowserSiteNode() = default;
};

// The placeholder entry that creates a new group; a leaf that never reaches a file.
class TBrowserGroupFactoryNode : public TBrowserGroupNode {
    WLX_NODE_CLASS(TBrowserGroupFactoryNode)
public:
    void CreateSingleness(TCustomNode* Parent) override;
    int32_t GetClassID() const override { return 2; }

protected:
    TBrowserGroupFactoryNode() = default;
};

class TBrowserGroupTree : public TCustomVTTree {
    WLX_TREE_CLASS(TBrowserGroupTree)
public:
    ~TBrowserGroupTree() override;

    // The tag table: "group" class ID 0, "site" class ID 1.
    void Create() override;
    QString GetRootTagName() const override { return QStringLiteral("document"); }
    const TExceptionClass& GetExceptionClass() const override;
    // Class ID 0 a group, 1 a site, 2 the placeholder; any other raises "未知のクラスID".
    TCustomNode* NodeFactory(TCustomNode* Parent) override;
    // Frees every node but the placeholder, which is kept detached.
    void Clear() override;
    // Loads replace the top level and leave the placeholder detached (AttachFactoryNode puts it
    // back last).
    void LoadFromXMLStream(TStream* Stream) override;
    void LoadFromStream(TStream* Stream) override;
    // Write the tree without the placeholder, which stays where it was.
    void SaveToXMLStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream, TCustomNode* Node = nullptr) override;
    // Forgets the placeholder when it is deleted.
    void NodeListNotify(TCustomNodeList* List, TCustomNode* Node, TListNotification Action) override;

    // A new group at the end of the top level (before the placeholder) named Name, or Name and
    // " (n)" with n from 2 on when a top-level node has that title already.
    TBrowserGroupNode* AddGroup(const QString& Name);
    // Appends the placeholder as last top-level node once.
    void AddFactoryNode();
    // Takes the placeholder out of the top level without freeing it; true when it was there.
    bool DetachFactoryNode();
    // Appends the kept placeholder again as last top-level node (nothing when there is none or
    // it is attached).
    void AttachFactoryNode();
    TBrowserGroupFactoryNode* FactoryNode() const { return FFactoryNode; }
    bool FactoryNodeAttached() const;

    // Groups.xml or LastWnd.xml (see bookmarks/StoreFiles.h). A file that cannot be read leaves
    // the tree empty (the placeholder kept).
    bool Load(const QString& FileName);
    void Save(const QString& FileName);
    const TStoreFile& StoreFile() const { return FStore; }

protected:
    TBrowserGroupTree() = default;

private:
    TBrowserGroupFactoryNode* FFactoryNode = nullptr;
    TStoreFile FStore;
};
