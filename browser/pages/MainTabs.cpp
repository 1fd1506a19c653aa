// The page tab strip and the layer strip of the main window: switching the shown page, drawing
// each tab with its page's state, the configurable mouse actions on tabs, the caption hint,
// dragging a tab as an address, and switching layers.
#include "browser/pages/MainPages.h"
#include "browser/stores/MainStores.h"
#include "browser/frame/MainStatusBar.h"

#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/MainOptionIndexes.h"
#include "controls/FlatTabs.h"
#include "platform/AppException.h"
#include "platform/Graphics.h"
#include "RUV/RuvImages.h"
#include "settings/SideFiles.h"
#include "platform/ImageList.h"
#include "settings/WendlarixOptions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTimer>
#include <QToolTip>

// Hands the strip's mouse input to the window's handlers; the strip still sees every event.
class TTabStripInput : public QObject {
public:
    // Parented to Main, so Qt deletes the filter together with the object that FMain points to.
    explicit TTabStripInput(TMainPages* Main) : QObject(Main), FMain(Main) {}

protected:
    // FMousePos is stored before a handler runs, because TabMouseAction finds its tab from that
    // field and not from the handler's argument. The filter answers false on every path, so the
    // strip goes on to process the event itself.
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched != FMain->tabsBrowser)
            return false;
        const auto Run = [&](auto&& Fn) { GuardedCall(Fn); };
        switch (Event->type()) {
        case QEvent::MouseButtonPress: {
            auto* E = static_cast<QMouseEvent*>(Event);
            FMain->FMousePos = E->position().toPoint();
            Run([&] { FMain->tabsBrowserMouseDown(E->button(), FMain->FMousePos); });
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* E = static_cast<QMouseEvent*>(Event);
            FMain->FMousePos = E->position().toPoint();
            Run([&] { FMain->tabsBrowserMouseUp(E->button(), FMain->FMousePos); });
            break;
        }
        // Qt sends the second press of a double click as this event instead of MouseButtonPress,
        // so it does not arm a drag through tabsBrowserMouseDown.
        case QEvent::MouseButtonDblClick: {
            auto* E = static_cast<QMouseEvent*>(Event);
            FMain->FMousePos = E->position().toPoint();
            if (E->button() == Qt::LeftButton)
                Run([&] { FMain->tabsBrowserDblClick(FMain->FMousePos); });
            break;
        }
        // Moves arrive with no button held too, since CreatePageComponents turns on mouse
        // tracking; the caption hint depends on that.
        case QEvent::MouseMove: {
            auto* E = static_cast<QMouseEvent*>(Event);
            FMain->FMousePos = E->position().toPoint();
            Run([&] { FMain->tabsBrowserMouseMove(FMain->FMousePos); });
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    TMainPages* FMain;
};

namespace {

const QString TabMimeType = QStringLiteral("application/x-wendlarix-tab");

// The six tab images: unread, read, locked unread, locked read, loading, no page.
QImage TabStateImage(int Index)
{
    QImage Img(16, 16, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted on it.
    Img.fill(Qt::transparent);
    QPainter P(&Img);
    P.setRenderHint(QPainter::Antialiasing);
    if (Index == 5) {
        P.setPen(QColor(128, 128, 128));
        P.drawRect(2, 2, 11, 11);
        return Img;
    }
    if (Index == 4) {
        P.setPen(QPen(QColor(230, 140, 0), 2));
        // Qt measures arcs in sixteenths of a degree, counterclockwise from three o'clock. This
        // one starts at the top and sweeps 270 degrees, leaving the upper right quarter open.
        P.drawArc(QRect(2, 2, 12, 12), 90 * 16, 270 * 16);
        return Img;
    }
    // The index is the same sum that TabImageIndex builds, 2 for locked plus 1 for read, so 3 is
    // locked and read.
    const bool Read = Index == 1 || Index == 3;
    const bool Locked = Index == 2 || Index == 3;
    P.setPen(QColor(70, 70, 70));
    P.setBrush(Read ? QColor(220, 220, 220) : QColor(90, 150, 240));
    P.drawRect(3, 1, 9, 13);
    if (Locked) {
        P.setBrush(QColor(200, 150, 0));
        P.setPen(QColor(90, 60, 0));
        P.drawRect(7, 9, 8, 6);
        P.setBrush(Qt::NoBrush);
        P.drawArc(QRect(8, 5, 6, 7), 0, 180 * 16);
    }
    return Img;
}

}  // namespace

void TMainPages::CreatePageComponents()
{
    // Created first, because the layer strip below takes its first entry from layer 0 of this
    // manager.
    FLayerManager = std::make_unique<TBrowserLayerManager>();
    // The page area shows this blank sheet while no page is active.
    auto* Blank = new QWidget(pageBrowser);
    Blank->setObjectName(QStringLiteral("pageBlank"));
    pageBrowser->addWidget(Blank);

    // The shipped strip of tab states; a window without the shipped defaults draws its own.
    imgsBrowserState = new TImageList(16, 16, this);
    if (const QString Strip = DefaultFilesDir() + QStringLiteral("BrowserTab.bmp"); QFileInfo(Strip).isFile())
        GuardedCall([&] { LoadImageStrip(*imgsBrowserState, Strip, clNone); });
    // Tops the list up to six from whatever was loaded, so each index TabImageIndex can return has
    // a picture. With four images loaded, only 4 and 5 are drawn here; with none, all six are.
    for (int I = imgsBrowserState->Count(); I < 6; ++I)
        imgsBrowserState->Add(TabStateImage(I));
    tabsBrowser->SetImages(imgsBrowserState);
    tabsBrowser->OnChange = [this](TObject* Sender) { tabsBrowserChange(Sender); };
    tabsBrowser->OnChanging = [this](TObject* Sender, bool& Allow) { FlatTabsChanging(Sender, Allow); };
    // Index is used both ways: it comes in as the tab's position and goes out as the image number.
    tabsBrowser->OnGetImageIndex = [this](TObject*, int& Index) { Index = TabImageIndex(Index); };
    tabsBrowser->OnDrawTab = [this](TObject* Sender, QPainter* Canvas, int Index, const TRect& R) {
        tabsBrowserDrawTab(Sender, Canvas, Index, R);
    };
    // No menu is handed back to the strip. TabMouseAction opens pmenuTabsBrowser itself when the
    // configured code is 1, and it needs FMousePos set from Pt beforehand.
    tabsBrowser->OnGetPopupMenu = [this](TObject*, int, const QPoint& Pt, QMenu*& Result) {
        Result = nullptr;
        FMousePos = Pt;
        TabMouseAction(Options()->Browser->Tab->GetInteger(OptionIndex::TabRightClickAction));
    };
    tabsBrowser->setMouseTracking(true);
    FTabStripInput = new TTabStripInput(this);
    tabsBrowser->installEventFilter(FTabStripInput);
    tabsBrowser->hide();

    pmenuTabsBrowser = new QMenu(FWindow);
    pmenuTabsBrowser->setObjectName(QStringLiteral("pmenuTabsBrowser"));

    // The first layer is added and made active before OnChange is assigned, so this setup does not
    // run tabsBrowserLayerChange.
    tabsBrowserLayer->Tabs()->AddObject(FLayerManager->LayerName(0), FLayerManager->GetLayer(0));
    tabsBrowserLayer->SetActiveIndex(0);
    tabsBrowserLayer->OnChange = [this](TObject* Sender) { tabsBrowserLayerChange(Sender); };
    tabsBrowserLayer->hide();
}

void TMainPages::DetachPageComponents()
{
    // The filter and the callbacks lead back into this object. Once they are gone, the strips can
    // still change or be torn down without calling its handlers.
    tabsBrowser->removeEventFilter(FTabStripInput);
    for (TFlatTabControl* Strip : {tabsBrowser, tabsBrowserLayer}) {
        Strip->OnChange = nullptr;
        Strip->OnChanging = nullptr;
        Strip->OnGetImageIndex = nullptr;
        Strip->OnDrawTab = nullptr;
        Strip->OnGetPopupMenu = nullptr;
    }
}

// --- switching

void TMainPages::tabsBrowserChange(TObject* Sender)
{
    // Runs on every way out and pairs with one BeginUpdate from FlatTabsChanging. A direct call
    // while FChangingDepth is 0 leaves the update count alone.
    const auto EndUpdate = qScopeGuard([&] {
        if (Sender == tabsBrowser && FChangingDepth > 0) {
            --FChangingDepth;
            tabsBrowser->Tabs()->EndUpdate();
        }
    });
    // Remembered before SetActiveBrowser runs, so that the comparison below can tell a real page
    // switch from the same page being selected again.
    TEmbeddedWB* Old = FActiveBrowser;
    TEmbeddedWB* New = nullptr;
    const int Index = tabsBrowser->ActiveIndex();
    // With no active tab (index -1) New stays null: the shown page is left as it is, and only the
    // progress display and the page rank below are refreshed.
    if (Index >= 0 && Index < tabsBrowser->Tabs()->Count()) {
        New = static_cast<TEmbeddedWB*>(tabsBrowser->Tabs()->Objects(Index));
        SetActiveBrowser(New);
        // A page joins the stack the first time it is shown. QStackedWidget can only make a widget
        // current that it already contains, so this must come before setCurrentWidget.
        if (New->parentWidget() != pageBrowser)
            pageBrowser->addWidget(New);
        pageBrowser->setCurrentWidget(New);
        FActiveOrder.MoveToFront(New);
        if (Old != New)
            ReadShownZoom();
        if (!New->LocationURL().isEmpty())
            SetAddressText(New->LocationURL());
        if (TBrowserStates* S = BrowserStatesOf(New))
            S->Read = true;
        // Marking the page as read changes its image number, for example from 2 to 3 on a locked
        // tab, so the tab has to be repainted.
        tabsBrowser->InvalidateTab(Index);
        UpdateCaption();
    }
    FStatusBar->ShowProgressDone();
    BrowserStatesPageRankChange(New ? BrowserStatesOf(New) : nullptr);
}

// The strip's update begun here is ended by the change handler; one that no change follows (a
// vetoed or same-index change) is ended once the event has run, so the strip never stays frozen.
void TMainPages::FlatTabsChanging(TObject* Sender, bool&)
{
    if (Sender != tabsBrowser)
        return;
    tabsBrowser->Tabs()->BeginUpdate();
    // FChangingDepth counts the BeginUpdate calls not yet matched by an EndUpdate; whoever lowers
    // it must also end one update.
    ++FChangingDepth;
    // Passing this as the context drops the call if the object is destroyed first. When the change
    // handler has already brought the depth to 0, the loop does nothing.
    QTimer::singleShot(0, this, [this] {
        while (FChangingDepth > 0) {
            --FChangingDepth;
            tabsBrowser->Tabs()->EndUpdate();
        }
    });
}

// --- drawing

int TMainPages::TabImageIndex(int Index) const
{
    if (Index < 0 || Index >= tabsBrowser->Tabs()->Count())
        return 5;
    auto* B = static_cast<TEmbeddedWB*>(tabsBrowser->Tabs()->Objects(Index));
    const TBrowserStates* S = BrowserStatesOf(B);
    if (!B || !S)
        return 5;
    // Loading takes precedence, so a locked or read tab shows the loading image until its page has
    // finished.
    if (B->page()->isLoading())
        return 4;
    return (S->NavigateLock ? 2 : 0) + (S->Read ? 1 : 0);
}

void TMainPages::tabsBrowserDrawTab(TObject*, QPainter* Canvas, int Index, const TRect& TabRect)
{
    const int Image = TabImageIndex(Index);
    const TBrowserStates* S = BrowserStatesOf(static_cast<TEmbeddedWB*>(tabsBrowser->Tabs()->Objects(Index)));
    // Filled first, because the image and the caption are painted on top of it.
    if (S && S->NavigateLock)
        Canvas->fillRect(TabRect.ToQRect(), ColorToQColor(tabsBrowser->Colors()->LockedTabColor()));
    const int ImageLeft = TabRect.Left + 2;
    imgsBrowserState->Draw(*Canvas, ImageLeft, TabRect.Top + (TabRect.Height() - imgsBrowserState->Height()) / 2, Image);
    // QRect built from two points includes both corners, hence the extra -1 on the right and
    // bottom. A tab from 0 to 100 with a 16 pixel image gets text from 22 to 97, which is 76
    // pixels wide.
    const QRect Text(QPoint(ImageLeft + imgsBrowserState->Width() + 4, TabRect.Top),
                     QPoint(TabRect.Right - 2 - 1, TabRect.Bottom - 1));
    // A tab too narrow for text shows its image alone.
    if (Text.width() <= 0)
        return;
    const QString Caption =
        Canvas->fontMetrics().elidedText(tabsBrowser->Tabs()->Strings(Index), Qt::ElideRight, Text.width());
    Canvas->drawText(Text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Caption);
}

// --- mouse

void TMainPages::TabMouseAction(int Code)
{
    // The action applies to the tab under FMousePos, which need not be the active one; a click
    // beside the tabs does nothing. Callers must have set FMousePos before.
    const int Index = tabsBrowser->IndexOfTabAt(FMousePos.x(), FMousePos.y());
    if (Index < 0)
        return;
    auto* B = static_cast<TEmbeddedWB*>(tabsBrowser->Tabs()->Objects(Index));
    switch (Code) {
    case 1:
        // Tells a later menu command which tab was clicked, since opening the menu does not make
        // that tab active.
        FTabStates.TargetIndex = Index;
        pmenuTabsBrowser->setProperty("PopupComponent", QVariant::fromValue(static_cast<QObject*>(tabsBrowser)));
        pmenuTabsBrowser->popup(tabsBrowser->mapToGlobal(FMousePos));
        break;
    case 2:
        CloseBrowserTab(Index, false);
        break;
    case 3:
        if (B)
            B->reload();
        break;
    case 4:
        if (B)
            B->back();
        break;
    case 5:
        // Set immediately before the call, which takes the index and resets it.
        FTabStates.TargetIndex = Index;
        actionBrowserNavigateLockExecute();
        break;
    default:
        break;
    }
}

// The navigate lock of the target tab (or the active one) is switched.
void TMainPages::actionBrowserNavigateLockExecute()
{
    // The target is good for one use. Reading it puts back -1, so a following call without a new
    // target falls to the active tab.
    int Index = std::exchange(FTabStates.TargetIndex, -1);
    if (Index < 0)
        Index = tabsBrowser->ActiveIndex();
    // Checked again here because tabs may have closed between the opening of the menu and the
    // choice of the command.
    if (Index < 0 || Index >= tabsBrowser->Tabs()->Count())
        return;
    if (TBrowserStates* S = BrowserStatesOf(static_cast<TEmbeddedWB*>(tabsBrowser->Tabs()->Objects(Index)))) {
        S->NavigateLock = !S->NavigateLock;
        tabsBrowser->InvalidateTab(Index);
    }
}

void TMainPages::tabsBrowserDblClick(const QPoint&)
{
    TabMouseAction(Options()->Browser->Tab->GetInteger(OptionIndex::TabDoubleClickAction));
}

void TMainPages::tabsBrowserMouseDown(Qt::MouseButton Button, const QPoint& Pt)
{
    // Only a left press on a tab arms a drag; (-1, -1) in FDragStart stands for no drag pending.
    if (Button == Qt::LeftButton && tabsBrowser->IndexOfTabAt(Pt.x(), Pt.y()) >= 0)
        FDragStart = Pt;
}

void TMainPages::tabsBrowserMouseUp(Qt::MouseButton Button, const QPoint&)
{
    // Any button's release disarms a pending drag, before the wheel click action gets a chance to
    // open a menu or close a tab.
    FDragStart = QPoint(-1, -1);
    if (Button == Qt::MiddleButton && tabsBrowser->Tabs()->Count() > 0)
        TabMouseAction(Options()->Browser->Tab->GetInteger(OptionIndex::TabWheelClickAction));
}

void TMainPages::tabsBrowserMouseMove(const QPoint& Pt)
{
    const int Index = tabsBrowser->IndexOfTabAt(Pt.x(), Pt.y());
    if (Index < 0) {
        tabsBrowser->SetHint(QString());
    } else if (tabsBrowser->Tabs()->Strings(Index) != tabsBrowser->Hint()) {
        QToolTip::hideText();
        tabsBrowser->SetHint(tabsBrowser->Tabs()->Strings(Index));
        const TRect R = tabsBrowser->GetTabRect(Index);
        QToolTip::showText(tabsBrowser->mapToGlobal(QPoint(R.Left, R.Bottom + 8)), tabsBrowser->Hint(), tabsBrowser);
    }

    if (FDragStart == QPoint(-1, -1))
        return;
    const int Threshold = QApplication::startDragDistance();
    // Both axes must stay within the distance for the press to remain a click. With a distance of
    // 10, a move of 10 pixels is ignored and one of 11 starts the drag.
    if (std::abs(Pt.x() - FDragStart.x()) <= Threshold && std::abs(Pt.y() - FDragStart.y()) <= Threshold)
        return;
    // Looked up at the point of the press, because the pointer may already be over a neighbouring
    // tab by now.
    const int DragIndex = tabsBrowser->IndexOfTabAt(FDragStart.x(), FDragStart.y());
    // Cleared before exec, which runs until the drop is over and may swallow the button's release.
    // Left set, the next move would start another drag.
    FDragStart = QPoint(-1, -1);
    QMimeData* Data = CreateTabMimeData(DragIndex);
    if (!Data)
        return;
    auto* Drag = new QDrag(tabsBrowser);
    // QDrag takes ownership of the data here; until then it belongs to this function.
    Drag->setMimeData(Data);
    Drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

// The caller owns the result, which is null when the index is out of range or the tab has no page.
QMimeData* TMainPages::CreateTabMimeData(int Index) const
{
    if (Index < 0 || Index >= tabsBrowser->Tabs()->Count())
        return nullptr;
    auto* B = static_cast<TEmbeddedWB*>(tabsBrowser->Tabs()->Objects(Index));
    if (!B)
        return nullptr;
    const QUrl URL = B->url();
    const QString Title = B->DocumentTitle();
    auto* Data = new QMimeData;
    Data->setUrls({URL});
    Data->setText(URL.toString());
    // This format is the address, a line feed and the title in UTF-16. The size counts 16-bit
    // units, so it is doubled to get bytes, and QByteArray copies them before Moz goes away.
    const QString Moz = URL.toString() + u'\n' + Title;
    Data->setData(QStringLiteral("text/x-moz-url"),
                  QByteArray(reinterpret_cast<const char*>(Moz.utf16()), Moz.size() * 2));
    // A drop on a strip of this process recognises a moved tab by this mark. It names the page,
    // not its place: tabs may open, close or move while the drag is under way.
    const TBrowserStates* States = BrowserStatesOf(B);
    // The mark is three numbers parted by spaces: process, strip and page, for example "4242 9000
    // 7". IsTabDrag takes it apart in the same order.
    if (States)
        Data->setData(TabMimeType, QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
                                       QByteArray::number(quintptr(tabsBrowser)) + ' ' + QByteArray::number(States->ID()));
    return Data;
}

// True means the drag began on this strip, even if its page can no longer be found; callers must
// therefore test Dragged for null as well.
bool TMainPages::IsTabDrag(const QMimeData& Data, TEmbeddedWB*& Dragged) const
{
    Dragged = nullptr;
    if (!Data.hasFormat(TabMimeType))
        return false;
    const QList<QByteArray> Mark = Data.data(TabMimeType).split(' ');
    // The process is compared because a strip's address and a page's number mean nothing outside
    // the process that wrote them.
    if (Mark.size() != 3 || Mark[0].toLongLong() != QCoreApplication::applicationPid() ||
        Mark[1].toULongLong() != quintptr(tabsBrowser))
        return false;
    bool Ok = false;
    const int32_t ID = Mark[2].toInt(&Ok);
    Dragged = Ok ? BrowserOfID(ID) : nullptr;
    return true;
}

// --- layers

void TMainPages::tabsBrowserLayerChange(TObject*)
{
    // Saved first, while the strip still holds the old layer's tabs and CurrentLayer still names
    // that layer.
    if (TBrowserList* Old = FLayerManager->CurrentLayer())
        Old->SavedIndex = tabsBrowser->ActiveIndex();
    TBrowserList* Layer = FLayerManager->SelectLayer(tabsBrowserLayer->ActiveIndex());
    if (!Layer)
        return;
    TTabWideStringList* Tabs = tabsBrowser->Tabs();
    Tabs->BeginUpdate();
    // With the handler taken off, emptying and refilling the strip does not switch pages at every
    // step. The one switch wanted is made by the direct call to tabsBrowserChange below.
    auto Handler = std::exchange(tabsBrowser->OnChange, nullptr);
    // Also covers the early return for an empty layer, so the handler comes back and the update
    // ends there too.
    const auto Restore = qScopeGuard([&] {
        tabsBrowser->OnChange = std::move(Handler);
        Tabs->EndUpdate();
        // A layer without an active tab shows no page of another layer.
        if (tabsBrowser->ActiveIndex() < 0 && FActiveBrowser) {
            SetActiveBrowser(nullptr);
            UpdateCaption();
        }
        UpdateStripVisibility();
    });
    tabsBrowser->SetActiveIndex(-1);
    Tabs->Clear();
    if (Layer->Count() <= 0)
        return;
    for (TEmbeddedWB* B : Layer->List())
        Tabs->AddObject(B->DocumentTitle(), B);
    if (Layer->SavedIndex < 0) {
        Layer->SavedIndex = -1;
    } else if (Layer->SavedIndex < tabsBrowser->GetTabCount()) {
        // A saved index is used only if it still fits. With three tabs, 2 is restored, while 3 is
        // reset to -1 and the layer opens with no active tab.
        tabsBrowser->SetActiveIndex(Layer->SavedIndex);
        tabsBrowserChange(tabsBrowser);
    } else {
        Layer->SavedIndex = -1;
    }
}
