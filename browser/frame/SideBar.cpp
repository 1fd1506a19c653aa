/*
 * Builds the side bar and turns its few state flags into a widget arrangement. The setters record
 * a flag or width; those that change whether, where or how the bar is shown go through
 * ApplyVisibility, which moves the panel between the splitter and a free position over the pages.
 * Page changes from either tab row, a menu item or code meet in SetActivePageIndex, which brings
 * both rows into line and then updates the caption and calls OnPageChange. FWidth outlives hiding,
 * maximizing and a change of side, so each later layout starts from it.
 */
#include "browser/frame/SideBar.h"
#include "browser/frame/SideBarCaption.h"

#include "RUV/RuvImages.h"
#include "browser/stores/StoreSteps.h"
#include "browser/window/MainServices.h"
#include "controls/FlatTabs.h"
#include "controls/altSplitter.h"
#include "controls/TBXToolbarCustomizer.h"
#include "platform/ImageList.h"
#include "settings/SideFiles.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QScopedValueRollback>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

struct TPageInfo {
    const char* Name;
    QString Hint;
};

// The order is that of TSideBarPage. The same index picks the sheet, the strip tab, the image in
// the strip and the offset from SideBarFirstPageTag, so an entry can't be moved on its own.
const std::array<TPageInfo, SideBarPageCount>& PageInfos()
{
    static const std::array<TPageInfo, SideBarPageCount> Infos{{
        {"pageBookmark", QStringLiteral("ブックマーク")},
        {"pageGroup", QStringLiteral("グループ")},
        {"pageBrowsers", QStringLiteral("ウインドウ")},
        {"pageHistory", QStringLiteral("履歴")},
        {"pageRecentry", QStringLiteral("最近閉じたページ")},
        {"pageSearchResult", QStringLiteral("検索結果")},
    }};
    return Infos;
}

struct TButtonInfo {
    const char* Name;
    const char* Icon;  // by its name in the icon theme, as the tab strip's end buttons
    QStyle::StandardPixmap Fallback;
    QString Hint;
    // A button with this set is checkable and shows a state; the close button just acts.
    bool Toggle;
};

// The position matters: BuildCaption connects the buttons by index, SetFloating ticks number 1 and
// SetSideTabVisible number 2.
const std::array<TButtonInfo, 4>& ButtonInfos()
{
    static const std::array<TButtonInfo, 4> Infos{{
        {"btnToggleBookmarkSingleClickMode", "input-mouse-click-left", QStyle::SP_ArrowForward,
         QStringLiteral("ブックマークをシングルクリックで開きます"), true},
        {"btnVisualToggleAutoHideSideBar", "view-hidden", QStyle::SP_TitleBarShadeButton,
         QStringLiteral("必要のなくなったサイドバーを自動で隠します"), true},
        {"btnVisualToggleSideTab", "tab-detach", QStyle::SP_FileDialogListView, QStringLiteral("サイドバータブを表示します"),
         true},
        {"btnCloseSideBar", "window-close", QStyle::SP_TitleBarCloseButton, QStringLiteral("サイドバーを閉じます"), false},
    }};
    return Infos;
}

const QString SSideBarStrip = QStringLiteral("SideBar.bmp");

}  // namespace

// The order of construction counts. The image list comes before the tab rows that take it, the
// strip before BuildPages, which adds tabs to it, and the caption before the first
// SetActivePageIndex, which writes its text.
TSideBar::TSideBar(TMainServices& Services, QWidget* PagePanel, QWidget* Parent)
    : QWidget(Parent), FServices(Services), FPagePanel(PagePanel)
{
    setObjectName(QStringLiteral("panelClient2"));
    imgsSideBar = new TImageList(16, 16, this);
    imgsSideBar->setObjectName(QStringLiteral("imgsSideBar"));
    const QString Strip = DefaultFilesDir() + SSideBarStrip;
    // Without the strip file the load is skipped and the image list stays as it was created.
    if (QFileInfo(Strip).isFile())
        RunStoreStep(QStringLiteral("not loaded: ") + Strip, [&] { LoadImageStrip(*imgsSideBar, Strip, clNone); });

    auto* Row = new QHBoxLayout(this);
    Row->setContentsMargins(0, 0, 0, 0);
    Row->setSpacing(0);
    tabsSideBar = new TFlatTabControl(this);
    tabsSideBar->setObjectName(QStringLiteral("tabsSideBar"));
    tabsSideBar->SetTabPosition(tpLeft);
    tabsSideBar->SetImages(imgsSideBar);
    tabsSideBar->setFixedWidth(23);
    tabsSideBar->hide();
    Row->addWidget(tabsSideBar);

    panelSideBar = new QWidget(this);
    panelSideBar->setObjectName(QStringLiteral("panelSideBar"));
    // The edge is in no layout; PlaceFloating positions it by hand inside the panel.
    FSizingEdge = new QWidget(panelSideBar);
    FSizingEdge->setObjectName(QStringLiteral("panelSideBarSizingEdge"));
    FSizingEdge->setCursor(Qt::SizeHorCursor);
    FSizingEdge->installEventFilter(this);
    FSizingEdge->hide();
    auto* Column = new QVBoxLayout(panelSideBar);
    Column->setContentsMargins(0, 0, 0, 0);
    auto* Middle = new QWidget(panelSideBar);
    Middle->setObjectName(QStringLiteral("panelSideBarMiddle"));
    Column->addWidget(Middle);
    auto* Inner = new QVBoxLayout(Middle);
    Inner->setContentsMargins(0, 0, 0, 0);
    Inner->setSpacing(0);
    BuildCaption(Middle);
    BuildPages(Middle);

    Splitter1 = new TaltSplitter(alLeft, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setToolTip(QStringLiteral("[Ctrl + ←→] でパネルサイズを切り換える事ができます"));
    Row->addWidget(Splitter1, 1);
    PlaceInSplitter();
    // Brings both rows and the caption to the first page. OnPageChange can't be set yet, so nobody
    // outside hears of it.
    SetActivePageIndex(0);
}

TSideBar::~TSideBar() = default;

void TSideBar::BuildCaption(QWidget* Frame)
{
    auto* Line = new QWidget(Frame);
    Line->setObjectName(QStringLiteral("Panel1"));
    auto* Row = new QHBoxLayout(Line);
    Row->setContentsMargins(0, 0, 3, 0);
    Row->setSpacing(1);
    // The resources are passed as a function and not as a value, since the window makes the
    // caption settings after the side bar.
    SideBarCaption = new TSideBarCaption([this] { return FServices.SideBarCaptionResources(); }, Frame, Line);
    SideBarCaption->OnMouseDown = [this] { FocusSideBarTree(); };
    Row->addWidget(SideBarCaption, 1);
    for (size_t I = 0; I < FButtons.size(); ++I) {
        const TButtonInfo& Info = ButtonInfos()[I];
        auto* B = new QToolButton(Line);
        B->setObjectName(QLatin1String(Info.Name));
        B->setIcon(QIcon::fromTheme(QLatin1String(Info.Icon), style()->standardIcon(Info.Fallback)));
        B->setIconSize(QSize(12, 12));
        B->setToolTip(Info.Hint);
        B->setFixedSize(15, 15);
        B->setAutoRaise(true);
        B->setCheckable(Info.Toggle);
        Row->addWidget(B);
        FButtons[I] = B;
    }
    // The toggles show the state the commands set: a click runs the command, which sets them back.
    connect(FButtons[0], &QToolButton::clicked, this, [this](bool On) {
        // On is the state after the click, as a checkable button flips before it signals. This
        // class keeps no flag for the single click mode, so without a hook the tick on the button
        // is the whole state.
        ButtonClicked(OnSingleClickModeClick, [this, On] { FButtons[0]->setChecked(On); });
    });
    connect(FButtons[1], &QToolButton::clicked, this, [this](bool On) {
        ButtonClicked(OnAutoHideClick, [this, On] { SetFloating(On); });
    });
    connect(FButtons[2], &QToolButton::clicked, this, [this](bool On) {
        ButtonClicked(OnSideTabClick, [this, On] { SetSideTabVisible(On); });
    });
    connect(FButtons[3], &QToolButton::clicked, this, [this] {
        ButtonClicked(OnCloseClick, [this] { SetSideBarVisible(false); });
    });
    Frame->layout()->addWidget(Line);
}

void TSideBar::BuildPages(QWidget* Frame)
{
    pagesSideBar = new TFlatPageControl(Frame);
    pagesSideBar->setObjectName(QStringLiteral("pagesSideBar"));
    pagesSideBar->SetImages(imgsSideBar);
    for (int I = 0; I < SideBarPageCount; ++I) {
        const TPageInfo& Info = PageInfos()[size_t(I)];
        auto* Sheet = new TFlatTabSheet(pagesSideBar);
        Sheet->setObjectName(QLatin1String(Info.Name));
        Sheet->SetImageIndex(I);
        auto* L = new QVBoxLayout(Sheet);
        L->setContentsMargins(0, 0, 0, 0);
        // One strip tab for each sheet, so an index means the same page in both rows.
        tabsSideBar->Tabs()->Add(QString());
    }
    // The handlers are set once the tabs are in, so filling the rows can't call
    // SetActivePageIndex.
    pagesSideBar->OnChange = [this](TObject*) { SetActivePageIndex(pagesSideBar->GetActivePageIndex()); };
    tabsSideBar->OnChange = [this](TObject*) { SetActivePageIndex(tabsSideBar->ActiveIndex()); };
    // A press on the strip opens a closed bar too; a click on a page tab goes on to its tree;
    // both rows show the page's name as the tab's hint.
    pagesSideBar->installEventFilter(this);
    tabsSideBar->installEventFilter(this);
    // The cast is needed for the stretch argument, and holds because the constructor gave this
    // frame a QVBoxLayout.
    static_cast<QBoxLayout*>(Frame->layout())->addWidget(pagesSideBar, 1);
}

QWidget* TSideBar::Caption() const { return SideBarCaption; }

QWidget* TSideBar::Page(int Index) const
{
    return Index >= 0 && Index < pagesSideBar->GetPageCount() ? pagesSideBar->GetPage(Index) : nullptr;
}

int TSideBar::ActivePageIndex() const { return pagesSideBar->GetActivePageIndex(); }

QString TSideBar::PageHint(int Index)
{
    return Index >= 0 && Index < SideBarPageCount ? PageInfos()[size_t(Index)].Hint : QString();
}

QString TSideBar::PageCaption(int Index)
{
    return Index == sbpSearchResult ? QStringLiteral("pageSearchResult") : QString();
}

void TSideBar::SetActivePageIndex(int Index)
{
    // Setting a row can call its OnChange, which leads back here. For a click on strip tab 3, the
    // page control is set to 3, any call back from it stops at FSyncing, and the page change is
    // reported once.
    if (Index < 0 || Index >= SideBarPageCount || FSyncing)
        return;
    {
        // The tab rows follow the page without telling back.
        const QScopedValueRollback<bool> Sync(FSyncing, true);
        if (pagesSideBar->GetActivePageIndex() != Index)
            pagesSideBar->SetActivePageIndex(Index);
        if (tabsSideBar->ActiveIndex() != Index)
            tabsSideBar->SetActiveIndex(Index);
    }
    // Runs after the guard is released, so an OnPageChange handler may itself switch the page. It
    // also runs when Index was already active, which refreshes the caption.
    pagesSideBarChange(Index);
}

void TSideBar::pagesSideBarChange(int Index)
{
    SideBarCaption->SetText(PageHint(Index));
    if (OnPageChange)
        OnPageChange(Index);
}

void TSideBar::ButtonClicked(const std::function<void()>& Hook, const std::function<void()>& Fallback)
{
    if (Hook)
        Hook();
    else
        Fallback();
}

// A hidden bar opens toward the middle whichever side it stands on.
void TSideBar::Open()
{
    // While the bar is shown OnOpen is not run, so choosing another page doesn't repeat the
    // opening command.
    if (FVisible)
        return;
    if (OnOpen)
        OnOpen();
    else
        SetSideBarVisible(true);
}

void TSideBar::ShowSideBarPage(int Tag)
{
    // Tag 12073 gives index 3, the history page; a tag outside the range neither opens the bar nor
    // changes the page.
    const int Index = Tag - SideBarFirstPageTag;
    if (Index < 0 || Index >= SideBarPageCount)
        return;
    Open();
    SetActivePageIndex(Index);
}

void TSideBar::AddPageItems(QMenu* Menu, QAction* Before, QWidget* Window)
{
    static const char* const Names[SideBarPageCount] = {"mitemShowBookmark", "mitemShowGroup",   "mitemShowWindow",
                                                        "mitemShowHistory",  "mitemShowRecentry", "mitemShowSearchResult"};
    for (int I = 0; I < SideBarPageCount; ++I) {
        auto* Item = new QAction(PageHint(I), Menu);
        Item->setObjectName(QLatin1String(Names[I]));
        // The digit keys have consecutive codes, so index 5 gives Ctrl+6.
        Item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + I)));
        Item->setShortcutContext(Qt::WindowShortcut);
        Item->setStatusTip(QStringLiteral("サイドバーの「%1」を表示します").arg(PageHint(I)));
        Item->setIcon(QIcon(QPixmap::fromImage(imgsSideBar->Image(I))));
        SetItemTag(Item, TTBCommandKey{SideBarFirstPageTag + I});
        connect(Item, &QAction::triggered, this, [this, I] { ShowSideBarPage(SideBarFirstPageTag + I); });
        Menu->insertAction(Before, Item);
        // Window gets the action too, so that the shortcut doesn't depend on the menu alone. A
        // null Before appends the items to the menu.
        Window->addAction(Item);
    }
    Menu->insertSeparator(Before);
}

void TSideBar::tabsSideBarMouseDown(int Index)
{
    if (Index < 0 || Index >= SideBarPageCount)
        return;
    // The page is set before the focus, because FocusSideBarTree looks for the tree on the active
    // page. A press outside the tabs (-1) has already returned and doesn't open the bar.
    SetActivePageIndex(Index);
    Open();
    FocusSideBarTree();
}

QWidget* TSideBar::FindSideBarTree() const
{
    QWidget* Sheet = Page(ActivePageIndex());
    return Sheet ? Sheet->findChild<QTreeView*>() : nullptr;
}

void TSideBar::FocusSideBarTree()
{
    if (QWidget* Tree = FindSideBarTree())
        Tree->setFocus(Qt::OtherFocusReason);
}

// --- states

void TSideBar::ApplyVisibility()
{
    // Floating takes effect only while docked. A floating bar that is hidden or maximized goes
    // back into the splitter, where it can fill the area once the page panel is hidden.
    const bool Float = FFloating && Docked();
    // Asking the splitter where the panel is makes the move happen on a real change only, so this
    // function can be called repeatedly.
    if (Float && Splitter1->indexOf(panelSideBar) >= 0) {
        // Out of the splitter: the pages take the whole row and the bar lies over them.
        panelSideBar->setParent(this);
        // Lying over the pages the panel must paint its own background, or what is behind it would
        // show through.
        panelSideBar->setAutoFillBackground(true);
    } else if (!Float && Splitter1->indexOf(panelSideBar) < 0) {
        // The splitter holds just the page panel at this point, so slot 1 is to its right and slot
        // 0 to its left.
        Splitter1->insertWidget(FRight ? 1 : 0, panelSideBar);
        Splitter1->setStretchFactor(Splitter1->indexOf(panelSideBar), 0);
        Splitter1->setStretchFactor(Splitter1->indexOf(FPagePanel), 1);
    }
    // Floating, the frame keeps a sizing edge of its own on the pages' side.
    panelSideBar->layout()->setContentsMargins(Float && FRight ? Sensitive : 0, 0, Float && !FRight ? Sensitive : 0, 0);
    // The margin set above keeps 4 pixels clear for the edge, on the left of a right-hand bar and
    // on the right of a left-hand one.
    FSizingEdge->setVisible(Float);
    // This has to follow the moves above: Qt hides a widget when its parent changes, so a floated
    // panel would otherwise stay invisible.
    panelSideBar->setVisible(FVisible);
    FPagePanel->setVisible(!(FVisible && FMaximized));
    // Hidden or maximized, neither branch runs and FWidth waits for the next docking.
    if (Float)
        PlaceFloating();
    else if (Docked())
        SetSideBarWidth(FWidth);
}

void TSideBar::PlaceFloating()
{
    const QRect Area = Splitter1->geometry();
    // Only the drawn width is cut to the area. FWidth stays, so the bar grows back when the window
    // does.
    const int W = std::min(FWidth, Area.width());
    // QRect::right() is the last pixel inside, hence the +1: for an area from x 23 with width 600,
    // right() is 622 and a 280 wide right-hand bar starts at 343.
    panelSideBar->setGeometry(FRight ? Area.right() + 1 - W : Area.left(), Area.top(), W, Area.height());
    panelSideBar->raise();
    // These coordinates are the panel's own: for W = 280 the edge of a left-hand bar starts at
    // 276.
    FSizingEdge->setGeometry(FRight ? 0 : W - Sensitive, 0, Sensitive, Area.height());
    FSizingEdge->raise();
}

void TSideBar::SetFloating(bool Value)
{
    FFloating = Value;
    // Blocked so that setting the tick to match the state sends no signal from the button.
    const QSignalBlocker B(FButtons[1]);
    FButtons[1]->setChecked(Value);
    ApplyVisibility();
}

bool TSideBar::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == tabsSideBar || Watched == pagesSideBar)
        return TabRowEvent(static_cast<TCustomFlatTabControl*>(Watched), Event);
    // The edge reacts only while the bar really floats; docked, the splitter handle does the
    // sizing.
    if (Watched != FSizingEdge || !FFloating || !Docked())
        return QWidget::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        auto* M = static_cast<QMouseEvent*>(Event);
        if (M->button() != Qt::LeftButton)
            break;
        // Screen coordinates are used because the edge moves with the drag, which would shift
        // positions measured relative to it.
        FDragX = int(M->globalPosition().x());
        FDragWidth = FWidth;
        return true;
    }
    case QEvent::MouseMove:
        if (FDragX >= 0) {
            // Measured from the start of the drag and not from the last move, so what the limits
            // cut off doesn't add up.
            const int Delta = int(static_cast<QMouseEvent*>(Event)->globalPosition().x()) - FDragX;
            // A right-hand bar grows when the pointer goes left: from 280, a Delta of -30 gives
            // 310. The lower limit is 8, and the inner max keeps the upper limit from falling
            // below it, which std::clamp requires.
            FWidth = std::clamp(FDragWidth + (FRight ? -Delta : Delta), 2 * Sensitive, std::max(2 * Sensitive, width()));
            PlaceFloating();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (FDragX >= 0) {
            FDragX = -1;
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(Watched, Event);
}

bool TSideBar::TabRowEvent(TCustomFlatTabControl* Row, QEvent* Event)
{
    auto TabAt = [Row](const QPointF& Pos) { return Row->IndexOfTabAt(int(Pos.x()), int(Pos.y())); };
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
        // The press is handled here and still reaches the row, since false is returned below.
        if (Row == tabsSideBar && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
            tabsSideBarMouseDown(TabAt(static_cast<QMouseEvent*>(Event)->position()));
        break;
    case QEvent::MouseButtonRelease:
        // Focus moves on the release, after the row has received the press. A release outside the
        // tabs leaves the focus alone.
        if (Row == pagesSideBar && TabAt(static_cast<QMouseEvent*>(Event)->position()) >= 0)
            FocusSideBarTree();
        break;
    case QEvent::ToolTip: {
        auto* Help = static_cast<QHelpEvent*>(Event);
        const int Tab = TabAt(Help->pos());
        if (Tab >= 0 && Tab < SideBarPageCount)
            QToolTip::showText(Help->globalPos(), PageHint(Tab), Row);
        else
            QToolTip::hideText();
        // Reported as handled, so the row's own tooltip handling doesn't run as well.
        return true;
    }
    default:
        break;
    }
    return false;
}

void TSideBar::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    // No layout manages the floating panel, so it must be placed again after each resize.
    if (FFloating && Docked())
        PlaceFloating();
}

void TSideBar::SetSideBarVisible(bool Value)
{
    FVisible = Value;
    // Hiding also ends the maximized state, so the next opening shows the bar beside the pages.
    if (!Value)
        FMaximized = false;
    ApplyVisibility();
}

void TSideBar::SetMaximized(bool Value)
{
    FMaximized = Value;
    // Filling the area implies being shown. Switching it off leaves the bar visible and docked.
    if (Value)
        FVisible = true;
    ApplyVisibility();
}

int TSideBar::SideBarWidth() const { return FWidth; }

void TSideBar::SetSideBarWidth(int Width)
{
    FWidth = std::max(0, Width);
    if (FFloating && Docked()) {
        PlaceFloating();
        return;
    }
    // With fewer than two children there are no two sizes to share out; the width is kept in
    // FWidth for later.
    if (Splitter1->count() < 2)
        return;
    // The bar keeps its width; the pages take what is left (before the first layout the
    // splitter gives them the room it gets, by their stretch).
    const int Rest = std::max(1, Splitter1->width() - FWidth - Splitter1->handleWidth());
    // Sizes go in child order. With a splitter 1000 wide, a handle of 5 and a bar of 280, Rest is
    // 715, so a right-hand bar gets {715, 280}.
    Splitter1->setSizes(FRight ? QList<int>{Rest, FWidth} : QList<int>{FWidth, Rest});
}

void TSideBar::SetRightSide(bool Value)
{
    if (FRight == Value)
        return;
    FRight = Value;
    // The splitter's neighbour is fixed by its alignment: a splitter of the other side takes over.
    TaltSplitter* Old = Splitter1;
    Splitter1 = new TaltSplitter(Value ? alRight : alLeft, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setToolTip(Old->toolTip());
    Splitter1->SetRestorePos(Old->RestorePos());
    auto* Row = static_cast<QHBoxLayout*>(layout());
    // replaceWidget returns the old layout item, which now belongs to the caller. Deleting it
    // doesn't delete the splitter.
    delete Row->replaceWidget(Old, Splitter1);
    Row->removeWidget(tabsSideBar);
    // The strip stays on the outer side: after the splitter for a right-hand bar, before it for a
    // left-hand one.
    Row->insertWidget(Value ? 1 : 0, tabsSideBar);
    // Moves the panel and the pages out of the old splitter. This must happen before the old one
    // is destroyed, or they would go with it. A floating panel goes in as well, and
    // ApplyVisibility takes it out again.
    PlaceInSplitter();
    Old->deleteLater();
    // Until it is deleted from the event loop the old splitter is still a child, so it gives up
    // its name and a search for Splitter1 finds the new one.
    Old->setObjectName(QString());
    tabsSideBar->SetTabPosition(Value ? tpRight : tpLeft);
    // The floating bar is placed by the new splitter's geometry.
    Splitter1->show();
    // The layout is carried out now and not at the next event, because ApplyVisibility may read
    // the splitter's geometry straight away.
    Row->invalidate();
    Row->activate();
    ApplyVisibility();
}

void TSideBar::PlaceInSplitter()
{
    // An index past the end appends. For a right-hand bar in an empty splitter the panel goes in
    // first, and the pages then take slot 0 in front of it.
    Splitter1->insertWidget(FRight ? 1 : 0, panelSideBar);
    Splitter1->insertWidget(FRight ? 0 : 1, FPagePanel);
    Splitter1->setStretchFactor(Splitter1->indexOf(panelSideBar), 0);
    Splitter1->setStretchFactor(Splitter1->indexOf(FPagePanel), 1);
    // Neither side can be dragged shut, so a drag can't record a collapsed bar as its width.
    Splitter1->setChildrenCollapsible(false);
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] {
        const QList<int> S = Splitter1->sizes();
        // The sizes give the docked width only with both children present and the bar shown beside
        // the pages; otherwise they would overwrite the remembered one.
        if (S.size() == 2 && FVisible && !FMaximized)
            FWidth = FRight ? S[1] : S[0];
    });
}

void TSideBar::SetSideTabVisible(bool Value)
{
    FSideTabVisible = Value;
    tabsSideBar->setVisible(Value);
    // One row of page tabs is enough: the strip's, else the pages' own.
    pagesSideBar->SetTabHeight(Value ? -1 : 0);
    if (FFloating && Docked()) {
        // Showing or hiding the 23 pixel strip shifts the splitter, so the layout must settle
        // before the floating bar is placed by it.
        layout()->activate();
        PlaceFloating();
    }
    const QSignalBlocker B(FButtons[2]);
    FButtons[2]->setChecked(Value);
}
