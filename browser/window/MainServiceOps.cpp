/*
 * Does small jobs for the main window: its caption, yes/no questions, keys sent to the page, the
 * choice of search engine and the options dialog. The object is found or made through Of and is a
 * child of the window. It asks FMain for the pages and options at each call instead of keeping
 * them, so a missing page or options object is handled on the spot. Both questions go through
 * Execute, where FExecute can take the place of the real dialog.
 */
#include "browser/window/MainServiceOps.h"

#include <memory>

#include "bookmarks/SearchEngines.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/Main.h"
#include "browser/window/MainTexts.h"
#include "controls/FlatTabs.h"
#include "controls/MsgDlg.h"
#include "settings/OptionIndexes.h"
#include "settings/WendlarixOptions.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QRegularExpression>

// With title "App", proxy "p:80" shown and document "News" the result is "App <p:80> - [News]". An
// HTML document without a title still adds " - []".
QString MainCaption(const QString& AppTitle, const QString& Proxy, bool ShowProxy, bool HTMLDocument,
                    const QString& DocumentTitle)
{
    QString Caption = AppTitle;
    if (ShowProxy && !Proxy.isEmpty())
        Caption += QStringLiteral(" <") + Proxy + u'>';
    if (HTMLDocument)
        Caption += QStringLiteral(" - [") + DocumentTitle + u']';
    return Caption;
}

// Returns true only when URL was appended, so a caller can count the new links. Duplicates are
// found by exact, case-sensitive comparison, and the list keeps the order of first appearance.
bool CollectLinkInto(QStringList& Links, const QString& URL, const QString& Text)
{
    // Also matches the user part of "http://user@host.example/": such links are left out too.
    static const QRegularExpression Mail(QStringLiteral("[_a-zA-Z\\d\\-\\.]+@[_a-zA-Z\\d\\-]+(\\.[_a-zA-Z\\d\\-]+)+"));
    if (Text == QLatin1String("<IMG>") || Mail.match(URL).hasMatch() || Links.contains(URL))
        return false;
    Links.append(URL);
    return true;
}

TMainServiceOps::TMainServiceOps(TformMain& Main) : QObject(&Main), FMain(Main)
{
    // Of looks the object up by this name; if the two differed, each call of Of would make another
    // one.
    setObjectName(QStringLiteral("MainServiceOps"));
}

TMainServiceOps& TMainServiceOps::Of(TformMain& Main)
{
    auto* Ops = Main.findChild<TMainServiceOps*>(QStringLiteral("MainServiceOps"), Qt::FindDirectChildrenOnly);
    // The new object is not leaked: the constructor makes it a child of Main, which deletes it,
    // and the next call finds it there.
    return Ops ? *Ops : *new TMainServiceOps(Main);
}

int TMainServiceOps::Execute(TCheckMessageDialog& Dialog)
{
    return FExecute ? FExecute(Dialog) : Dialog.Execute();
}

bool TMainServiceOps::Confirm(const QString& Text)
{
    TCheckMessageDialog Dialog(&FMain);
    Dialog.SetButtons(MsgDlgButton(mbYes) | MsgDlgButton(mbNo));
    Dialog.SetDialogType(mtConfirmation);
    Dialog.SetTitle(MainTexts::ConfirmCaption);
    Dialog.SetText(Text.split(u'\n'));
    return Execute(Dialog) == mrYes;
}

// AskAgain is written whichever button was chosen, so a No with the box ticked also turns the
// question off. The box starts clear, which makes true the result when the user leaves it alone.
bool TMainServiceOps::ConfirmWithCheck(const QString& Text, bool& AskAgain)
{
    TCheckMessageDialog Dialog(&FMain);
    Dialog.SetButtons(MsgDlgButton(mbYes) | MsgDlgButton(mbNo));
    Dialog.SetDialogType(mtConfirmation);
    Dialog.SetTitle(MainTexts::ConfirmCaption);
    Dialog.SetCheckCaption(MainTexts::DoNotShowAgain);
    Dialog.SetChecked(false);
    Dialog.SetText(Text.split(u'\n'));
    const bool Yes = Execute(Dialog) == mrYes;
    AskAgain = !Dialog.Checked();
    return Yes;
}

TEmbeddedWB* TMainServiceOps::PageOfTab(int Index) const
{
    TFlatTabControl* Tabs = FMain.Pages().TabStrip();
    // Covers -1 as well as an index past the last tab; the caller gets null and has to test for
    // it.
    if (Index < 0 || Index >= Tabs->Tabs()->Count())
        return nullptr;
    return static_cast<TEmbeddedWB*>(Tabs->Tabs()->Objects(Index));
}

void TMainServiceOps::UpdateCaption()
{
    TWendlarixOptions* O = FMain.MainOptions();
    const QString Proxy = O && O->Browser->ProxyList ? O->Browser->ProxyList->Current : QString();
    const bool ShowProxy = O && O->Browser->GetBoolean(OptionIndex::Browser::DisplayProxyToCaption);
    TEmbeddedWB* B = FMain.Pages().ActiveBrowser();
    const bool HTML = B && FMain.Pages().HasActiveHTMLDocument();
    // HTML is true only when there is an active browser, so B is not dereferenced when null.
    FMain.setWindowTitle(MainCaption(MainTexts::ApplicationTitle, Proxy, ShowProxy, HTML, HTML ? B->DocumentTitle() : QString()));
}

void TMainServiceOps::SendKeyToPage(int Key)
{
    TEmbeddedWB* B = FMain.Pages().ActiveBrowser();
    if (!B)
        return;
    B->setFocus();
    // sendEvent delivers to exactly the widget it is given and does not follow the focus proxy, so
    // the proxy is looked up here. The events carry no text, which suits keys that act by their
    // code, not typed characters.
    QWidget* Target = B->focusProxy() ? B->focusProxy() : B;
    QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &Press);
    QKeyEvent Release(QEvent::KeyRelease, Key, Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &Release);
}

void TMainServiceOps::SetActivePageAutoRefresh(int Seconds)
{
    TEmbeddedWB* B = FMain.Pages().ActiveBrowser();
    if (TBrowserStates* S = B ? FMain.Pages().BrowserStatesOf(B) : nullptr)
        S->SetAutoRefresh(Seconds);
}

TColor TMainServiceOps::HighlightColour(int Index) const
{
    TWendlarixOptions* O = FMain.MainOptions();
    return O ? O->Color->GetColor(Index) : clNone;
}

void TMainServiceOps::SelectEngineItemClick(QAction* Item)
{
    TSearchEngineTree* Tree = FMain.Stores().SearchEngineTree();
    TWendlarixOptions* O = FMain.MainOptions();
    const TCustomNode* Node = Item ? TSearchEngineTree::NodeOfMenuItem(Item) : nullptr;
    if (!Tree || !O || !Node)
        return;
    // The item's pointer is only compared until it is known to be a node of the tree.
    for (int I = 0; I < Tree->Count(); ++I)
        if (Tree->Nodes(I) == Node) {
            // A matching node of another kind leaves the current engine as it was, and the search
            // ends there too.
            if (dynamic_cast<TSearchEngineNode*>(Tree->Nodes(I)))
                O->CurrentSearchEngine = Tree->Nodes(I);
            return;
        }
}

// Returns true once the dialog was accepted, even if no option differs. PageIndex is handed on by
// reference, so the dialog can change it even when it is cancelled.
bool TMainServiceOps::ShowOptionsDialog(int& PageIndex)
{
    TWendlarixOptions* Live = FMain.MainOptions();
    if (!Live || !ExecuteOptionsDialog)
        return false;
    // The dialog never touches the live object: a copy that is not taken over goes with it.
    auto Copy = std::make_unique<TWendlarixOptions>();
    Copy->AssignOptions(Live);
    if (!ExecuteOptionsDialog(*Copy, PageIndex))
        return false;
    // The old values must be copied before Live is overwritten, since ApplyOptions receives both
    // sets. Live is filled in place and not replaced, so pointers to it held elsewhere stay valid.
    auto Old = std::make_unique<TWendlarixOptions>();
    Old->AssignOptions(Live);
    Live->AssignOptions(Copy.get());
    if (ApplyOptions)
        ApplyOptions(*Old, *Live);
    return true;
}
