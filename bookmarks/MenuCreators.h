#pragma once
// Menu creators: non-visual components that turn a menu tree into menu items under a target.
// The top level is built at once; a submenu is filled when it is first opened (or everything at
// once with FullyBuild). The bookmark, launcher and bookmark-file history menus derive from
// TTBMenuCreator.
//
// Qt has one item type for menus, menu bars and tool bars (QAction), so one creator serves all
// targets. The target is one of
//   mode 0: a QMenu (or a submenu item): the items are appended to it;
//   mode 1: a top-level bar (QToolBar or QMenuBar): appended, and never a "(なし)" item;
//   mode 2: a separator action inside a menu or bar: the items go in front of it.
// Created items are TTBCustomItem actions owned by the creator and recorded in its item tree by
// QPointer; ClearMenuItems deletes them, so no handler may keep one across a clear.

#include "bookmarks/MenuTrees.h"
#include "platform/Classes.h"
#include "platform/ImageList.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class TCaptionCutter;
class QWidget;
class TSystemImageList;

WLX_EXCEPTION(EMenuCreator, Exception);
WLX_EXCEPTION(ESMLError, Exception);

// Item kinds of the creators: the node type codes of the menu trees.
using TItemType = uint8_t;

// One menu, bar or tool bar item. A leaf runs OnClick when triggered; a submenu item runs it
// when its menu is about to show, which is how a creator fills a submenu on its first opening
// (the handler clears OnClick, so it fills once).
class TTBCustomItem : public QAction {
    Q_OBJECT
public:
    using TClickEvent = std::function<void(TTBCustomItem* Sender)>;

    TTBCustomItem(TItemType Kind, QObject* Parent);
    ~TTBCustomItem() override;

    TItemType ItemType() const { return FKind; }
    // The item's own submenu (kind 1 only).
    QMenu* SubMenu() const { return FSubMenu.data(); }
    // Runs OnClick when one is set; an exception it raises goes to the application's handler.
    void Click();

    // The full caption; the shown text is cut with an ellipsis to MaxWidth pixels when set.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int Pixels);
    // Both at once, the text cut once by Cutter (the menu font's, made once for a level).
    void SetCaption(const QString& Value, int MaxWidth, TCaptionCutter& Cutter);
    void SetHint(const QString& Value);
    QString Hint() const { return statusTip(); }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    TImageList* Images() const { return FImages.data(); }
    void SetImages(TImageList* Value);

    TCustomNode* Tag = nullptr;
    TClickEvent OnClick;

private:
    void UpdateText(TCaptionCutter* Cutter = nullptr);
    void UpdateIcon();
    TItemType FKind;
    QPointer<QMenu> FSubMenu;
    QString FCaption;
    int FMaxWidth = 0;
    int FImageIndex = -1;
    QPointer<TImageList> FImages;
};

// Writes Data to a temporary file in FileName's folder and renames it over FileName; raises
// EFCreateError naming the file when that fails (the old file then stays as it was).
void WriteFileAtomically(const QString& FileName, const QByteArray& Data);

// Sets the status-bar hint and the tool tip of an item.
void SetItemHint(QAction* Item, const QString& Hint);

class TBaseMenuCreator : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TBaseMenuCreator* Sender)>;
    using TMenuEditEvent = std::function<void(TBaseMenuCreator* Sender, bool& Modified)>;

    explicit TBaseMenuCreator(QObject* Owner = nullptr);
    ~TBaseMenuCreator() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    bool FullyBuild = false;
    TImageList* Images() const { return FImages.data(); }
    void SetImages(TImageList* Value) { FImages = Value; }

    TNotifyEvent OnOpen;
    TNotifyEvent OnClose;
    TMenuEditEvent OnEdit;

    virtual void PrepareSubItems(TCustomNode*) {}
    virtual TBaseMenuTree* GetFoundationTree() = 0;
    virtual void CreateMenuItems() = 0;
    virtual void CreateSubItems(TTBCustomItem* Sender) = 0;
    virtual void ClearMenuItems() = 0;
    virtual void ActiveChanging(bool) {}
    virtual void DoEdit(bool& Modified);
    virtual const TExceptionClass& GetExceptionClass() const;
    virtual TCustomTree* GetTree() { return nullptr; }
    virtual void ItemClick(TTBCustomItem* Sender) = 0;
    virtual void SetFoundationTree(TBaseMenuTree* Tree);
    virtual bool HasTarget() const = 0;
    virtual void Edit();
    // Reads the file (others may read it meanwhile) through LoadFromStream.
    virtual void LoadFromFile(const QString& FileName);
    virtual void LoadFromStream(TStream*) {}
    // Writes SaveToStream's bytes to a temporary file renamed over FileName, so a failed save
    // never leaves half a file.
    virtual void SaveToFile(const QString& FileName);
    virtual void SaveToStream(TStream*) {}
    virtual void Rebuild() { CreateMenuItems(); }

    // Class name, ".", Method, ": ", Message, raised as GetExceptionClass.
    [[noreturn]] void Error(const QString& Method, const QString& Message) const;
    virtual QString ClassName() const { return QStringLiteral("TBaseMenuCreator"); }

protected:
    int FStartIndex = 0;

private:
    bool FActive = false;
    QPointer<TImageList> FImages;
};

class TTBMenuCreator : public TBaseMenuCreator {
    Q_OBJECT
public:
    using TTBCreateMenuItemEvent = std::function<void(TBaseMenuCreator* Sender, TItemType ItemType, TTBCustomItem*& Result)>;
    using TTBCreatedMenuItemsEvent = std::function<void(TBaseMenuCreator* Sender, TTBMenuItemList& Menus)>;
    using TTBCreatedSubItemsEvent = std::function<void(TBaseMenuCreator* Sender, TCustomNode* Node, TTBMenuItemList& Menus)>;

    explicit TTBMenuCreator(QObject* Owner = nullptr);
    ~TTBMenuCreator() override;
    QString ClassName() const override { return QStringLiteral("TTBMenuCreator"); }

    // A QMenu (mode 0) or a QToolBar / QMenuBar (mode 1).
    void SetTargetMenuItem(QWidget* Value);
    // A separator action (mode 2, placed in front of it, in the first widget that shows it),
    // or an item with a submenu (mode 0 on that submenu).
    void SetTargetMenuItem(QAction* Value);
    QWidget* TargetContainer() const { return FContainer.data(); }
    QAction* TargetSeparator() const { return FSeparator.data(); }
    int TargetMode() const { return FMode; }
    TTBMenuItemTree* ItemTree() const { return FItemTree.get(); }

    TTBCreateMenuItemEvent OnCreateMenuItem;
    TTBCreatedMenuItemsEvent OnCreatedMenuItems;
    TTBCreatedSubItemsEvent OnCreatedSubItems;

    void CreateMenuItems() override;
    void CreateSubItems(TTBCustomItem* Sender) override;
    void ClearMenuItems() override;
    bool HasTarget() const override;

    virtual void DoCreatedMenuItems(TTBMenuItemList& List);
    virtual void DoCreatedSubItems(TCustomNode* Node, TTBMenuItemList& List);
    // OnCreateMenuItem's item when it gives one; else a submenu item for kind 1, a separator
    // for kind 3, a plain item otherwise. The item is owned by the creator.
    virtual TTBCustomItem* CreateMenuItem(TItemType ItemType);

protected:
    // The item for one node: separator, leaf with ItemClick, or submenu filled by Fill
    // (CreateSubItems when absent); caption, image of kind 0 and Tag from the node.
    TTBCustomItem* MakeNodeItem(TBaseMenuNode* Node, TTBCustomItem::TClickEvent Fill = nullptr);
    // Whether Node's item opens a submenu: it has children (a creator whose nodes get their
    // children only when their submenu opens answers for those too).
    virtual bool HasSubItems(TBaseMenuNode* Node) { return Node->ChildCount() > 0; }
    // Gives Item, just made for Node by a build of one of the creator's levels, its final look
    // before it goes into its menu: each change of an item that a menu holds reaches the menu.
    // TopLevel: the item goes into the target. Cutter: the menu font's, made once per level.
    virtual void PrepareLevelItem(TTBCustomItem*, TBaseMenuNode*, bool /*TopLevel*/, TCaptionCutter&) {}
    void ApplyImages(TTBCustomItem* Item);

private:
    void SetTarget(QWidget* Container, QAction* Separator, int Mode);
    void InsertItem(TTBCustomItem* Item);
    std::unique_ptr<TTBMenuItemTree> FItemTree;
    QPointer<QWidget> FContainer;
    QPointer<QAction> FSeparator;
    QMetaObject::Connection FContainerGone;
    int FMode = 0;
};

enum TIconSize : uint8_t { icSmall, icLarge };

// A creator that shows the desktop's file-type icons (its own system image list).
class TTBSysImageMenuCreator : public TTBMenuCreator {
    Q_OBJECT
public:
    explicit TTBSysImageMenuCreator(QObject* Owner = nullptr);
    ~TTBSysImageMenuCreator() override;
    QString ClassName() const override { return QStringLiteral("TTBSysImageMenuCreator"); }

    TIconSize IconSize() const { return FIconSize; }
    // A new size makes a new image list and rebuilds the items.
    void SetIconSize(TIconSize Value);
    TSystemImageList* SystemImages() const { return FSystemImages.get(); }

private:
    void MakeImages();
    TIconSize FIconSize = icSmall;
    std::unique_ptr<TSystemImageList> FSystemImages;
};
