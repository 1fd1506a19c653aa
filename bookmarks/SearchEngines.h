#pragma once
// The search engines: a tree of engines, optionally grouped, stored as SearchEngine.xml in the
// data folder. It fills the search-engine menu of the search box and answers lookups by title
// and by path ("group>engine").
//
// SearchEngine.xml is the XML form of the tree (UTF-16LE behind FF FE, CR LF, root element
// "document"): an engine is an element "item" holding one line each for title, first, last,
// lock, encode, shortcut and icon, then bho (only when set) and securities (only when not
// empty); a group is the element "group" of the group node. Texts are written with "&", "<",
// ">" and '"' as character references and decoded on reading, so search addresses (which
// nearly always hold "&") give well-formed XML; files written raw before still read through
// the tolerant reader. The binary stream operations of the tree read and write the XML form.

#include "Common/GeneralNodes.h"
#include "RUV/RuvList.h"
#include "bookmarks/StoreFiles.h"

#include <QKeySequence>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class TImageList;

WLX_EXCEPTION(ESearchEngineTree, ECustomVSTTree);

// Menu shortcuts as the class library names them: "Shift+", "Ctrl+" and "Alt+" in that order,
// then the key: a letter, a digit, "F1" to "F24", "BkSp", "Tab", "Enter", "Esc", "Space", "PgUp",
// "PgDn", "End", "Home", "Left", "Up", "Right", "Down", "Ins" or "Del". A key outside this table
// has no text (an empty one); an unknown text gives no shortcut. Reading ignores letter case.
QString ShortCutToText(const QKeySequence& ShortCut);
QKeySequence TextToShortCut(const QString& Text);

class TSearchEngineNode : public TCustomVSTNode {
    WLX_NODE_CLASS(TSearchEngineNode)
public:
    static constexpr int32_t EngineClassID = 10;

    QString Title;        // menu caption; "-" makes a separator
    QString First;        // address before the query; "group:" and titles joined by "|" searches several
    QString Last;         // address after the query
    bool Lock = false;
    int32_t Encode = 0;   // query encoding 0-3
    QKeySequence ShortCut;
    int32_t Icon = 0;     // image of the engine in the engine images
    bool BHO = false;     // kept, means nothing here
    QString Securities;   // security letters of the search page

    int32_t GetClassID() const override { return EngineClassID; }
    QString GetXMLContent() const override;
    // Takes every child element named in the tree's TagNames; others are ignored.
    void LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element) override;
    void Assign(const TCustomNode* Source) override;

    // Columns: 0 Title, 1 First, 2 Last, 3 "Lock" when locked, 4 the encoding's name, 5 the
    // shortcut text. Image: Icon.
    void GetText(TVirtualStringTree* Sender, PVirtualNode Node, int Column, TVSTTextType TextType, QString& CellText) override;
    void GetImageIndex(TVirtualStringTree* Sender, PVirtualNode Node, TVTImageKind Kind, int Column, bool& Ghosted, int& ImageIndex) override;

protected:
    TSearchEngineNode() = default;
};

// The encoding names of the engine list: 1 "URL エンコード", 2 "UTF-8", 3 "EUC", else "なし".
QString SearchEncodeName(int32_t Encode);

class TSearchEngineTree : public TGroupNodeTree {
    WLX_TREE_CLASS(TSearchEngineTree)
public:
    // The child elements of an engine: title 0, first 1, last 2, lock 3, encode 4, shortcut 5,
    // icon 6, bho 7, securities 8 (category "TSearchEngineNode").
    static const TParamNames& TagNames();

    // Runs when an engine's menu item is chosen; the item's node is NodeOfMenuItem(Sender).
    std::function<void(QAction* Sender)> OnEngineClick;

    void Create() override;
    QString GetRootTagName() const override { return QStringLiteral("document"); }
    const TExceptionClass& GetExceptionClass() const override;
    // The root: a plain node standing for the document element.
    TCustomNode* CreateRootNode() override;
    // Class ID 2 a group, 10 an engine; any other raises "未知のクラスID".
    TCustomNode* NodeFactory(TCustomNode* Parent) override;
    // The binary stream form is the XML form.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream, TCustomNode* Node = nullptr) override;

    // The first engine in pre-order whose Title equals Title exactly; absent when none.
    TSearchEngineNode* FindByTitle(const QString& Title);
    // The engine whose titles from the top level down equal the parts of Path split at ">"
    // (parts trimmed); absent for an empty path or none.
    TSearchEngineNode* FindByPath(const QString& Path);
    // The titles of Node's ancestors from the top level down and of Node, joined by ">"; empty
    // for an absent node.
    void GetNodePath(TCustomNode* Node, QString& Path);
    using TGroupNodeTree::GetNodePath;

    // Fills Menu with the top-level engines the first time it is about to show (once per menu).
    // With Images the items show the engines' images; without, captions get the prefixes "&0"
    // to "&9", "&A" to "&Z" and then a blank, with ": " before the title.
    void AttachEngineMenu(QMenu* Menu, const TImageList* Images);
    // The popup handler of an engine menu or group submenu: fills Sender from Group (absent:
    // the root).
    void PopupEngineMenu(QMenu* Sender, const TImageList* Images, TCustomNode* Group = nullptr);
    // One item per child of Group in ParentItem: a group as a submenu filled when it first
    // shows, an engine titled "-" as a separator, any other engine as an item that runs
    // OnEngineClick. Every item carries its node (NodeOfMenuItem).
    void AddEngineMenuItems(QMenu* ParentItem, TCustomNode* Group, const TImageList* Images);
    static TCustomNode* NodeOfMenuItem(const QAction* Item);

    // SearchEngine.xml (see bookmarks/StoreFiles.h). A file that cannot be read leaves the tree
    // empty.
    bool Load(const QString& FileName);
    void Save(const QString& FileName);
    const TStoreFile& StoreFile() const { return FStore; }

protected:
    TSearchEngineTree() = default;

private:
    TStoreFile FStore;
};

// The title of a group or an engine; empty for other nodes.
QString SearchNodeTitle(const TCustomNode* Node);
