/*
 * Makes the window's commands and keeps their enabled state current. The constructor builds the
 * registry, the source of facts, the pictures and the shortcut filter; Attach adds the menu bar
 * and the triggers later, once the pages exist. A timer tick or an opening top menu runs
 * UpdateStates at once, while page signals go through ScheduleUpdate, which folds a burst of them
 * into one queued pass. A pass reads facts from the context, hands them to the registry and then
 * sets back and forward from the active page's history.
 */
#include "browser/commands/MainCommandSet.h"

#include "browser/commands/CommandShortcuts.h"
#include "browser/commands/MainMenuBar.h"
#include "browser/commands/MainStateContext.h"
#include "browser/input/ShortCutText.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/IETravelLog.h"
#include "browser/window/Main.h"
#include "RUV/RuvImages.h"
#include "platform/AppException.h"
#include "platform/ImageList.h"
#include "settings/SideFiles.h"
#include "settings/WendlarixOptions.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEnginePage>

namespace {

// The update pass runs this often while the window lives.
constexpr int UpdateInterval = 100;

}  // namespace

TMainCommandSet::TMainCommandSet(TformMain& Window)
    : FWindow(Window), FRegistry(std::make_unique<TActionRegistry>(Window, Window.CommandHandlers())),
      FContext(std::make_unique<TMainStateContext>(Window))
{
    setObjectName(QStringLiteral("CommandSet"));
    LoadImages();
    // A key press is a command's when an enabled action of the window has it as its shortcut.
    auto CommandOfKey = [this](const QKeyEvent& Key) -> QAction* {
        const QKeySequence Pressed(Key.keyCombination());
        for (QAction* A : FRegistry->Actions())
            if (A->isEnabled() && IsShortCutOf(A, Pressed))
                return A;
        return nullptr;
    };
    auto SideButton = [this](bool Forward) -> QAction* {
        // Without options, or when they assign no action to the button, the button falls back to
        // the plain back or forward command.
        const TWendlarixOptions* O = FWindow.MainOptions();
        QAction* A = O ? O->Browser->Mouse->GetAction(Forward ? ma5thClick : ma4thClick) : nullptr;
        return A ? A : FRegistry->Action(Forward ? u"actionBrowserForward" : u"actionBrowserBack");
    };
    FShortcuts = new TCommandShortcutFilter(Window, CommandOfKey, SideButton);
}

void TMainCommandSet::LoadImages()
{
    imgsMain = new TImageList(16, 16, this);
    imgsMain->setObjectName(QStringLiteral("imgsMain"));
    imgsMainDisabled = new TImageList(16, 16, this);
    imgsMainDisabled->setObjectName(QStringLiteral("imgsMainDisabled"));
    // A strip that is not on disk leaves its list as it was made. List is copied into the first
    // lambda by name because a structured binding cannot be captured by reference in C++17.
    for (const auto& [List, Strip] : {std::pair{imgsMain, "main.bmp"}, {imgsMainDisabled, "mainDisabled.bmp"}}) {
        const QString File = DefaultFilesDir() + QLatin1String(Strip);
        if (QFileInfo(File).isFile())
            GuardedCall([&, List = List] { LoadImageStrip(*List, File, clNone); });
        // Connected after the strip is read, so loading causes no extra calls; the single
        // SetImages below covers both lists.
        connect(List, &TImageList::changed, this, [this] { FRegistry->SetImages(imgsMain, imgsMainDisabled); });
    }
    FRegistry->SetImages(imgsMain, imgsMainDisabled);
}

TMainCommandSet::~TMainCommandSet() = default;

void TMainCommandSet::Attach()
{
    // MainMenu finds the bar by this object name and parent, so both must stay as they are.
    auto* Bar = new TMainMenuBar(FWindow, *FRegistry, this);
    Bar->setObjectName(QStringLiteral("MainMenuBar"));
    Bar->OnBeforeShow = [this] { UpdateStates(); };
    FMainMenus = Bar->TopMenus();

    FTimer = new QTimer(this);
    FTimer->setInterval(UpdateInterval);
    connect(FTimer, &QTimer::timeout, this, &TMainCommandSet::UpdateStates);
    FTimer->start();
    // A changed tab or page is shown at once, not at the next tick.
    TMainPages& Pages = FWindow.Pages();
    connect(Pages.PageArea(), &QStackedWidget::currentChanged, this, &TMainCommandSet::ScheduleUpdate);
    connect(&Pages, &TMainPages::LoadProgress, this, &TMainCommandSet::ScheduleUpdate);
    connect(&Pages, &TMainPages::AddressChanged, this, &TMainCommandSet::ScheduleUpdate);
    connect(&Pages, &TMainPages::TitleChanged, this, &TMainCommandSet::ScheduleUpdate);
    connect(&Pages, &TMainPages::DocumentCompleted, this, &TMainCommandSet::ScheduleUpdate);
    connect(&Pages, &TMainPages::ZoomChanged, this, &TMainCommandSet::ScheduleUpdate);
}

QMenu* TMainCommandSet::MainMenu(const QString& ObjectName) const
{
    // There is no bar before Attach, so callers must expect null.
    auto* Bar = findChild<TMainMenuBar*>(QStringLiteral("MainMenuBar"));
    return Bar ? Bar->Menu(ObjectName) : nullptr;
}

void TMainCommandSet::SetContext(std::unique_ptr<ICommandStateContext> Context)
{
    // The former context is destroyed here. The next pass dereferences the new one, so it must not
    // be null.
    FContext = std::move(Context);
}

void TMainCommandSet::ScheduleUpdate()
{
    if (FUpdateQueued)
        return;
    FUpdateQueued = true;
    // Queued, so the pass runs after the handlers of the current signal have returned; it is
    // dropped if this object is destroyed first.
    QMetaObject::invokeMethod(this, [this] { UpdateStates(); }, Qt::QueuedConnection);
}

void TMainCommandSet::UpdateStates()
{
    // Cleared before the work, so a signal raised during the pass can queue another one.
    FUpdateQueued = false;
    if (FWindow.Pages().Destroying())
        return;
    TCommandStateFacts Facts;
    FContext->ReadFacts(Facts);
    FRegistry->UpdateStates(Facts);
    // Comes after the registry's rules, so the history has the last word on these two commands.
    UpdateHistoryCommands();
}

// Back and forward have no rule of their own: they follow the active page's history.
void TMainCommandSet::UpdateHistoryCommands()
{
    TEmbeddedWB* B = FWindow.Pages().ActiveBrowser();
    TIETravelLog Log;
    Log.SetBrowser(B);
    const bool Back = Log.HasBack();
    const bool Forward = Log.HasForward();
    QAction* BackAction = FRegistry->Action(u"actionBrowserBack");
    QAction* ForwardAction = FRegistry->Action(u"actionBrowserForward");
    if (BackAction->isEnabled() != Back)
        BackAction->setEnabled(Back);
    if (ForwardAction->isEnabled() != Forward)
        ForwardAction->setEnabled(Forward);
}

TActionRegistry& TformMain::Actions() const
{
    return FCommandSet->Actions();
}
