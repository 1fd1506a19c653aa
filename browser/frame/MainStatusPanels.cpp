/*
 * Connects the status bar's panels to the shown page, the options and the window's commands.
 * PanelView works out a panel's image, text and lit state afresh at each paint, and DrawPanel puts
 * them on the canvas, so whoever changes a state only has to get the panel repainted. Clicks,
 * hints and images of the command panels choose between the page command and the new-page command
 * by HasPage, which keeps them in agreement. The panel ranges used throughout depend on the order
 * of the panel numbers.
 */
#include "browser/frame/MainStatusPanels.h"

#include "browser/commands/ActionRegistry.h"

#include "RUV/RuvImages.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/frame/StatusPanels.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/Main.h"
#include "controls/GaugePlus.h"
#include "net/PageRank.h"
#include "platform/AppException.h"
#include "platform/ImageList.h"
#include "settings/OptionIndexes.h"
#include "settings/SideFiles.h"
#include "settings/WendlarixOptions.h"

#include <QAction>
#include <QCursor>
#include <QFontMetrics>
#include <QHash>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QStatusTipEvent>
#include <QWebEngineScript>
#include <algorithm>

using namespace StatusPanels;

namespace {

// The rank bar under the logo, and the logo drawn once, as wide as its word in the window's font
// (at least as wide as the bar).
constexpr int PageRankBarWidth = 40;
constexpr int PageRankBarHeight = 5;
// The panel's left inset before the logo, and the room its flat border takes.
constexpr int PageRankInset = 3;
constexpr int PanelBorders = 4;

QImage PageRankLogo()
{
    // Drawn once for each font the window's text takes.
    static QHash<QString, QImage> Logos;
    QFont F;
    F.setPixelSize(8);
    F.setBold(true);
    if (const auto It = Logos.constFind(F.key()); It != Logos.cend())
        return *It;
    const QImage Logo = [&F] {
        // One pixel is added to the word's width: an advance of 44 makes the image 45 wide, while
        // an advance of 30 is raised to the bar's 40.
        const int Width = std::max(PageRankBarWidth, QFontMetrics(F).horizontalAdvance(QStringLiteral("PageRank")) + 1);
        QImage I(Width, 9, QImage::Format_ARGB32_Premultiplied);
        I.fill(Qt::transparent);
        QPainter P(&I);
        P.setFont(F);
        P.setPen(QColor(0x33, 0x66, 0xcc));
        P.drawText(I.rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QStringLiteral("PageRank"));
        return I;
    }();
    return *Logos.insert(F.key(), Logo);
}

void DrawPanelText(QPainter& Canvas, const QRect& R, const QString& Text)
{
    if (Text.isEmpty() || R.width() <= 0)
        return;
    const QString Shown = Canvas.fontMetrics().elidedText(Text, Qt::ElideRight, R.width());
    Canvas.drawText(R, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Shown);
}

}  // namespace

// The window's status bar and page set must exist by now, since the setup calls use both. The
// images come first because the drawing set up next takes them from the lists. The window owns
// this object as its child.
TMainStatusPanels::TMainStatusPanels(TformMain& Main) : QObject(&Main), FMain(Main)
{
    setObjectName(QStringLiteral("MainStatusPanels"));
    LoadImages();
    SetUpPanels();
    WirePages();
    Main.installEventFilter(this);
}

// Found by the object name that the constructor sets, among the window's direct children only;
// null when the window has no such object.
TMainStatusPanels* TMainStatusPanels::Of(const TformMain& Main)
{
    return Main.findChild<TMainStatusPanels*>(QStringLiteral("MainStatusPanels"), Qt::FindDirectChildrenOnly);
}

void TMainStatusPanels::LoadImages()
{
    imgsStatusBar = new TImageList(16, 16, this);
    imgsStatusBar->setObjectName(QStringLiteral("imgsStatusBar"));
    imgsStatusBarDisabled = new TImageList(16, 16, this);
    imgsStatusBarDisabled->setObjectName(QStringLiteral("imgsStatusBarDisabled"));
    for (const auto& Entry : {std::pair{imgsStatusBar, "StatusBar.bmp"}, {imgsStatusBarDisabled, "StatusBarDisabled.bmp"}}) {
        TImageList* List = Entry.first;
        const QString Strip = DefaultFilesDir() + QLatin1String(Entry.second);
        // Without the file the list stays empty. DrawImage checks for that in the disabled list
        // and then falls back to the normal images.
        if (QFileInfo(Strip).isFile())
            GuardedCall([&] { LoadImageStrip(*List, Strip, clNone); });
        connect(List, &TImageList::changed, FMain.StatusBar(), [this] { FMain.StatusBar()->update(); });
    }
}

void TMainStatusPanels::SetUpPanels()
{
    TMainStatusBar* Bar = FMain.StatusBar();
    // The gauge stays hidden as a widget and serves as a painter only: DrawPanel sizes it, fills
    // it and paints it into the panel.
    ProgressBar = new TGaugePlus(Bar);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->hide();
    ProgressBar->resize(50, 12);
    ProgressBar->SetMaxValue(100);
    for (int I = 0; I < MainStatusPanelCount; ++I) {
        TRuvStatusPanel* Panel = Bar->Panels().Items(I);
        Panel->SetStyle(pdsOwnerDraw);
        Panel->SetBevel(pbsFlatBorder);
        // The rank panel has to hold its logo: one 45 wide needs 3 + 45 + 4 = 52, and a larger
        // standard width wins. The hint panel gets no width, as it is the spring that takes the
        // remaining room.
        if (I == spPageRank)
            Panel->SetWidth(std::max(PanelWidth(I), PageRankInset + PageRankLogo().width() + PanelBorders));
        else if (I != spHint)
            Panel->SetWidth(PanelWidth(I));
        Panel->SetHint(StatusPanels::PanelHint(I));
        if (PanelCommand(I).Image >= 0)
            Panel->OnClick = [this, I](TRuvStatusPanel*) { ClickPanel(I); };
        // These hints are asked for when needed, because the command behind the panel changes with
        // whether a page is shown. The other panels keep the hint set above.
        if (I >= spScript && I <= spVideo)
            Panel->OnHint = [this, I](TRuvStatusPanel* Sender) { Sender->SetHint(PanelHint(I)); };
    }
    Bar->OnDrawPanel = [this](TRuvStatusBar*, QPainter& Canvas, TRuvStatusPanel* Panel, const QRect& Rect) {
        DrawPanel(Canvas, Panel, Rect);
    };
    Bar->OnGetPopupMenu = [this](TRuvStatusBar*, TRuvStatusPanel* Panel, QMenu*& Menu) { GetPopupMenu(Panel, Menu); };
}

// The panels follow the shown page: its address (secure sign, zoom, rank), the end of its
// load, and its security switches.
void TMainStatusPanels::WirePages()
{
    TMainPages& Pages = FMain.Pages();
    TMainStatusBar* Bar = FMain.StatusBar();
    connect(&Pages, &TMainPages::AddressChanged, Bar, [this] { RepaintPanels(spSecurity, spBlockCount); });
    connect(&Pages, &TMainPages::LoadProgress, Bar, [this](TEmbeddedWB* Browser, int Progress) {
        // Pages loading in the background are ignored, and so are the steps before the end, which
        // would repaint these panels for nothing.
        if (Browser != FMain.Pages().ActiveBrowser() || Progress < 100)
            return;
        RepaintPanels(spSecurity, spBlockCount);
    });
    // The pages read the shown document's zoom; the panel shows what they read.
    connect(&Pages, &TMainPages::ZoomChanged, Bar, [this] { RepaintPanels(spZoom, spZoom); });
    connect(&Pages, &TMainPages::SecuritiesChanged, Bar, [this](TEmbeddedWB* Browser) {
        if (Browser == FMain.Pages().ActiveBrowser())
            UpdateSecurityPanels();
    });
}

bool TMainStatusPanels::HasPage() const
{
    return FMain.Pages().HasActiveBrowser();
}

bool TMainStatusPanels::HTMLShown() const
{
    return FMain.Pages().HasActiveHTMLDocument();
}

uint32_t TMainStatusPanels::ShownSecurities() const
{
    // The page's own switches come first, then the defaults for new pages; without options every
    // switch counts as on.
    if (TEmbeddedWB* B = FMain.Pages().ActiveBrowser())
        return B->Securities();
    TWendlarixOptions* O = FMain.MainOptions();
    return O ? O->Browser->Security->GetDefaultSecurities() : AllBrowserSecurities;
}

// Both ends are included, so a single panel is named twice, as in RepaintPanels(spZoom, spZoom).
void TMainStatusPanels::RepaintPanels(int First, int Last)
{
    TMainStatusBar* Bar = FMain.StatusBar();
    Bar->LayoutPanels();
    for (int I = First; I <= Last; ++I)
        Bar->InvalidatePanel(Bar->Panels().Items(I));
}

TMainStatusPanels::TPanelView TMainStatusPanels::PanelView(int Panel)
{
    TPanelView V;
    const TPanelCommand Command = PanelCommand(Panel);
    if (Command.Image >= 0) {
        V.Image = Command.Image;
        // These panels must stand in the order of TBrowserSecurity: the third one, spScript + 2,
        // tests the bit of the security with value 2.
        if (Panel >= spScript && Panel <= spVideo) {
            // The switch itself: the page's while a page is shown, else the one of new pages,
            // which is what the page / new-page command shows checked.
            V.Lit = (ShownSecurities() & SecurityBit(TBrowserSecurity(Panel - spScript))) != 0;
        } else {
            // The other command panels mirror the check mark of their command; a command the
            // window does not have shows as unlit.
            QAction* A = FMain.FindAction(PanelCommandName(Panel, HasPage()));
            V.Lit = A && A->isChecked();
        }
        return V;
    }
    TEmbeddedWB* Active = FMain.Pages().ActiveBrowser();
    switch (Panel) {
    case spHint: {
        // A gesture hint covers the status text without changing it, so the text is back as soon
        // as the hint is empty.
        if (!FGestureHint.isEmpty()) {
            V.Text = FGestureHint;
            V.Image = imgGesture;
            V.Lit = true;
            break;
        }
        V.Text = FMain.StatusBar()->StatusText();
        if (!V.Text.isEmpty())
            V.HintAction = FMain.Actions().ActionOfHint(V.Text);
        V.Image = imgStatusText;
        V.Lit = true;
        break;
    }
    case spProgress:
        V.Gauge = HasPage();
        if (V.Gauge)
            V.Text = FMain.StatusBar()->ProgressText();
        break;
    case spSecurity:
        V.Image = imgSecure;
        V.Lit = HTMLShown() && Active->url().scheme() == QLatin1String("https");
        break;
    case spZoom: {
        V.Image = imgZoom;
        V.Lit = HTMLShown();
        if (V.Lit)
            V.Text = ZoomPanelText(FMain.Pages().ZoomText());
        break;
    }
    case spPageRank: {
        TBrowserStates* S = Active ? FMain.Pages().BrowserStatesOf(Active) : nullptr;
        V.PageRank = HTMLShown() && S ? S->PageRank : 0;
        TWendlarixOptions* O = FMain.MainOptions();
        V.PageRankEnabled = O && O->GetBoolean(OptionIndex::PageRankEnabled);
        break;
    }
    case spBlockCount:
        V.Image = imgPopupBlock;
        V.Lit = true;
        V.Text = QString::number(FMain.Pages().BlockedPopupCount());
        break;
    default:
        break;
    }
    return V;
}

// Outside the security panels this returns the hint stored in the panel, so SetUpPanels has to
// fill that with the StatusPanels function of the same name.
QString TMainStatusPanels::PanelHint(int Panel)
{
    if (Panel < spScript || Panel > spVideo)
        return FMain.StatusBar()->Panels().Items(Panel)->Hint();
    QAction* A = FMain.FindAction(PanelCommandName(Panel, HasPage()));
    return A ? A->statusTip() : QString();
}

void TMainStatusPanels::DrawPanel(QPainter& Canvas, TRuvStatusPanel* Panel, const QRect& Rect)
{
    const int Index = Panel->Index();
    const TPanelView V = PanelView(Index);
    QRect R = Rect;
    Canvas.setPen(FMain.StatusBar()->palette().color(QPalette::WindowText));
    // Unlit images come from the disabled list. If that list is empty, the normal one is used and
    // the last argument is false, the only case in which it is. Each image moves the left edge of
    // R on by its width and 4 more, so 16 wide gives 20, and the text drawn next starts there.
    auto DrawImage = [&](int Image, bool Lit) {
        const int Y = R.top() + std::max(0, (R.height() - imgsStatusBar->Height()) / 2);
        (Lit || imgsStatusBarDisabled->Count() == 0 ? imgsStatusBar : imgsStatusBarDisabled)
            ->Draw(Canvas, R.left(), Y, Image, Lit || imgsStatusBarDisabled->Count() > 0);
        R.setLeft(R.left() + imgsStatusBar->Width() + 4);
    };
    if (PanelCommand(Index).Image >= 0) {
        DrawImage(V.Image, V.Lit);
        return;
    }
    switch (Index) {
    case spHint:
        R.setLeft(R.left() + 1);
        if (V.HintAction && !V.HintAction->icon().isNull()) {
            const int Y = R.top() + std::max(0, (R.height() - 16) / 2);
            V.HintAction->icon().paint(&Canvas, QRect(R.left(), Y, 16, 16));
            R.setLeft(R.left() + 16 + 4);
        } else {
            DrawImage(V.Image, true);
        }
        DrawPanelText(Canvas, R, V.Text);
        break;
    case spProgress:
        if (V.Gauge) {
            // At most 50 wide, with one pixel left free on each side; in a narrower panel the
            // gauge shrinks along with it.
            ProgressBar->resize(std::min(50, R.width() - 2), std::max(1, R.height() - 2));
            ProgressBar->SetProgress(std::clamp(FMain.StatusBar()->ProgressPosition(), 0, 100));
            ProgressBar->SetText(V.Text);
            ProgressBar->PaintTo(Canvas, R.left() + 1, R.top() + 1);
        }
        break;
    case spSecurity:
        DrawImage(V.Image, V.Lit);
        break;
    case spZoom:
    case spBlockCount:
        R.adjust(2, 0, 1, 0);
        DrawImage(V.Image, V.Lit);
        R.setTop(R.top() + 1);
        DrawPanelText(Canvas, R, V.Text);
        break;
    case spPageRank: {
        // From a top of 0 the logo starts at 1 and is 9 high, so the bar begins at 10, directly
        // beneath it.
        R.adjust(PageRankInset, 1, 0, 0);
        const QImage& Logo = PageRankLogo();
        Canvas.drawImage(R.topLeft(), Logo);
        DrawPageRankBar(V.PageRank, &Canvas, R.left(), R.top() + Logo.height(), V.PageRankEnabled, PageRankBarWidth,
                        PageRankBarHeight);
        break;
    }
    default:
        break;
    }
}

QMenu* TMainStatusPanels::PopupMenuNamed(int Panel)
{
    // A reference to the member itself, so the menu created below is stored there and used again
    // on the next call.
    QMenu*& Menu = Panel == spZoom ? pmenuZoom : Panel == spPageRank ? pmenuPageRank : pmenuPopupBlock;
    if (!Menu) {
        Menu = new QMenu(&FMain);
        Menu->setObjectName(Panel == spZoom ? QStringLiteral("pmenuZoom")
                            : Panel == spPageRank ? QStringLiteral("pmenuPageRank")
                                                  : QStringLiteral("pmenuPopupBlock"));
    }
    return Menu;
}

QMenu* TMainStatusPanels::PanelPopupMenu(int Panel)
{
    if (Panel != spZoom && Panel != spPageRank && Panel != spBlockCount)
        return nullptr;
    QMenu* Menu = PopupMenuNamed(Panel);
    // The menu is filled anew on each call. Clearing deletes only the actions that the menu itself
    // owns, such as its separators; the window's commands live on.
    Menu->clear();
    bool Pending = false;  // a separator waits for a command after it
    for (const QString& Name : PopupCommands(Panel)) {
        if (Name.isEmpty()) {
            // No separator can open or close the menu, and repeated ones merge: the names A,
            // empty, empty, B give A, one separator, B. A missing command after an empty name
            // leaves the separator waiting for the next one found.
            Pending = !Menu->isEmpty();
            continue;
        }
        if (QAction* A = FMain.FindAction(Name)) {
            if (Pending)
                Menu->addSeparator();
            Pending = false;
            Menu->addAction(A);
        }
    }
    return Menu->isEmpty() ? nullptr : Menu;
}

void TMainStatusPanels::GetPopupMenu(TRuvStatusPanel* Panel, QMenu*& Menu)
{
    const int Index = Panel->Index();
    TMainStatusBar* Bar = FMain.StatusBar();
    const QPoint Corner = Bar->mapToGlobal(Panel->Rect().topLeft());
    if (Index >= spScript && Index <= spVideo) {
        Menu = nullptr;
        // A security panel opens a dialog in place of a menu; the handler gets the panel's
        // rectangle in screen coordinates to place it by.
        if (FOnSecurityDialog)
            FOnSecurityDialog(Index, QRect(Corner, Panel->Rect().size()));
        return;
    }
    Menu = PanelPopupMenu(Index);
    // A handler that shows the menu takes it over, so the bar gets null and does not open it a
    // second time.
    if (Menu && FOnPopup) {
        FOnPopup(Menu, QCursor::pos());
        Menu = nullptr;
    }
}

void TMainStatusPanels::ClickPanel(int Panel)
{
    const QString Name = PanelCommandName(Panel, HasPage());
    if (Name.isEmpty())
        return;
    // The action is preferred because trigger respects its disabled state and flips its check
    // mark, which PanelView reads; a name without an action goes to the command handlers.
    if (QAction* A = FMain.FindAction(Name))
        A->trigger();
    else
        FMain.CommandHandlers().Run(Name);
    FMain.StatusBar()->update();
}

void TMainStatusPanels::ShowGestureHint(const QString& Hint)
{
    if (Hint == FGestureHint)
        return;
    FGestureHint = Hint;
    // The pointer moves far more often than the bar can be drawn: one repaint per turn of the
    // event loop, with the latest hint.
    if (FGestureRepaintQueued)
        return;
    // Until the queued call runs, further hints only replace FGestureHint. With this object as its
    // context, the call is dropped if the object is destroyed first.
    FGestureRepaintQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FGestureRepaintQueued = false;
            RepaintPanels(spHint, spHint);
        },
        Qt::QueuedConnection);
}

void TMainStatusPanels::ShowStatusMessage(const QString& Text, int Seconds)
{
    FMain.StatusBar()->ShowMessage(Text, Seconds);
    FMain.StatusBar()->Panels().Items(spHint)->SetHint(Text);
}

void TMainStatusPanels::PageShown()
{
    FMain.StatusBar()->update();
}

void TMainStatusPanels::UpdateSecurityPanels()
{
    RepaintPanels(spScript, spVideo);
}

void TMainStatusPanels::ApplyCurrentSecurityActions()
{
    TEmbeddedWB* B = FMain.Pages().ActiveBrowser();
    if (!B)
        return;
    // Starts from the page's present set, so a switch whose command is missing keeps its value.
    // From binary 0101, a checked action for bit 1 and an unchecked one for bit 0 give 0110.
    uint32_t Set = B->Securities();
    for (int P = spScript; P <= spVideo; ++P)
        if (QAction* A = FMain.FindAction(PanelCommand(P).Current)) {
            const uint32_t Bit = SecurityBit(TBrowserSecurity(P - spScript));
            Set = A->isChecked() ? Set | Bit : Set & ~Bit;
        }
    FMain.Pages().SetSecurities(B, Set);
}

void TMainStatusPanels::ApplyDefaultSecurityActions()
{
    TWendlarixOptions* O = FMain.MainOptions();
    if (!O)
        return;
    TBrowserSecurities Set = O->Browser->Security->GetDefaultSecurities();
    for (int P = spScript; P <= spVideo; ++P)
        if (QAction* A = FMain.FindAction(PanelCommand(P).Default)) {
            const TBrowserSecurities Bit = SecurityBit(TBrowserSecurity(P - spScript));
            Set = A->isChecked() ? TBrowserSecurities(Set | Bit) : TBrowserSecurities(Set & ~Bit);
        }
    O->Browser->Security->SetDefaultSecurities(Set);
    // With a page shown, the panels display that page's switches, which the defaults do not touch.
    if (!HasPage())
        UpdateSecurityPanels();
}

// The application's hints (a command under the pointer in a menu or on a toolbar) go to the
// status text panel, unless a message holds it; only that panel is repainted.
bool TMainStatusPanels::eventFilter(QObject* Watched, QEvent* Event)
{
    // Qt sends an empty tip when the pointer leaves a command, and that clears the text by the
    // same path. Returning true ends the event here, so the window does not handle the tip as
    // well.
    if (Watched == &FMain && Event->type() == QEvent::StatusTip) {
        FMain.StatusBar()->ShowStatusText(static_cast<QStatusTipEvent*>(Event)->tip());
        return true;
    }
    return QObject::eventFilter(Watched, Event);
}
