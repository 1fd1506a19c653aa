/*
 * Puts the page tab strip into a new row widget and adds a panel of small buttons at its end. The
 * constructor does it in a fixed order: the row takes the strip's place in the layout, the buttons
 * are made from a table, and the strip's callback and event filter are connected last. From then
 * on the strip leads: its line mode sets the repeat of the scroll buttons, and its showing and
 * hiding carries the row along.
 */
#include "browser/frame/TabStripButtons.h"

#include "browser/commands/ActionRegistry.h"
#include "browser/commands/TabCommands.h"
#include "browser/pages/MainPages.h"
#include "browser/window/Main.h"
#include "controls/FlatSpdBtns.h"
#include "controls/FlatTabs.h"
#include "platform/AppException.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QStyle>

namespace {

struct TButtonDef {
    const char* Name;
    const char16_t* Command;  // empty: the tab list
    const char* Icon;
    QStyle::StandardPixmap Fallback;
};

const TButtonDef ButtonDefs[] = {
    {"btnTabControlScrollLeft", u"actionTabControlScrollLeft", "go-previous", QStyle::SP_ArrowLeft},
    {"btnTabControlScrollRight", u"actionTabControlScrollRight", "go-next", QStyle::SP_ArrowRight},
    {"btnTabControlClose", u"actionTabControlClose", "window-close", QStyle::SP_TitleBarCloseButton},
    {"btnTabControlPages", u"", "view-list-details", QStyle::SP_FileDialogListView},
};

constexpr int ScrollRepeatInterval = 55;
constexpr int ButtonSize = 18;

}  // namespace

TTabStripButtons::TTabStripButtons(TformMain& Main) : QObject(&Main), FMain(Main)
{
    setObjectName(QStringLiteral("TabStripButtons"));
    TFlatTabControl* Strip = Main.Pages().TabStrip();
    // Read before the strip moves: Row->addWidget makes FRow its parent, and Holder could not be
    // found this way any more.
    QWidget* Holder = Strip->parentWidget();
    FRow = new QWidget(Holder);
    FRow->setObjectName(QStringLiteral("panelTabsBrowser"));
    auto* Row = new QHBoxLayout(FRow);
    Row->setContentsMargins(0, 0, 0, 0);
    Row->setSpacing(0);
    // replaceWidget hands back the layout item of the strip, which the caller must free; the strip
    // itself is not deleted. This has to happen while the strip still stands in the old layout.
    if (auto* Column = qobject_cast<QBoxLayout*>(Holder->layout()))
        delete Column->replaceWidget(Strip, FRow);
    Row->addWidget(Strip, 1);
    panelTabsController = new QWidget(FRow);
    panelTabsController->setObjectName(QStringLiteral("panelTabsController"));
    auto* Buttons = new QHBoxLayout(panelTabsController);
    Buttons->setContentsMargins(1, 1, 1, 1);
    Buttons->setSpacing(0);
    Row->addWidget(panelTabsController, 0, Qt::AlignTop);
    pmenuBrowserTabs = new QMenu(&Main);
    pmenuBrowserTabs->setObjectName(QStringLiteral("pmenuBrowserTabs"));

    for (size_t I = 0; I < std::size(ButtonDefs); ++I) {
        const TButtonDef& D = ButtonDefs[I];
        auto* B = new TFlatSpeedButton(panelTabsController);
        B->setObjectName(QLatin1String(D.Name));
        B->setFixedSize(ButtonSize, ButtonSize);
        // An icon theme may lack the name, which gives a null icon; the style's standard picture
        // then stands in.
        QIcon Icon = QIcon::fromTheme(QLatin1String(D.Icon));
        if (Icon.isNull())
            Icon = QApplication::style()->standardIcon(D.Fallback);
        B->SetGlyph(Icon.pixmap(12, 12).toImage());
        // A button whose command is empty, or for which Action returns null, falls to the branch
        // that opens the tab list.
        if (QAction* Command = QStringView(D.Command).isEmpty() ? nullptr : Main.Actions().Action(QStringView(D.Command))) {
            B->SetAction(Command);
            B->setToolTip(Command->statusTip());
        } else {
            // B is captured by value, since the loop variable is gone by the time of a click.
            B->OnClick = [this, B](QObject*) { GuardedCall([&] { btnTabControlPagesClick(FMain, *pmenuBrowserTabs, B); }); };
        }
        Buttons->addWidget(B);
        FButtons[I] = B;
    }
    // Called once by hand, because the callback set next reports later changes only. FButtons must
    // be filled by now.
    tabsBrowserLineModeChanged();
    Strip->OnLineModeChanged = [this](TObject*) { tabsBrowserLineModeChanged(); };
    // isHidden tells whether the strip itself was hidden. isVisible would also be false while the
    // window has not been shown yet.
    FRow->setVisible(!Strip->isHidden());
    Strip->installEventFilter(this);
}

// Held down, a scroll button repeats while the strip shows one line; on several lines a scroll
// moves the active tab, once per press.
void TTabStripButtons::tabsBrowserLineModeChanged()
{
    const int Interval = FMain.Pages().TabStrip()->MultiLine() ? 0 : ScrollRepeatInterval;
    FButtons[0]->SetRepeatInterval(Interval);
    FButtons[1]->SetRepeatInterval(Interval);
}

bool TTabStripButtons::eventFilter(QObject* Watched, QEvent* Event)
{
    // The strip hides itself with its last tabs; its buttons go with it.
    if (Event->type() == QEvent::ShowToParent)
        FRow->setVisible(true);
    else if (Event->type() == QEvent::HideToParent)
        FRow->setVisible(false);
    // The events are only watched here; the strip still receives them.
    return QObject::eventFilter(Watched, Event);
}
