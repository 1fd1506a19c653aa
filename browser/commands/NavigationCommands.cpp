/*
 * Carries out the navigation commands on the active page or, for refresh and stop, on all pages.
 * RegisterNavigationCommands makes one shared TNavigationCommands and gives the table a handler
 * per command name; the handlers hold the object, so it lives at least as long as they do. The
 * methods ask the window for the active page at each run and keep no page between runs. Going up a
 * directory hands over to the go command through the address bar text, so the text has to be set
 * before that command runs.
 */
#include "browser/commands/NavigationCommands.h"

#include "RUV/RuvStrings.h"
#include "browser/commands/CommandDialogs.h"
#include "browser/commands/CommandHandlers.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/IETravelLog.h"
#include "browser/pages/MainPages.h"
#include "browser/window/Main.h"
#include "settings/OptionIndexes.h"
#include "settings/WendlarixOptions.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>
#include <QWebEnginePage>
#include <vector>

QString ClimbDirURL(const QString& URL)
{
    // Text that does not parse as an address is returned untouched, which the climb command reads
    // as nowhere to go.
    QUrl U(URL);
    if (!U.isValid())
        return URL;
    // The path as it stands in the address, so escapes survive the round trip.
    QString Path = U.path(QUrl::FullyEncoded);
    // A path without a slash, as in "about:blank" where it is "blank", has no directory to leave.
    const qsizetype LastSlash = Path.lastIndexOf(u'/');
    if (LastSlash < 0)
        return URL;
    // Drops the document part but keeps the slash: "/a/b/c.htm" has its last slash at 4 and
    // becomes "/a/b/".
    Path.truncate(LastSlash + 1);
    // "/a/b/" -> "/a/": the segment before the final slash goes while one remains.
    if (Path.size() > 1) {
        // The search starts at size - 2 to step over the final slash. For "/a/b/" (size 5) it
        // starts at 3, finds the slash at 2 and leaves "/a/". "/c.htm" is already down to "/" and
        // does not get here, so the root is never cut away.
        const qsizetype Before = Path.lastIndexOf(u'/', Path.size() - 2);
        if (Before >= 0)
            Path.truncate(Before + 1);
    }
    // The path is still encoded, so it must be set in a mode that reads escapes. The default
    // decoded mode would take the percent sign literally and turn "%20" into "%2520".
    U.setPath(Path, QUrl::TolerantMode);
    return U.toString();
}

// Fills both hooks with real dialogs. The methods look at the hooks when they run, so a hook
// replaced after registration takes effect at the next command.
TNavigationCommands::TNavigationCommands(TformMain& Main) : Main(Main)
{
    AskOpenFileName = [](QWidget* Parent) {
        QFileDialog D(Parent, QStringLiteral("ドキュメントファイルを開く"));
        D.setAcceptMode(QFileDialog::AcceptOpen);
        D.setFileMode(QFileDialog::ExistingFile);
        // A name typed without an ending gets this one: "page" becomes "page.htm".
        D.setDefaultSuffix(QStringLiteral("htm"));
        D.setNameFilters({QStringLiteral("HTML ファイル (*.htm *.html)"), QStringLiteral("MHT ファイル(*.mht)")});
        D.setDirectory(FileDialogFolder());
        D.selectFile(QStringLiteral("index.htm"));
        // Cancelling and an empty selection both end as an empty name, which the callers take as
        // no choice.
        const QString Chosen = D.exec() == QDialog::Accepted && !D.selectedFiles().isEmpty() ? D.selectedFiles().first() : QString();
        // Called after a cancel as well, then with an empty name.
        NoteFileDialogChoice(Chosen);
        return Chosen;
    };
    AskSaveFileName = [](TEmbeddedWB* Browser, const QString& Suggested) {
        // The suggested name is joined to the folder, so the dialog starts in that folder with the
        // name filled in.
        const QString Chosen = QFileDialog::getSaveFileName(Browser, QStringLiteral("名前を付けて保存"),
                                                            QDir(FileDialogFolder()).filePath(Suggested));
        NoteFileDialogChoice(Chosen);
        return Chosen;
    };
}

TEmbeddedWB* TNavigationCommands::Active() const
{
    return Main.Pages().ActiveBrowser();
}

void TNavigationCommands::actionBrowserBackExecute()
{
    // The log is made for this one call and bound to the page active now. TravelTo counts from the
    // current entry: -1 is one step back, 1 one step forward.
    TIETravelLog Log;
    Log.SetBrowser(Active());
    Log.TravelTo(-1);
}

void TNavigationCommands::actionBrowserForwardExecute()
{
    TIETravelLog Log;
    Log.SetBrowser(Active());
    Log.TravelTo(1);
}

void TNavigationCommands::actionBrowserHomePageExecute()
{
    QString URL = TrimBlanks(Main.MainOptions()->Browser->GetString(OptionIndex::Browser::HomePage));
    if (URL.isEmpty())
        URL = QStringLiteral("about:blank");
    // The last argument is the one the go command takes from the AddressBar/NewTabOpen option; the
    // home page ignores that option and passes false.
    Main.Pages().OpenURL(URL, nullptr, false);
}

void TNavigationCommands::actionBrowserGoExecute()
{
    const QString URL = TrimBlanks(Main.Pages().AddressText());
    // An address of blanks alone does nothing, and the current page stays.
    if (URL.isEmpty())
        return;
    Main.Pages().OpenURL(URL, nullptr, Main.MainOptions()->AddressBar->GetBoolean(OptionIndex::AddressBar::NewTabOpen));
}

void TNavigationCommands::actionBrowserClimbDirExecute()
{
    TEmbeddedWB* B = Active();
    if (!B)
        return;
    const QString Current = B->LocationURL();
    const QString Up = ClimbDirURL(Current);
    // The text is set even when there is nothing above, so anything typed into the address bar
    // gives way to the page's own address. The go command runs only on a real change; otherwise
    // climbing at the root would load the same page again. As that command reads the address bar,
    // its new tab option applies here too.
    Main.Pages().SetAddressText(Up);
    if (Up != Current)
        Main.CommandHandlers().Run(QStringLiteral("actionBrowserGo"));
}

namespace {

// The active page, or every tabbed page in tab order.
std::vector<TEmbeddedWB*> Targets(TMainPages& Pages, bool All)
{
    // The list is complete before the first page is acted on. Without an active page it is empty,
    // and the commands looping over it do nothing.
    std::vector<TEmbeddedWB*> List;
    if (All)
        Pages.CollectBrowsers(List);
    else if (TEmbeddedWB* B = Pages.ActiveBrowser())
        List.push_back(B);
    return List;
}

}  // namespace

void TNavigationCommands::actionBrowserRefreshExecute(bool All)
{
    for (TEmbeddedWB* B : Targets(Main.Pages(), All))
        B->page()->triggerAction(QWebEnginePage::Reload);
}

void TNavigationCommands::actionBrowserStopExecute(bool All)
{
    for (TEmbeddedWB* B : Targets(Main.Pages(), All))
        B->page()->triggerAction(QWebEnginePage::Stop);
}

// A full reload goes past the cache.
void TNavigationCommands::actionBrowserUpdateNoCacheExecute(bool All)
{
    for (TEmbeddedWB* B : Targets(Main.Pages(), All))
        B->page()->triggerAction(QWebEnginePage::ReloadAndBypassCache);
}

void TNavigationCommands::actionBrowserLoadFromFileExecute()
{
    // An unset hook counts as a cancel; calling an empty std::function would throw.
    const QString FileName = AskOpenFileName ? AskOpenFileName(&Main) : QString();
    if (FileName.isEmpty())
        return;
    TMainPages& Pages = Main.Pages();
    // The file name goes on as it was chosen, without being made into a file address here.
    Pages.NavigateBrowser(Pages.GetBrowserForNavigate(), FileName);
}

void TNavigationCommands::actionBrowserSaveToFileExecute()
{
    TEmbeddedWB* B = Active();
    if (!B || !Main.Pages().HasActiveDocument() || !AskSaveFileName)
        return;
    // The dialog over the page is the page's own: a close of the page meanwhile cancels it,
    // and the page goes once it has returned.
    QString FileName;
    // The suggestion is the last part of the page's path: "/docs/a.htm" gives "a.htm", while
    // "/docs/" gives an empty name. FileName is captured by reference and read right after, so
    // this relies on Dispatch returning only once the dialog is done.
    B->Dispatch([&] { FileName = AskSaveFileName(B, QFileInfo(B->url().path()).fileName()); });
    // The page may have been closed while the dialog was up. It is then released and must not
    // start a save, even if a name was chosen.
    if (!FileName.isEmpty() && !B->Released())
        B->SaveAs(FileName);
}

void TNavigationCommands::actionBrowserPropertiesExecute()
{
    if (TEmbeddedWB* B = Active())
        B->ShowPageProperties();
}

// The engine has no Internet options of its own; the page host hands the request to the
// program's options dialog (its OnShowInternetOptions event).
void TNavigationCommands::actionBrowserInternetOptionExecute()
{
    if (TEmbeddedWB* B = Active())
        B->ShowInternetOptions();
}

void TNavigationCommands::actionBrowserFindExecute()
{
    if (TEmbeddedWB* B = Active())
        B->ShowFindDialog();
}

// The source opens in a page of its own, so the page itself stays as it is.
void TNavigationCommands::actionBrowserViewSourceExecute()
{
    TEmbeddedWB* B = Active();
    if (!B || !Main.Pages().HasActiveDocument())
        return;
    // The address is taken from the page itself and not from the address bar, where the user may
    // have typed something else.
    Main.Pages().NewBrowser(QStringLiteral("view-source:") + B->url().toString());
}

std::shared_ptr<TNavigationCommands> RegisterNavigationCommands(TCommandHandlers& Table, TformMain& Main)
{
    auto C = std::make_shared<TNavigationCommands>(Main);
    // The handlers outlive this function, so they copy C and F; capturing by reference would leave
    // them with dead locals. Each copy of C is a share in the command object.
    const auto On = [&](const char16_t* Name, void (TNavigationCommands::*F)()) {
        Table.Add(QString::fromUtf16(Name), [C, F](const TCommandInvocation&) { ((*C).*F)(); });
    };
    // Registers a pair of commands on one method: the first name passes false for the active page,
    // the second true for all pages.
    const auto OnAll = [&](const char16_t* One, const char16_t* All, void (TNavigationCommands::*F)(bool)) {
        Table.Add(QString::fromUtf16(One), [C, F](const TCommandInvocation&) { ((*C).*F)(false); });
        Table.Add(QString::fromUtf16(All), [C, F](const TCommandInvocation&) { ((*C).*F)(true); });
    };
    On(u"actionBrowserBack", &TNavigationCommands::actionBrowserBackExecute);
    On(u"actionBrowserForward", &TNavigationCommands::actionBrowserForwardExecute);
    On(u"actionBrowserHomePage", &TNavigationCommands::actionBrowserHomePageExecute);
    On(u"actionBrowserGo", &TNavigationCommands::actionBrowserGoExecute);
    On(u"actionBrowserClimbDir", &TNavigationCommands::actionBrowserClimbDirExecute);
    OnAll(u"actionBrowserRefresh", u"actionBrowserRefreshAll", &TNavigationCommands::actionBrowserRefreshExecute);
    OnAll(u"actionBrowserStop", u"actionBrowserStopAll", &TNavigationCommands::actionBrowserStopExecute);
    OnAll(u"actionBrowserUpdateNoCache", u"actionBrowserUpdateNoCacheAll",
          &TNavigationCommands::actionBrowserUpdateNoCacheExecute);
    On(u"actionBrowserLoadFromFile", &TNavigationCommands::actionBrowserLoadFromFileExecute);
    On(u"actionBrowserSaveToFile", &TNavigationCommands::actionBrowserSaveToFileExecute);
    On(u"actionBrowserProperties", &TNavigationCommands::actionBrowserPropertiesExecute);
    On(u"actionBrowserInternetOption", &TNavigationCommands::actionBrowserInternetOptionExecute);
    On(u"actionBrowserFind", &TNavigationCommands::actionBrowserFindExecute);
    On(u"actionBrowserViewSource", &TNavigationCommands::actionBrowserViewSourceExecute);
    // The caller may let the answer go, since the handlers keep the object alive; it is needed
    // only to reach the hooks.
    return C;
}
