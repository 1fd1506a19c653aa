#pragma once
// The search-text history: the texts searched, most recent first, each with the engine last used
// for it, limited to MaxCount entries and stored as SearchText.xml in the data folder.
//
// SearchText.xml is the XML form of the flat tree (UTF-16LE behind FF FE, CR LF, root element
// "items"): per entry an element "item" holding "<text>" and, when the entry has an engine,
// "<engine>" with the engine's title. Texts are written with "&", "<", ">" and '"' as character
// references and decoded on reading; files written raw before still read through the tolerant
// reader.

#include "Common/TreeObjects.h"
#include "bookmarks/SearchEngines.h"
#include "bookmarks/StoreFiles.h"

#include <QString>

WLX_EXCEPTION(ESearchTextTree, ECustomVSTTree);

class TSearchTextNode : public TCustomVSTNode {
    WLX_NODE_CLASS(TSearchTextNode)
public:
    static constexpr int32_t TextClassID = 20;

    // Not owned; absent when the entry has no engine.
    TSearchEngineNode* Engine = nullptr;
    QString Text;

    int32_t GetClassID() const override { return TextClassID; }
    QString GetXMLContent() const override;
    // The engine is the one of the tree's EngineTree with the stored title, absent when none.
    void LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element) override;
    void Assign(const TCustomNode* Source) override;

    // Column 1 the engine's title, every other column Text. Image of column 1: the engine's
    // icon, or 65534 (no image) without an engine.
    void GetText(TVirtualStringTree* Sender, PVirtualNode Node, int Column, TVSTTextType TextType, QString& CellText) override;
    void GetImageIndex(TVirtualStringTree* Sender, PVirtualNode Node, TVTImageKind Kind, int Column, bool& Ghosted, int& ImageIndex) override;

protected:
    TSearchTextNode() = default;
};

class TSearchTextTree : public TCustomVSTTree {
    WLX_TREE_CLASS(TSearchTextTree)
public:
    // Resolves engine titles while reading (not owned).
    TSearchEngineTree* EngineTree = nullptr;

    // The tag table: "item" class ID 20.
    void Create() override;
    QString GetRootTagName() const override { return QStringLiteral("items"); }
    const TExceptionClass& GetExceptionClass() const override;
    // Class ID 20 an entry; other IDs the plain node.
    TCustomNode* NodeFactory(TCustomNode* Parent) override;

    // The most entries kept, 50 at first; a negative value counts as 0.
    int32_t MaxCount() const { return FMaxCount; }
    // Sets MaxCount, then trims.
    void SetMaxCount(int32_t Value);
    // A text already listed (exactly, letter case counting) moves to the first place with Engine
    // and nothing is trimmed; a new one goes first, then the list is trimmed.
    void AddSearchText(const QString& Text, TSearchEngineNode* Engine);
    // Frees the entries after the first MaxCount.
    void TrimToMaxCount();
    // The entry at a flat index; absent out of range.
    TSearchTextNode* GetItem(int Index);

    // SearchText.xml (see bookmarks/StoreFiles.h). A file that cannot be read leaves the list
    // empty.
    bool Load(const QString& FileName);
    void Save(const QString& FileName);
    const TStoreFile& StoreFile() const { return FStore; }

protected:
    TSearchTextTree() = default;

private:
    int32_t FMaxCount = 50;
    TStoreFile FStore;
};
