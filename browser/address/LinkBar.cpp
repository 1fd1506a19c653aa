/*
 * Shows the link-bar folder of the bookmark tree as a tool bar, with a button for a bookmark and a
 * drop-down menu for a folder. Buttons and menus hold bare node pointers while the tree can change
 * at any time, so clicks, folder menus and right-click commands first pass their pointer through
 * Live. WatchTree hooks the tree's change callbacks and gathers a burst of them into one
 * RebuildLinkBar, which waits while a menu of the bar is open. Editing commands go to the bookmark
 * editor, provided it works on the same tree.
 */
#include "browser/address/LinkBar.h"

#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/editor/BookmarkEditor.h"
#include "browser/frame/MainToolbars.h"
#include "browser/pages/MainPages.h"
#include "browser/window/Main.h"
#include "browser/window/MainBookmarkEditor.h"
#include "browser/window/MainMenus.h"
#include "browser/window/MainTexts.h"
#include "platform/AppException.h"
#include "platform/ImageList.h"
#include "platform/MenuCaptions.h"
#include "settings/OptionIndexes.h"
#include "settings/OutsideBrowser.h"
#include "settings/WendlarixOptions.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

const char* const NodeProperty = "LinkBarNode";

// An object without the property gives null, which is how the buttons made from nodes are told
// from the bar's other parts.
TCustomNode* NodeOf(const QObject* O)
{
    return O ? static_cast<TCustomNode*>(O->property(NodeProperty).value<void*>()) : nullptr;
}

QIcon BookmarkIcon(TformMain& Window, TCustomNode* Node)
{
    // The bookmark's own icon comes first. If it has none, or its bytes cannot be read as a
    // picture, the shared image for the node is used, and an index outside the image list gives an
    // empty icon.
    if (TBookmarkItemNode* Item = GetBookmarkItemNode(Node); Item && Item->HasIcon() && Item->GetIcon()) {
        QPixmap P;
        if (P.loadFromData(Item->GetIcon()->Bytes()))
            return QIcon(P);
    }
    auto* M = dynamic_cast<TBaseMenuNode*>(Node);
    TImageList* Images = Window.Menus() ? Window.Menus()->BookmarkImages() : nullptr;
    const int Index = M ? M->GetImageIndex(0) : -1;
    if (!Images || Index < 0 || Index >= Images->Count())
        return QIcon();
    return QIcon(QPixmap::fromImage(Images->Image(Index)));
}

// Captions from the bookmark file show their "&" as it stands.
QString MenuText(const QString& Caption)
{
    return MenuCaption(Caption);
}

}  // namespace

TMainLinkBar::TMainLinkBar(TformMain& Window) : QObject(&Window), FWindow(Window)
{
    // Of() finds the bar by this name among the window's direct children, so the name and the
    // parent belong together.
    setObjectName(QStringLiteral("MainLinkBar"));
    Window.addToolBarBreak(Qt::TopToolBarArea);
    toolbarLink = new QToolBar(QStringLiteral("リンクバー"), &Window);
    toolbarLink->setObjectName(QStringLiteral("toolbarLink"));
    toolbarLink->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Window.addToolBar(Qt::TopToolBarArea, toolbarLink);
    // A right press beside the buttons opens the toolbar menu, as on every bar.
    Window.Toolbars().AttachToolbarPopup(toolbarLink);
    labelLinkBar = new QLabel(QStringLiteral("リンク "), toolbarLink);
    labelLinkBar->setObjectName(QStringLiteral("labelLinkBar"));
    // The label has to be the first thing added: ClearLinkBar keeps the action at position 0 and
    // removes the rest.
    toolbarLink->addWidget(labelLinkBar);

    pmenuLinkBar = new QMenu(&Window);
    pmenuLinkBar->setObjectName(QStringLiteral("pmenuLinkBar"));
    QAction* Copy = pmenuLinkBar->addAction(QStringLiteral("名前と場所をコピー(&C)"));
    Copy->setObjectName(QStringLiteral("pitemLinkBarCopyToClipboardNameWithLocation"));
    connect(Copy, &QAction::triggered, this, [this] {
        // The menu was opened earlier and its node may have gone since, so the commands look
        // FPopupNode up again when they run.
        if (TBaseBookmarkNode* N = Live(FPopupNode))
            QApplication::clipboard()->setText(NameWithLocation(N));
    });
    pmenuLinkBar->addSeparator();
    QAction* Delete = pmenuLinkBar->addAction(QStringLiteral("削除(&D)"));
    Delete->setObjectName(QStringLiteral("pitemLinkBarDelete"));
    connect(Delete, &QAction::triggered, this, [this] {
        TformBookmarkEdit* Editor = EditorOf(Live(FPopupNode));
        if (Editor)
            GuardedCall([&] { Editor->DeleteRowOf(Live(FPopupNode)); });
    });
    QAction* Rename = pmenuLinkBar->addAction(QStringLiteral("名前の変更(&M)"));
    Rename->setObjectName(QStringLiteral("pitemLinkBarRename"));
    connect(Rename, &QAction::triggered, this, [this] {
        TBaseBookmarkNode* N = Live(FPopupNode);
        TformBookmarkEdit* Editor = EditorOf(N);
        // An alias is renamed through its bookmark.
        TBaseBookmarkNode* Target = N && N->GetNodeType() == ntAlias ? GetBookmarkItemNode(N) : N;
        if (!Editor || !Target)
            return;
        // Stays false when the box is cancelled. An empty name that is confirmed goes on to
        // RenameBookmark as it is.
        bool Ok = false;
        const QString Name = QInputDialog::getText(&FWindow, MainTexts::RenameCaption, MainTexts::RenamePrompt,
                                                   QLineEdit::Normal, Target->GetCaption(), &Ok);
        // The node may have gone while the box was open.
        if (Ok && Live(Target) && EditorOf(Target) == Editor)
            GuardedCall([&] { Editor->RenameBookmark(Target, Name); });
    });
    pmenuLinkBar->addSeparator();
    pitemLinkBarOpenExternal = pmenuLinkBar->addAction(QStringLiteral("外部ブラウザで開く(&E)"));
    pitemLinkBarOpenExternal->setObjectName(QStringLiteral("pitemLinkBarOpenExternal"));
    connect(pitemLinkBarOpenExternal, &QAction::triggered, this, [this] {
        TBookmarkItemNode* Item = GetBookmarkItemNode(Live(FPopupNode));
        TWendlarixOptions* O = FWindow.MainOptions();
        if (Item && O)
            OpenURLWithBrowser(&FWindow, Item->Href, O->Browser->GetString(OptionIndex::Browser::ExternalBrowser), true);
    });
    pmenuLinkBar->addSeparator();
    QAction* Property = pmenuLinkBar->addAction(QStringLiteral("プロパティ(&P)"));
    Property->setObjectName(QStringLiteral("pitemLinkBarProperty"));
    connect(Property, &QAction::triggered, this, [this] {
        TBaseBookmarkNode* N = Live(FPopupNode);
        if (TformBookmarkEdit* Editor = EditorOf(N))
            GuardedCall([&] { Editor->EditBookmarkProperties(N); });
    });
    toolbarLink->installEventFilter(this);
}

TMainLinkBar* TMainLinkBar::Of(const TformMain& Window)
{
    return Window.findChild<TMainLinkBar*>(QStringLiteral("MainLinkBar"), Qt::FindDirectChildrenOnly);
}

QList<QToolButton*> TMainLinkBar::Buttons() const
{
    QList<QToolButton*> R;
    // Taken from the actions, so the buttons come in the order shown; the label and the separators
    // drop out.
    for (QAction* A : toolbarLink->actions())
        if (auto* B = qobject_cast<QToolButton*>(toolbarLink->widgetForAction(A)); B && NodeOf(B))
            R.append(B);
    return R;
}

// Answers the editor only while it works on the window's own tree. A null Node gives null, so the
// result of Live can be passed straight in.
TformBookmarkEdit* TMainLinkBar::EditorOf(TBaseBookmarkNode* Node) const
{
    TformBookmarkEdit* Editor = BookmarkEditorOf(FWindow);
    return Node && Editor && Editor->Tree() && Editor->Tree() == FWindow.BookmarkTree() ? Editor : nullptr;
}

// Node is compared as an address and not dereferenced, so a pointer to a deleted node may be
// passed and gives null. The search walks the tree's nodes one by one on each call.
TBaseBookmarkNode* TMainLinkBar::Live(TCustomNode* Node) const
{
    TBookmarkMenuTree* Tree = FWindow.BookmarkTree();
    if (!Tree || !Node)
        return nullptr;
    for (int I = 0; I < Tree->Count(); ++I)
        if (Tree->GetNode(I) == Node)
            return Tree->GetBookmarkNode(I);
    return nullptr;
}

QString TMainLinkBar::NameWithLocation(TCustomNode* Node)
{
    auto* N = dynamic_cast<TBaseMenuNode*>(Node);
    if (!N)
        return QString();
    QString Text = N->GetCaption() + QLatin1String("\r\n");
    if (TBookmarkItemNode* Item = GetBookmarkItemNode(Node))
        Text += Item->Href + QLatin1String("\r\n");
    return Text;
}

void TMainLinkBar::ClearLinkBar()
{
    const QList<QAction*> Items = toolbarLink->actions();
    // Runs from the end down to 1 and so spares the label. Deleting an action made by addWidget
    // deletes its button too, and with the button its folder menu.
    for (qsizetype I = Items.size() - 1; I >= 1; --I) {
        toolbarLink->removeAction(Items[I]);
        delete Items[I];
    }
}

void TMainLinkBar::WatchTree()
{
    TBookmarkMenuTree* Tree = FWindow.BookmarkTree();
    TBookmarkRootNode* Root = Tree ? Tree->GetRootNode() : nullptr;
    if (!Root)
        return;
    // Changes of the link-bar folder come in bursts (an edit, a load): one rebuild follows.
    const auto Chain = [this](std::function<void(TBookmarkRootNode*, uint8_t)> Before) {
        // The callback that was there before is kept and called first, so other listeners of the
        // root go on working.
        return [this, Before](TBookmarkRootNode* R, uint8_t Kind) {
            if (Before)
                Before(R, Kind);
            // Kind 2 is the folder that RebuildLinkBar asks for with GetSpecialFolder(2). Ten
            // changes in a row start one timer, because the flag stays set until the rebuild
            // begins.
            if (Kind == 2 && !FRebuildPending) {
                FRebuildPending = true;
                QTimer::singleShot(0, this, [this] { GuardedCall([&] { RebuildLinkBar(); }); });
            }
        };
    };
    // Each rebuild comes through here. Without this test the same root would be wrapped again
    // every time, and the chain of callbacks would keep growing.
    if (static_cast<const void*>(Root) != FWatchedRoot) {
        FWatchedRoot = Root;
        Root->OnSpecialFolderChanged = Chain(Root->OnSpecialFolderChanged);
        Root->OnSpecialFolderModified = Chain(Root->OnSpecialFolderModified);
    }
}

// Climbs from the active popup through its parents: a submenu belongs to its menu, that menu to
// its button, the button to the bar. The popup itself is returned, not the ancestor that matched,
// since it is the one that closes first.
QMenu* TMainLinkBar::OpenMenu() const
{
    auto* Popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    for (const QWidget* W = Popup; W; W = W->parentWidget())
        if (W == toolbarLink || W == pmenuLinkBar)
            return Popup;
    return nullptr;
}

void TMainLinkBar::RebuildLinkBar()
{
    // Cleared before anything else, so a change that arrives during the rebuild or the wait can
    // ask for another one.
    FRebuildPending = false;
    // The buttons go with the rebuild, and with them the menu open on one of them (or the node
    // the right-click menu was opened for): under an open menu of the bar the rebuild waits
    // until that menu closes. A submenu closing alone leaves its parent open, which is then
    // waited for in turn.
    if (QMenu* Open = OpenMenu()) {
        // Further requests under the same open menu must not connect again, or its closing would
        // start several rebuilds.
        if (FWaitFor != Open) {
            FWaitFor = Open;
            connect(
                Open, &QMenu::aboutToHide, this,
                [this] {
                    FWaitFor = nullptr;
                    // aboutToHide comes while the menu is still closing. Rebuilding right there
                    // could delete the menu inside its own signal, so the rebuild is left to the
                    // event loop.
                    QTimer::singleShot(0, this, [this] { GuardedCall([&] { RebuildLinkBar(); }); });
                },
                Qt::SingleShotConnection);
        }
        return;
    }
    toolbarLink->setUpdatesEnabled(false);
    // Drawing is switched on again on every way out, including the early return for a missing
    // tree.
    const auto Restore = qScopeGuard([this] { toolbarLink->setUpdatesEnabled(true); });
    ClearLinkBar();
    TBookmarkMenuTree* Tree = FWindow.BookmarkTree();
    TBookmarkRootNode* Root = Tree ? Tree->GetRootNode() : nullptr;
    if (!Root)
        return;
    WatchTree();
    TCustomNode* Folder = Root->GetSpecialFolder(2);
    // A tree without a link-bar folder shows the children of its root instead.
    if (!Folder)
        Folder = Root;
    // The limit is on the folder's children, so separators and skipped nodes use up places as
    // well.
    const int Count = std::min(Folder->ChildCount(), LinkBarMaxButtons);
    for (int I = 0; I < Count; ++I) {
        auto* N = dynamic_cast<TBaseMenuNode*>(Folder->Children(I));
        if (!N)
            continue;
        if (N->GetNodeType() == ntSeparator) {
            toolbarLink->addSeparator();
            continue;
        }
        auto* B = new QToolButton(toolbarLink);
        B->setProperty(NodeProperty, QVariant::fromValue<void*>(N));
        B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        B->setIcon(ImageOf(N));
        B->setMaximumWidth(LinkBarButtonMaxWidth);
        // The text gets what is left of the button's width: a maximum of 160 would leave 160 - 16
        // - 24 = 120 pixels.
        const int TextRoom = LinkBarButtonMaxWidth - 16 - 24;
        // Shortened before the "&" is doubled, so the width is measured on the text as it will be
        // seen and the cut cannot split a doubled "&".
        B->setText(MenuText(B->fontMetrics().elidedText(N->GetCaption(), Qt::ElideRight, TextRoom)));
        if (N->GetNodeType() == ntFolder) {
            auto* Menu = new QMenu(B);
            // The menu is filled when it opens, so the rebuild does not read the folder's contents
            // and the menu shows them as they are then.
            connect(Menu, &QMenu::aboutToShow, this, [this, Menu, B] { FillFolderMenu(Menu, NodeOf(B)); });
            B->setMenu(Menu);
            B->setPopupMode(QToolButton::InstantPopup);
        } else {
            if (TBookmarkItemNode* Item = GetBookmarkItemNode(N))
                B->setToolTip(Item->Href);
            connect(B, &QToolButton::clicked, this, [this, B] { GuardedCall([&] { LinkBarItemClick(NodeOf(B)); }); });
        }
        B->installEventFilter(this);
        toolbarLink->addWidget(B);
    }
}

QIcon TMainLinkBar::ImageOf(TCustomNode* Node) const
{
    return FShowImages ? BookmarkIcon(FWindow, Node) : QIcon();
}

void TMainLinkBar::SetShowImages(bool Show)
{
    FShowImages = Show;
    // Only the buttons need a new icon here; folder menus ask ImageOf again the next time they
    // open.
    for (QToolButton* B : Buttons())
        if (TBaseBookmarkNode* N = Live(NodeOf(B)))
            B->setIcon(ImageOf(N));
        else
            B->setIcon(QIcon());
}

void TMainLinkBar::FillFolderMenu(QMenu* Menu, TCustomNode* Folder)
{
    // Emptied before the lookup, so a folder that has gone leaves an empty menu and not its old
    // entries.
    Menu->clear();
    TBaseBookmarkNode* F = Live(Folder);
    if (!F)
        return;
    for (int I = 0; I < F->ChildCount(); ++I) {
        auto* N = dynamic_cast<TBaseMenuNode*>(F->Children(I));
        if (!N)
            continue;
        if (N->GetNodeType() == ntSeparator) {
            Menu->addSeparator();
        } else if (N->GetNodeType() == ntFolder) {
            QMenu* Sub = Menu->addMenu(ImageOf(N), MenuText(N->GetCaption()));
            // One level is filled at a time: the submenu's contents are read when it opens, and N
            // passes through Live again at that point.
            connect(Sub, &QMenu::aboutToShow, this, [this, Sub, N] { FillFolderMenu(Sub, N); });
        } else {
            QAction* A = Menu->addAction(ImageOf(N), MenuText(N->GetCaption()));
            if (TBookmarkItemNode* Item = GetBookmarkItemNode(N))
                A->setStatusTip(Item->Href);
            connect(A, &QAction::triggered, this, [this, N] { GuardedCall([&] { LinkBarItemClick(N); }); });
        }
    }
}

void TMainLinkBar::LinkBarItemClick(TCustomNode* Node)
{
    TBookmarkItemNode* Item = GetBookmarkItemNode(Live(Node));
    TWendlarixOptions* O = FWindow.MainOptions();
    if (!Item || Item->Href.isEmpty())
        return;
    // Without options the last argument is false.
    FWindow.Pages().OpenURL(Item->Href, nullptr, O && O->LinkBar->GetBoolean(OptionIndex::LinkBar::NewTabOpen));
}

void TMainLinkBar::PopupFor(QToolButton* Button, const QPoint& Global)
{
    TCustomNode* N = NodeOf(Button);
    if (!N)
        return;
    // popup() returns before a command is chosen, so the node is kept here for the commands.
    FPopupNode = N;
    auto* M = dynamic_cast<TBaseMenuNode*>(N);
    // Set at every opening, since the one menu serves all buttons: shown for bookmarks and
    // aliases, hidden for folders.
    pitemLinkBarOpenExternal->setVisible(M && (M->GetNodeType() == ntItem || M->GetNodeType() == ntAlias));
    pmenuLinkBar->popup(Global);
}

bool TMainLinkBar::eventFilter(QObject* Watched, QEvent* Event)
{
    // A button's right press opened the bar's own menu; the context-menu event that follows it
    // would open the tool bar's menu on top.
    if (Event->type() == QEvent::ContextMenu && qobject_cast<QToolButton*>(Watched) && NodeOf(Watched)) {
        Event->accept();
        return true;
    }
    if (Event->type() == QEvent::MouseButtonPress) {
        auto* M = static_cast<QMouseEvent*>(Event);
        if (M->button() == Qt::RightButton) {
            // A press on the bar itself gives a null button here: PopupFor does nothing and the
            // answer is false, so the bar's own toolbar menu still gets the press.
            PopupFor(qobject_cast<QToolButton*>(Watched), M->globalPosition().toPoint());
            return qobject_cast<QToolButton*>(Watched) != nullptr;
        }
    }
    return QObject::eventFilter(Watched, Event);
}

void RebuildLinkBar(TformMain& Window)
{
    // Does nothing while the window has no link bar.
    if (TMainLinkBar* Bar = TMainLinkBar::Of(Window))
        Bar->RebuildLinkBar();
}
