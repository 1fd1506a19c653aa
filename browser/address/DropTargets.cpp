#include "browser/address/DropTargets.h"

#include "browser/address/IEAddress.h"
#include "browser/address/MainAddressBar.h"
#include "browser/frame/MainGroups.h"
#include "browser/frame/SideBar.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/MainPages.h"
#include "browser/window/Main.h"
#include "controls/FlatTabs.h"
#include "platform/AppException.h"
#include "settings/OptionIndexes.h"
#include "settings/WendlarixOptions.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStackedWidget>
#include <QTabBar>
#include <QUrl>

namespace {

const QString TabMime = QStringLiteral("application/x-wendlarix-tab");

bool RunsInPage(const QString& Line)
{
    for (const char* Scheme : {"javascript:", "vbscript:", "data:"})
        if (Line.startsWith(QLatin1String(Scheme), Qt::CaseInsensitive))
            return true;
    return false;
}

void AddLine(QStringList& Lines, const QString& Text)
{
    QString L = Text.trimmed();
    // A dropped text never names a script of the scripts folder to run after the load.
    if (const qsizetype Script = L.indexOf(QLatin1String("<script="), 0, Qt::CaseInsensitive); Script >= 0)
        L = L.left(Script).trimmed();
    if (!L.isEmpty() && L.size() <= DropMaxLineLength && !RunsInPage(L) && Lines.size() < DropMaxLines)
        Lines.append(L);
}

// The link of text/x-moz-url: UTF-16 as the engines write it, else UTF-8; the first line.
QString MozURL(const QByteArray& Bytes)
{
    QString Text;
    if (Bytes.size() >= 2 && Bytes.size() % 2 == 0 && Bytes.at(1) == '\0')
        Text = QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData()), Bytes.size() / 2);
    else
        Text = QString::fromUtf8(Bytes);
    return Text.section(u'\n', 0, 0);
}

}  // namespace

QStringList DroppedLines(const QMimeData& Data)
{
    QStringList Lines;
    QStringList Files;
    for (const QUrl& U : Data.urls()) {
        if (U.isLocalFile())
            Files.append(U.toLocalFile());
        else if (U.isValid())
            AddLine(Lines, U.toString());
    }
    if (Lines.isEmpty() && Files.isEmpty() && Data.hasFormat(QStringLiteral("text/x-moz-url")))
        AddLine(Lines, MozURL(Data.data(QStringLiteral("text/x-moz-url"))));
    if (!Lines.isEmpty())
        return Lines;
    for (const QString& F : Files)
        AddLine(Lines, F);
    if (!Lines.isEmpty())
        return Lines;
    if (Data.hasText())
        for (const QString& L : Data.text().left(DropMaxLines * (DropMaxLineLength + 2)).split(u'\n'))
            AddLine(Lines, L);
    return Lines;
}

TMainDropTargets::TMainDropTargets(TformMain& Window) : QObject(&Window), FWindow(Window)
{
    setObjectName(QStringLiteral("DropTextTarget1"));
}

void TMainDropTargets::Register(QWidget* Target)
{
    if (!Target)
        return;
    Target->setAcceptDrops(true);
    Target->installEventFilter(this);
    if (auto* Combo = qobject_cast<QComboBox*>(Target); Combo && Combo->lineEdit()) {
        Combo->lineEdit()->setAcceptDrops(true);
        Combo->lineEdit()->installEventFilter(this);
    }
}

void TMainDropTargets::RegisterSideTabs()
{
    auto* Bar = FWindow.findChild<TSideBar*>();
    if (!Bar || !Bar->SideTabs())
        return;
    FSideTabs = Bar->SideTabs();
    FSideTabs->setAcceptDrops(true);
    FSideTabs->installEventFilter(this);
}

bool TMainDropTargets::SideTabsDragOver(QDragMoveEvent& Event)
{
    auto* Bar = FWindow.findChild<TSideBar*>();
    const QPoint At = Event.position().toPoint();
    const int Tab = Bar ? Bar->SideTabs()->IndexOfTabAt(At.x(), At.y()) : -1;
    if (Tab == 0 && Bar) {
        Bar->tabsSideBarMouseDown(0);
        Event.acceptProposedAction();
    } else {
        Event.setDropAction(Qt::IgnoreAction);
        Event.accept();
    }
    return true;
}

bool TMainDropTargets::Accepts(QWidget* Target, const QPoint& Point) const
{
    TMainPages& Pages = FWindow.Pages();
    if (Target == Pages.TabStrip()) {
        const int Tab = Pages.TabStrip()->IndexOfTabAt(Point.x(), Point.y());
        if (Tab < 0)
            return true;
        auto* B = static_cast<TEmbeddedWB*>(Pages.TabStrip()->Tabs()->Objects(Tab));
        const TBrowserStates* S = B ? Pages.BrowserStatesOf(B) : nullptr;
        return !(S && S->NavigateLock);
    }
    return true;
}

bool TMainDropTargets::eventFilter(QObject* Watched, QEvent* Event)
{
    auto* W = qobject_cast<QWidget*>(Watched);
    // A drop on the address box's text part is the address box's.
    if (auto* Edit = qobject_cast<QLineEdit*>(W); Edit && qobject_cast<QComboBox*>(Edit->parentWidget()))
        W = Edit->parentWidget();
    if (W && W == FSideTabs) {
        if (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove)
            return SideTabsDragOver(*static_cast<QDragMoveEvent*>(Event));
        if (Event->type() == QEvent::Drop) {
            // The side tabs take no drop themselves.
            static_cast<QDropEvent*>(Event)->setDropAction(Qt::IgnoreAction);
            Event->accept();
            return true;
        }
        return QObject::eventFilter(Watched, Event);
    }
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* D = static_cast<QDragMoveEvent*>(Event);
        // A refusal is answered here with "no drop", so the drag does not fall through to the
        // panel behind the target.
        const bool Take = Accepts(W, D->position().toPoint()) &&
                          (D->mimeData()->hasUrls() || D->mimeData()->hasText() || D->mimeData()->hasFormat(TabMime));
        D->setDropAction(Take ? Qt::CopyAction : Qt::IgnoreAction);
        D->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* D = static_cast<QDropEvent*>(Event);
        if (!Accepts(W, D->position().toPoint())) {
            D->setDropAction(Qt::IgnoreAction);
            D->accept();
            return true;
        }
        const bool Shift = (D->modifiers() & Qt::ShiftModifier) != 0;
        bool Taken = false;
        GuardedCall([&] { Taken = Drop(W, D->position().toPoint(), *D->mimeData(), Shift); });
        // A drop that did nothing says so, and the source keeps what it would do for a copy.
        D->setDropAction(Taken ? Qt::CopyAction : Qt::IgnoreAction);
        D->accept();
        return true;
    }
    default:
        return QObject::eventFilter(Watched, Event);
    }
}

bool TMainDropTargets::Drop(QWidget* Target, const QPoint& Point, const QMimeData& Data, bool Shift)
{
    TMainPages& Pages = FWindow.Pages();
    TMainAddressBar* Bar = TMainAddressBar::Of(FWindow);
    TFlatTabControl* Strip = Pages.TabStrip();
    // A tab of this strip dropped on another moves there; nothing is navigated.
    // The drag names its page: one that closed meanwhile moves nothing, and neither does the
    // tab that took its place.
    if (TEmbeddedWB* Dragged = nullptr; Target == Strip && Pages.IsTabDrag(Data, Dragged)) {
        const int From = Dragged ? Pages.BrowserTabIndex(Dragged) : -1;
        const int To = Strip->IndexOfTabAt(Point.x(), Point.y());
        if (To < 0 || From < 0 || From == To)
            return false;
        Strip->Tabs()->Move(From, To);
        FWindow.Groups().PlaceSiteOfBrowser(Dragged);
        Pages.ActivateBrowserTab(To);
        return true;
    }
    const QStringList Lines = DroppedLines(Data);
    if (Lines.isEmpty())
        return false;
    if (Bar && Target == Bar->AddressBox()) {
        Bar->AddressBox()->setEditText(Lines.first());
        return true;
    }
    if (Bar && Target == Bar->SearchBox()) {
        Bar->SearchBox()->setText(Lines.first());
        FWindow.CommandHandlers().Run(QStringLiteral("actionBrowserWebSearch"));
        return true;
    }
    if (Target == Strip) {
        const int Tab = Strip->IndexOfTabAt(Point.x(), Point.y());
        auto* B = Tab >= 0 ? static_cast<TEmbeddedWB*>(Strip->Tabs()->Objects(Tab)) : nullptr;
        if (Shift || !B) {
            Pages.NewBrowser(Lines.first());
            return true;
        }
        TWendlarixOptions* O = FWindow.MainOptions();
        if (B != Pages.ActiveBrowser() && O && O->Browser->GetBoolean(OptionIndex::Browser::ActiveNewTab))
            Pages.ActivateBrowserTab(Tab);
        // A dropped text is outside input: it never names a script to run after the load.
        Pages.NavigateBrowser(B, Lines.first(), false);
        return true;
    }
    if (Target == Pages.LayerStrip()) {
        // The new page joins the layer under the point; on free space a new layer takes it.
        TEmbeddedWB* B = Pages.NewBrowser(Lines.first());
        TBrowserLayerManager* Layers = Pages.LayerManager();
        if (!B || !Layers)
            return B != nullptr;
        TFlatTabControl* LayerStrip = Pages.LayerStrip();
        const int Tab = LayerStrip->IndexOfTabAt(Point.x(), Point.y());
        TBrowserList* Layer = Tab >= 0 ? static_cast<TBrowserList*>(LayerStrip->Tabs()->Objects(Tab)) : nullptr;
        if (!Layer) {
            Layer = Layers->AddLayer(QStringLiteral("Layer 1"));
            LayerStrip->Tabs()->AddObject(QStringLiteral("Layer 1"), Layer);
        }
        if (!Layer->Contains(B))
            Layer->Add(B);
        return true;
    }
    // The free page area: every line in a page of its own, in order.
    Pages.OpenURLs(Lines);
    return true;
}

