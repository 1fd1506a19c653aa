// The automation context of the main window.
#include "browser/automation/WindowAutomation.h"
#include "browser/automation/AutomationApi.h"

#include "RUV/RuvPaths.h"
#include "bookmarks/SearchEngines.h"
#include "bookmarks/SearchTexts.h"
#include "browser/address/MainAddressBar.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/PageSecurities.h"
#include "browser/window/Main.h"
#include "browser/window/MainBookmarkSave.h"
#include "browser/window/MainMenus.h"
#include "browser/window/MainOptionIndexes.h"
#include "browser/window/ProgramVersion.h"
#include "controls/CaptionText.h"
#include "controls/FlatTabs.h"
#include "settings/WendlarixOptions.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

// Resolves a tab position to its page, or null when the position is outside the strip: with three
// tabs, 0 to 2 give a page while -1 and 3 give null. The methods that look a page up here take
// null as "no such page". The cast is unchecked, so the strip's objects must be TEmbeddedWB pages.
TEmbeddedWB* TWindowAutomation::Tab(int Index) const
{
    TTabWideStringList* Tabs = FMain.Pages().TabStrip()->Tabs();
    return Index >= 0 && Index < Tabs->Count() ? static_cast<TEmbeddedWB*>(Tabs->Objects(Index)) : nullptr;
}

bool TWindowAutomation::AllowScript() const
{
    const TWendlarixOptions* O = FMain.MainOptions();
    // A window without options refuses scripts, so the gate stays closed until the option can be
    // read.
    return O && O->General->GetBoolean(OptionIndex::GeneralAllowScript);
}

QString TWindowAutomation::AddressText() const { return FMain.Pages().AddressText(); }
void TWindowAutomation::SetAddressText(const QString& Text) { FMain.Pages().SetAddressText(Text); }
// The window's search-text box; a window without its bars has no text to give or take.
QString TWindowAutomation::SearchText() const
{
    const TMainAddressBar* Bar = TMainAddressBar::Of(FMain);
    return Bar && Bar->SearchBox() ? Bar->SearchBox()->text() : QString();
}

void TWindowAutomation::SetSearchText(const QString& Text)
{
    if (const TMainAddressBar* Bar = TMainAddressBar::Of(FMain); Bar && Bar->SearchBox())
        Bar->SearchBox()->setText(Text);
}

int TWindowAutomation::TabCount() const { return FMain.Pages().TabStrip()->Tabs()->Count(); }

int32_t TWindowAutomation::PageID(int Index) const
{
    // An index outside the strip passes a null page on, so BrowserStatesOf has to accept null. The
    // 0 answered then is also what NewPage returns on failure, so callers can read it as "no
    // page".
    const TBrowserStates* S = FMain.Pages().BrowserStatesOf(Tab(Index));
    return S ? S->ID() : 0;
}

int TWindowAutomation::ActiveIndex() const
{
    const TEmbeddedWB* B = FMain.Pages().ActiveBrowser();
    // -1 when no page is active; Tab() turns that index into null, so it can be handed back to the
    // page readers.
    return B ? FMain.Pages().BrowserTabIndex(B) : -1;
}

void TWindowAutomation::SetActiveIndex(int Index) { FMain.Pages().ActivateBrowserTab(Index); }

QString TWindowAutomation::PageURL(int Index) const
{
    const TEmbeddedWB* B = Tab(Index);
    return B ? B->LocationURL() : QString();
}

QString TWindowAutomation::PageTitle(int Index) const
{
    const TEmbeddedWB* B = Tab(Index);
    return B ? B->DocumentTitle() : QString();
}

bool TWindowAutomation::IsBusy(int Index) const
{
    TEmbeddedWB* B = Tab(Index);
    // False also covers an index without a page, so a caller waiting for loading to end does not
    // wait on a tab that is gone.
    return B && B->page()->isLoading();
}

void TWindowAutomation::NavigatePage(int Index, const QString& URL) { FMain.Pages().NavigateBrowser(Tab(Index), URL); }

void TWindowAutomation::NavigatePageDirect(int Index, const QString& URL)
{
    // Calls the page itself instead of the page set's NavigateBrowser, so whatever that adds to a
    // navigation is left out here.
    if (TEmbeddedWB* B = Tab(Index))
        B->NavigateTo(URL);
}

int32_t TWindowAutomation::NewPage(const QString& URL, bool Activate)
{
    TMainPages& Pages = FMain.Pages();
    TEmbeddedWB* B = Pages.CreateBrowser();
    if (!B)
        return 0;
    // The ID is read while the page is known to exist, before the tab and the navigation, and
    // stays the result whatever those steps do. A browser just created must already have its
    // states, as they are used without a test.
    const int32_t ID = Pages.BrowserStatesOf(B)->ID();
    // The tab comes first, so the caller finds the page by its ID as soon as the call returns.
    if (Pages.BrowserTabIndex(B) < 0)
        Pages.AddBrowserTab(B, URL);
    // The page has its place in the strip by now, whether CreateBrowser gave it one or the step
    // above did.
    Pages.NavigateBrowser(B, URL);
    // The position is looked up after the navigation and not kept from before it, so a tab that
    // has moved or gone in between does not cause another one to be activated.
    if (Activate)
        if (const int I = Pages.BrowserTabIndex(B); I >= 0)
            Pages.ActivateBrowserTab(I);
    return ID;
}

void TWindowAutomation::ClosePage(int Index) { FMain.Pages().CloseBrowserTab(Index, false); }

uint32_t TWindowAutomation::Securities(int Index) const
{
    const TEmbeddedWB* B = Tab(Index);
    return B ? B->Securities() : 0;
}

void TWindowAutomation::SetSecurities(int Index, uint32_t Securities)
{
    if (TEmbeddedWB* B = Tab(Index))
        FMain.Pages().SetSecurities(B, Securities);
}

bool TWindowAutomation::NavigateLock(int Index) const
{
    const TBrowserStates* S = FMain.Pages().BrowserStatesOf(Tab(Index));
    return S && S->NavigateLock;
}

void TWindowAutomation::SetNavigateLock(int Index, bool Lock)
{
    if (TBrowserStates* S = FMain.Pages().BrowserStatesOf(Tab(Index))) {
        S->NavigateLock = Lock;
        // The assignment above only changes the flag, so the strip is told to repaint.
        FMain.Pages().TabStrip()->update();
    }
}

bool TWindowAutomation::IsRead(int Index) const
{
    const TBrowserStates* S = FMain.Pages().BrowserStatesOf(Tab(Index));
    return S && S->Read;
}

int32_t TWindowAutomation::AutoRefresh(int Index) const
{
    const TBrowserStates* S = FMain.Pages().BrowserStatesOf(Tab(Index));
    // -1 marks a missing page, which keeps it apart from an interval of 0.
    return S ? S->AutoRefreshInterval : -1;
}

void TWindowAutomation::SetAutoRefresh(int Index, int32_t Seconds)
{
    if (TBrowserStates* S = FMain.Pages().BrowserStatesOf(Tab(Index)))
        S->SetAutoRefresh(Seconds);
}

void TWindowAutomation::FindText(int Index, const QString& Text, std::function<void(bool Found)> Found)
{
    TEmbeddedWB* B = Tab(Index);
    if (!B) {
        // The callback runs before this method returns when there is no page, so a caller that
        // waits for the answer still gets one. Found must hold a function, because calling an
        // empty std::function throws.
        Found(false);
        return;
    }
    // The words of the text, the topmost then leftmost hit selected.
    FindInPage(B, Text, 0, std::move(Found));
}

void TWindowAutomation::HighlightActive()
{
    // The words come from the window's search box at this moment; in a window without its bars
    // they are an empty text.
    if (TEmbeddedWB* B = FMain.Pages().ActiveBrowser())
        FMain.Pages().HighlightWords(B, SearchText());
}

QString TWindowAutomation::BookmarkFileName() const { return FMain.BookmarkFileName(); }

// The window's own switch, as its file history and the editor's open command take it: the
// unsaved changes are written first (a failure is the caller's error and nothing switches; a
// file that could not be read at start offers another file for them), then the file is read
// and the editor bound to its tree. The switch frees the nodes of the old tree, so it waits for
// no dialog: while one runs a loop over the tree's nodes, the call is refused.
void TWindowAutomation::OpenBookmarkFile(const QString& FileName)
{
    // Trimming serves only this test, so a name of blanks is refused; an accepted name goes on
    // exactly as given.
    if (FileName.trimmed().isEmpty())
        throw EAutomation(AutomationErrors::InvalidArgs, QStringLiteral("FavoriteFile: no file name"));
    if (LoopOfADialogOpen())
        throw EAutomation(AutomationErrors::Failed,
                          QStringLiteral("FavoriteFile: a dialog or menu of the window is open, so the bookmark file "
                                         "is not switched; close it and try again"));
    // The tests all come before the load, so a refused call leaves the current file and its tree
    // as they were. What LoadBookmarkFile itself throws passes through to the caller.
    TMainMenus* Menus = FMain.Menus();
    if (!Menus)
        throw EAutomation(AutomationErrors::Failed, QStringLiteral("FavoriteFile: the window has no bookmarks yet"));
    Menus->LoadBookmarkFile(FileName);
}

bool TWindowAutomation::SaveBookmarkFile()
{
    // The text of a failure ends here; the caller learns only whether the save worked.
    QString Error;
    return FMain.Stores().SaveBookmarkFile(Error);
}

void TWindowAutomation::SaveRecentlyClosed()
{
    // The file name is appended to the data path without a separator, so the path must end with
    // one. With an empty path the name would be relative and the list would land in the current
    // working directory.
    if (TBrowserRecentryList* List = FMain.Stores().RecentryList(); List && !DataPath().isEmpty())
        List->Save(DataPath() + QStringLiteral("Recentry.xml"));
}

void TWindowAutomation::AddSearchText(const QString& Text)
{
    TSearchTextTree* Texts = FMain.Stores().SearchTextTree();
    if (!Texts || Text.isEmpty())
        return;
    const TWendlarixOptions* O = FMain.MainOptions();
    // The cast gives null when the current engine is unset or a node of another type; the text is
    // then still recorded, but without an engine.
    Texts->AddSearchText(Text, O ? dynamic_cast<TSearchEngineNode*>(O->CurrentSearchEngine) : nullptr);
}

QString TWindowAutomation::ProgramPath() const { return GetExePath(); }
QString TWindowAutomation::DataPath() const { return FMain.DataPath(); }
QString TWindowAutomation::VersionText() const { return WendlarixVersionText(); }

QString TWindowAutomation::UserAgent() const
{
    TWendlarixOptions* O = FMain.MainOptions();
    return O ? O->Browser->GetString(OptionIndex::Browser::UserAgent) : QString();
}

void TWindowAutomation::SetUserAgent(const QString& Agent)
{
    if (TWendlarixOptions* O = FMain.MainOptions())
        O->Browser->SetString(OptionIndex::Browser::UserAgent, Agent);
}

// In Qt, winId() makes the widget native if it has no handle yet, so the question can itself
// create the window's system resources.
int64_t TWindowAutomation::WindowHandle() const { return int64_t(FMain.winId()); }

// Asks for the keys' state at this moment and not the one of the last input event, so the answer
// holds for a script started without a key or mouse event in this window.
bool TWindowAutomation::ShiftDown() const { return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier; }
bool TWindowAutomation::CtrlDown() const { return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier; }
bool TWindowAutomation::AltDown() const { return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier; }
void TWindowAutomation::Beep() { QApplication::beep(); }

int TWindowAutomation::MessageBox(const QString& Text, const QString& Title, int32_t Flags)
{
    return ShowStyledMessageBox(&FMain, Text, Title, Flags);
}

bool TWindowAutomation::InputBox(const QString& Caption, const QString& Prompt, const QString& Default, QString& Text)
{
    bool Ok = false;
    // Text is overwritten on Cancel too, since getText() then returns an empty string. Only the
    // returned flag tells a cancelled box from an empty text confirmed with OK.
    Text = QInputDialog::getText(&FMain, Caption, Prompt, QLineEdit::Normal, Default, &Ok);
    return Ok;
}

int ShowStyledMessageBox(QWidget* Owner, const QString& Text, const QString& Title, int32_t Flags)
{
    enum { IDOK = 1, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO };
    using B = QMessageBox::StandardButton;
    // The row number is the low nibble of Flags, and the place within a row is what the
    // default-button nibble counts, so neither rows nor pairs may be reordered. Flags 0x123 picks
    // row 3 (Yes, No, Cancel), the question icon and default place 1, which is No.
    static const std::vector<std::vector<std::pair<B, int>>> Sets = {
        {{B::Ok, IDOK}},
        {{B::Ok, IDOK}, {B::Cancel, IDCANCEL}},
        {{B::Abort, IDABORT}, {B::Retry, IDRETRY}, {B::Ignore, IDIGNORE}},
        {{B::Yes, IDYES}, {B::No, IDNO}, {B::Cancel, IDCANCEL}},
        {{B::Yes, IDYES}, {B::No, IDNO}},
        {{B::Retry, IDRETRY}, {B::Cancel, IDCANCEL}},
    };
    // A nibble past the table, such as 7, falls back to row 0, a box with OK alone, so the index
    // stays in range.
    const auto& Set = Sets[size_t(Flags & 0xF) < Sets.size() ? size_t(Flags & 0xF) : 0];
    QMessageBox Box(Owner);
    // A script's text is plain text, bound before the box lays it out: a text of megabytes would
    // hold the window for as long as its layout takes.
    Box.setWindowTitle(BoundedBoxText(Title).section(u'\n', 0, 0));
    // Qt's default format guesses from the content and would render text that looks like markup as
    // rich text.
    Box.setTextFormat(Qt::PlainText);
    Box.setText(BoundedBoxText(Text));
    switch (Flags & 0xF0) {
    case 0x10: Box.setIcon(QMessageBox::Critical); break;
    case 0x20: Box.setIcon(QMessageBox::Question); break;
    case 0x30: Box.setIcon(QMessageBox::Warning); break;
    case 0x40: Box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    // Only the set of buttons goes to Qt, which arranges them by the platform's custom; the row's
    // order does not decide where they appear.
    QMessageBox::StandardButtons Buttons;
    for (const auto& [Button, Id] : Set)
        Buttons |= Button;
    Box.setStandardButtons(Buttons);
    const size_t Default = size_t((Flags >> 8) & 0xF);
    // A place beyond the row, such as 2 with Yes and No, sets no default here and leaves the
    // choice to Qt.
    if (Default < Set.size())
        Box.setDefaultButton(Set[Default].first);
    // exec() runs its own event loop, so the window's timers and events go on while the caller
    // waits here.
    const auto Pressed = B(Box.exec());
    for (const auto& [Button, Id] : Set)
        if (Button == Pressed)
            return Id;
    // Escape on a box without Cancel answers its last button, as the close box does.
    return Set.size() > 1 ? IDCANCEL : IDOK;
}
