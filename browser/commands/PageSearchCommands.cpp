/*
 * Runs the find commands of a window and feeds their hits to the search-result view. One proxy
 * sits between the view and the search trees of the pages: a find attaches the active page's tree
 * to it and searches, and a change of page attaches the tree of the new page. Each object enters
 * itself in a registry keyed by window, so other code can reach it through PageSearchCommandsOf.
 */
#include "browser/commands/PageSearchCommands.h"

#include "browser/commands/CommandHandlers.h"
#include "browser/frame/SearchResultView.h"
#include "browser/pages/BrowserSearch.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/pages/MainPages.h"
#include "browser/window/Main.h"
#include "platform/Graphics.h"
#include "settings/WendlarixOptions.h"

#include <QLineEdit>
#include <QStackedWidget>

namespace {
// The window's commands, found from the window (one object per window).
QHash<const TformMain*, TPageSearchCommands*>& Registry()
{
    // The registry owns nothing: the constructor enters the pointer and the destructor takes it
    // out, so a lookup after destruction gives null and not a dead pointer.
    static QHash<const TformMain*, TPageSearchCommands*> R;
    return R;
}
}  // namespace

TPageSearchCommands::TPageSearchCommands(TformMain& Main) : FMain(Main), FProxy(std::make_unique<TProxyBrowserSearchTree>())
{
    SearchText = [this] {
        // The box is looked up at each call, so it may be created after this object; without it
        // the text is empty and a find ends early.
        auto* Box = FMain.findChild<QLineEdit*>(QStringLiteral("comboSearchText"));
        return Box ? Box->text() : QString();
    };
    FProxy->OnGetColor = [this](TProxyBrowserSearchTree*, int Index, QColor& Colour) {
        TWendlarixOptions* O = FMain.MainOptions();
        if (O && O->Color)
            Colour = ColorToQColor(O->Color->GetColor(Index));
    };
    FProxy->SetView(FMain.Frame().SearchResult().View());
    // The view shows the active page's results.
    QObject::connect(FMain.Pages().PageArea(), &QStackedWidget::currentChanged, FProxy.get(), [this] {
        FProxy->SetTree(TBrowserSearchTree::Of(FMain.Pages().ActiveBrowser(), FProxy.get(), false));
    });
    Registry().insert(&Main, this);
}

TPageSearchCommands::~TPageSearchCommands()
{
    Registry().remove(&FMain);
}

void TPageSearchCommands::actionBrowserDocFindExecute(bool Previous)
{
    const QString Text = SearchText ? SearchText() : QString();
    TEmbeddedWB* B = FMain.Pages().ActiveBrowser();
    // Trimming serves this test alone: a text of blanks is refused, but " cat " is searched with
    // its spaces.
    if (Text.trimmed().isEmpty() || !B || !FMain.Pages().HasActiveHTMLDocument())
        return;
    TBrowserSearchTree* Tree = TBrowserSearchTree::Of(B, FProxy.get(), true);
    FProxy->SetTree(Tree);
    // True means a new search was made, and the command ends there whatever Previous says.
    // Repeating "cat" gives false, and the proxy then steps through the hits already found.
    if (Tree->Search(Text))
        return;
    if (Previous)
        FProxy->PreviousHit();
    else
        FProxy->NextHit();
}

std::shared_ptr<TPageSearchCommands> RegisterPageSearchCommands(TCommandHandlers& Table, TformMain& Main)
{
    auto C = std::make_shared<TPageSearchCommands>(Main);
    Table.Add({QStringLiteral("actionBrowserDocFind"), QStringLiteral("actionBrowserDocFindNext")},
              [C](const TCommandInvocation&) { C->actionBrowserDocFindExecute(false); });
    Table.Add(QStringLiteral("actionBrowserDocFindPrevious"),
              [C](const TCommandInvocation&) { C->actionBrowserDocFindExecute(true); });
    return C;
}

TPageSearchCommands* PageSearchCommandsOf(const TformMain& Main)
{
    return Registry().value(&Main);
}
