// The link and text commands on the main window: its shown page and its state, the search box,
// the web search, the bookmark editor and the link import window; and the registration.
#include "bookmarks/LaunchMenus.h"
#include "bookmarks/SearchEngines.h"
#include "browser/commands/CommandDialogs.h"
#include "browser/commands/CommandHandlers.h"
#include "browser/commands/LinkTextCommands.h"
#include "browser/commands/TabCommandsMain.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/PageSecurities.h"
#include "browser/window/Main.h"
#include "browser/window/MainMenus.h"
#include "browser/window/MainTexts.h"
#include "platform/AppException.h"
#include "settings/OptionIndexes.h"
#include "settings/OutsideBrowser.h"
#include "settings/WendlarixOptions.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantList>
#include <QWebEngineScript>

#include <memory>
#include <utility>

namespace {

// [type, text] of the selection; the engine's types are "None", "Caret" and "Range".
const QString SelectionTextScript = QStringLiteral(R"((function () {
  var S = window.getSelection();
  return S ? [String(S.type), S.toString()] : ['None', ''];
})())");

// The markup of the selection's first range.
const QString SelectionHTMLScript = QStringLiteral(R"((function () {
  var S = window.getSelection();
  if (!S || S.rangeCount === 0) return '';
  var Holder = document.createElement('div');
  Holder.appendChild(S.getRangeAt(0).cloneContents());
  return Holder.innerHTML;
})())");

// Answers the commands' questions from the main window's pages, options and dialogs. It is a child
// of the window and is deleted with it. LinkTextCommandsOf finds it by its object name, so no
// other direct child of the window may carry that name.
class TMainLinkTextContext : public QObject, public ILinkTextContext {
public:
    explicit TMainLinkTextContext(TformMain& Main) : QObject(&Main), FMain(Main)
    {
        setObjectName(QStringLiteral("LinkTextCommands"));
    }
    // Shared with the handlers in the command table, which hold copies of this pointer. The
    // commands keep a plain reference to this context, so they can only be run while it exists.
    std::shared_ptr<TLinkTextCommands> Commands;

    bool ActivePage(QString& Title, QString& URL) override
    {
        // Without an active page the two output strings are left as they were, so callers must
        // test the answer before using them.
        TEmbeddedWB* B = Active();
        if (!B)
            return false;
        Title = B->DocumentTitle();
        URL = B->LocationURL();
        return true;
    }
    bool HTMLDocument() override { return FMain.Pages().HasActiveHTMLDocument(); }
    void SetClipboardText(const QString& Text) override { QGuiApplication::clipboard()->setText(Text); }
    void AddBookmark(const QString& Caption, const QString& URL) override
    {
        // The dialog is a replaceable function; while none is set, the user gets a notice and no
        // bookmark is added.
        if (const auto& Add = CommandDialogs().AddBookmark)
            Add(FMain, Caption, URL);
        else
            ShowDialogNotThereYet(&FMain, QStringLiteral("ブックマークに追加"));
    }
    QString AskShortcutFolder() override
    {
        if (const auto& Ask = CommandDialogs().FolderDialog)
            return Ask(FMain, LinkTextNames::ShortcutCaption, LinkTextNames::ShortcutPrompt);
        // A cancelled dialog gives an empty string, which is returned as it is: the shortcut
        // command takes an empty folder as cancelled.
        const QString Chosen = QFileDialog::getExistingDirectory(&FMain, LinkTextNames::ShortcutCaption, FileDialogFolder());
        NoteFileDialogChoice(Chosen);
        return Chosen;
    }

    // The search box of the window when it has one, else the text kept here.
    QString SearchText() override
    {
        // The box is looked up by name on each call, so it may be created or removed at any time
        // without this object being told.
        const QLineEdit* Box = FMain.findChild<QLineEdit*>(QStringLiteral("comboSearchText"));
        return Box ? Box->text() : FSearchText;
    }
    void SetSearchText(const QString& Text) override
    {
        // Setting a line edit's text moves the cursor to the end and drops the selection and undo
        // history, so an equal text is not set again.
        if (QLineEdit* Box = FMain.findChild<QLineEdit*>(QStringLiteral("comboSearchText")); Box && Box->text() != Text)
            Box->setText(Text);
        // The copy is kept even when there is a box, so a later SearchText without one still has
        // the last text set here.
        FSearchText = Text;
    }
    void WebSearch(const QString& Text) override
    {
        TWendlarixOptions* O = FMain.MainOptions();
        // With no options, or a current engine that is not a TSearchEngineNode, the pointer is
        // null and no search starts.
        if (auto* Engine = O ? dynamic_cast<TSearchEngineNode*>(O->CurrentSearchEngine) : nullptr)
            FMain.Search().WebSearch(Engine, Text);
    }

    void SelectionText(std::function<void(const QString& Type, const QString& Text)> Done) override
    {
        RunScript(SelectionTextScript, [Done = std::move(Done)](const QVariant& V) {
            const QVariantList L = V.toList();
            // A script that fails answers with an invalid value, which becomes an empty list; Done
            // is then not called and the command ends without effect.
            if (L.size() == 2)
                Done(L[0].toString(), L[1].toString());
        });
    }
    void SelectionHTML(std::function<void(const QString& Html)> Done) override
    {
        // Unlike SelectionText, a failed script still calls Done here, with an empty string,
        // because an invalid value converts to one.
        RunScript(SelectionHTMLScript, [Done = std::move(Done)](const QVariant& V) { Done(V.toString()); });
    }
    void SelectionLinks(std::function<void(const QStringList& URLs)> Done) override
    {
        CollectSelectionLinks(Active(), this, std::move(Done));
    }
    bool ImportLinks(QStringList& URLs) override
    {
        if (const auto& Import = CommandDialogs().ImportLink)
            return Import(FMain, false, URLs);
        // The false answer reads like a cancelled dialog, so the import command opens nothing.
        ShowDialogNotThereYet(&FMain, QStringLiteral("リンクの抽出"));
        return false;
    }

    void NewBrowser(const QString& URL) override { FMain.Pages().NewBrowser(URL); }
    void OpenURLs(const QStringList& URLs) override { FMain.Pages().OpenURLs(URLs); }
    QString DataPath() override { return FMain.DataPath(); }
    // Told without waiting: the command that failed has nothing more to do.
    void TellNotSaved(const QString& Text) override
    {
        // The base version logs the text first, so the failure is on record even when the box is
        // closed unread.
        ILinkTextContext::TellNotSaved(Text);
        auto* Box = new QMessageBox(QMessageBox::Warning, MainTexts::ApplicationTitle, Text, QMessageBox::Ok, &FMain);
        Box->setObjectName(QStringLiteral("NotSavedBox"));
        // The text holds a file name, and the default format would render anything in it that
        // looks like markup.
        Box->setTextFormat(Qt::PlainText);
        // No one waits for the box or keeps its pointer, so closing it must delete it; otherwise
        // it would stay with the window until that goes.
        Box->setAttribute(Qt::WA_DeleteOnClose);
        Box->setModal(false);
        Box->show();
    }
    // The file is a text file, whatever it holds: the desktop's opener would judge a selection's
    // HTML by its content and hand it to a browser. The desktop's application for plain text
    // (as xdg-mime names it) opens it through gio; only without one does the opener decide. Both
    // start through the launcher, so tests see them.
    void OpenFile(const QString& FileName) override
    {
        // Kept as QObject: a window under destruction is no TformMain any more.
        QPointer<QObject> Window(&FMain);
        // Read now, while the window certainly exists, because Launch runs later.
        const QString Folder = FMain.DataPath();
        auto* Query = new QProcess(&FMain);
        // Launch is copied into two connections. The shared flag lets whichever copy runs first do
        // the work and the other return at once.
        auto Launched = std::make_shared<bool>(false);
        const auto Launch = [Window, Query, FileName, Folder, Launched] {
            if (std::exchange(*Launched, true))
                return;
            // Deletion is put off to the event loop: the output is still read on the next line,
            // and this runs inside a signal of Query itself.
            Query->deleteLater();
            const QString Id = QString::fromUtf8(Query->readAllStandardOutput()).trimmed();
            // The answer should be a bare file name such as "editor.desktop", which is looked up
            // in the application folders. Anything else, including the empty output of a query
            // that failed, leaves Desktop empty, and xdg-open gets the file.
            const QString Desktop = Id.endsWith(QLatin1String(".desktop")) && !Id.contains(u'/')
                                        ? QStandardPaths::locate(QStandardPaths::ApplicationsLocation, Id)
                                        : QString();
            // The window may have closed while the query ran; the cast then gives null and nothing
            // is started.
            auto* Main = qobject_cast<TformMain*>(Window.data());
            TMainMenus* M = Main ? Main->Menus() : nullptr;
            if (!M)
                return;
            M->StartProgram(Desktop.isEmpty()
                                ? TLaunchCommand{QStringLiteral("xdg-open"), {FileName}, Folder, 1}
                                : TLaunchCommand{QStringLiteral("gio"), {QStringLiteral("launch"), Desktop, FileName}, Folder, 1});
        };
        QObject::connect(Query, &QProcess::finished, Query, Launch);
        // A process that never started emits no finished signal, so this case has to launch by
        // itself. After a crash finished does follow, and Launch runs from there.
        QObject::connect(Query, &QProcess::errorOccurred, Query, [Launch](QProcess::ProcessError Error) {
            if (Error == QProcess::FailedToStart)
                Launch();
        });
        // Started last, with both connections in place, so neither outcome can be missed.
        Query->start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
    }
    void OpenExternal(const QString& URL) override
    {
        TWendlarixOptions* O = FMain.MainOptions();
        // The browser to use is named in the options, so without them nothing is opened.
        if (!O)
            return;
        OpenURLWithBrowser(&FMain, URL, O->Browser->GetString(OptionIndex::Browser::ExternalBrowser),
                           O->Browser->GetBoolean(OptionIndex::Browser::ExternalBrowserUseDDE));
    }

    bool PageHighlighted() override
    {
        const TBrowserStates* S = FMain.Pages().BrowserStatesOf(Active());
        // A page without states, or no page at all, counts as not highlighted; the toggle command
        // then goes on to highlight.
        return S && S->Highlight;
    }
    void RemoveHighlight() override
    {
        TEmbeddedWB* B = Active();
        TBrowserStates* S = FMain.Pages().BrowserStatesOf(B);
        // Without states there is no flag to clear, and the document is left untouched.
        if (!S)
            return;
        ::RemoveHighlight(B, MainTexts::ApplicationTitle);
        // Cleared together with the marks: PageHighlighted reads this flag, and if it stayed set
        // the next toggle would remove again instead of highlighting.
        S->Highlight = false;
        S->HighlightText.clear();
    }
    void HighlightWords(const QString& Words) override
    {
        if (TEmbeddedWB* B = Active())
            FMain.Pages().HighlightWords(B, Words);
    }

private:
    // Asked anew for each use, since the user can change or close pages between calls; it may be
    // null.
    TEmbeddedWB* Active() const { return FMain.Pages().ActiveBrowser(); }
    void RunScript(const QString& Script, std::function<void(const QVariant&)> Done)
    {
        TEmbeddedWB* B = Active();
        if (!B)
            return;
        // The script's answer comes later, perhaps after the window and this object are gone. The
        // pointer turns null then, and Done, whose lambdas hold plain references to this context,
        // is not run.
        QPointer<QObject> Alive(this);
        // The application world shares the page's document but not its script variables, so a page
        // that redefines window.getSelection does not change the answer.
        B->page()->runJavaScript(Script, QWebEngineScript::ApplicationWorld, [Alive, Done = std::move(Done)](const QVariant& V) {
            if (Alive)
                GuardedCall([&] { Done(V); });
        });
    }

    TformMain& FMain;
    // The last text given to SetSearchText; it is read only while the window has no search box.
    QString FSearchText;
};

}  // namespace

TLinkTextCommands* LinkTextCommandsOf(TformMain& Main)
{
    // The context is a direct child of the window, so the search need not go down through the
    // widgets. Before registration there is none, and the answer is null.
    auto* C = Main.findChild<TMainLinkTextContext*>(QStringLiteral("LinkTextCommands"), Qt::FindDirectChildrenOnly);
    return C ? C->Commands.get() : nullptr;
}

void RegisterLinkTextCommands(TCommandHandlers& Table, TformMain& Main)
{
    auto* Context = new TMainLinkTextContext(Main);
    // The commands need the context's reference, so they are made after it and then stored in it,
    // where LinkTextCommandsOf finds them.
    Context->Commands = std::make_shared<TLinkTextCommands>(*Context);
    const std::shared_ptr<TLinkTextCommands> C = Context->Commands;
    // Wraps a command without arguments as a table handler. The outer lambda may capture by
    // reference because it is used only in this function; the handler it adds stays in the table,
    // so it copies C and F.
    const auto On = [&](const char16_t* Name, void (TLinkTextCommands::*F)()) {
        Table.Add(QString::fromUtf16(Name), [C, F](const TCommandInvocation&) { ((*C).*F)(); });
    };
    On(u"actionBrowserAddBookmark", &TLinkTextCommands::actionBrowserAddBookmarkExecute);
    const std::pair<const char16_t*, TCopyKind> Copies[] = {
        {u"actionBrowserCopyLocation", TCopyKind::Location},
        {u"actionBrowserCopyTitle", TCopyKind::Title},
        {u"actionBrowserCopyTitleWithLocation", TCopyKind::TitleWithLocation},
    };
    // Kind gets a copy of its own in the handler, which outlives both the loop and the local
    // array.
    for (const auto& [Name, Kind] : Copies)
        Table.Add(QString::fromUtf16(Name), [C, Kind = Kind](const TCommandInvocation&) { C->actionBrowserCopyLocationExecute(Kind); });
    On(u"actionBrowserCopyLinkSelection", &TLinkTextCommands::actionBrowserCopyLinkSelectionExecute);
    // Added by hand because this command returns the file name and so does not fit the member type
    // On takes; the name is dropped here.
    Table.Add(u"actionBrowserCreateInternetShortcut"_qs,
              [C](const TCommandInvocation&) { C->actionBrowserCreateInternetShortcutExecute(); });
    On(u"actionBrowserSearchSelection", &TLinkTextCommands::actionBrowserSearchSelectionExecute);
    On(u"actionBrowserWebSearch", &TLinkTextCommands::actionBrowserWebSearchExecute);
    // The document-find commands are the page search's (its results go to the side bar).
    On(u"actionBrowserPageHighlight", &TLinkTextCommands::actionBrowserPageHighlightExecute);
    // One command serves both directions, and the argument is fixed in each handler: true for
    // English to Japanese, false for the reverse.
    Table.Add(u"actionBrowserTranslationEtoJ"_qs, [C](const TCommandInvocation&) { C->actionBrowserTranslationExecute(true); });
    Table.Add(u"actionBrowserTranslationJtoE"_qs, [C](const TCommandInvocation&) { C->actionBrowserTranslationExecute(false); });
    On(u"actionBrowserSearchWebArchive", &TLinkTextCommands::actionBrowserSearchWebArchiveExecute);
    On(u"actionBrowserImportLink", &TLinkTextCommands::actionBrowserImportLinkExecute);
    On(u"actionBrowserViewSourceSelection", &TLinkTextCommands::actionBrowserViewSourceSelectionExecute);
    On(u"actionBrowserOpenExternal", &TLinkTextCommands::actionBrowserOpenExternalExecute);
}
