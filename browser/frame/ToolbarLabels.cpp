#include "browser/frame/ToolbarLabels.h"

#include "browser/commands/CommandHandlers.h"
#include "browser/window/Main.h"

#include <QAction>
#include <QToolBar>
#include <QWidget>

namespace {

// The toolbar's action that holds Label; absent for a label outside a toolbar.
QAction* LabelAction(QWidget* Label)
{
    auto* Bar = qobject_cast<QToolBar*>(Label->parentWidget());
    if (!Bar)
        return nullptr;
    for (QAction* A : Bar->actions())
        if (Bar->widgetForAction(A) == Label)
            return A;
    return nullptr;
}

bool LabelShown(QWidget* Label)
{
    const QAction* A = LabelAction(Label);
    return A ? A->isVisible() : !Label->isHidden();
}

}  // namespace

bool LinkBarLabelShown(const TformMain& Main)
{
    auto* LinkBar = Main.findChild<QWidget*>(QStringLiteral("labelLinkBar"));
    return LinkBar ? LabelShown(LinkBar) : Main.Toolbars().ShowLabelAction()->isChecked();
}

void actionToolbarShowLabelExecute(TformMain& Main)
{
    auto* LinkBar = Main.findChild<QWidget*>(QStringLiteral("labelLinkBar"));
    const bool Show = LinkBar ? !LabelShown(LinkBar) : Main.Toolbars().ShowLabelAction()->isChecked();
    for (const char* Name : {"labelAddress", "labelSearchText", "labelLinkBar"})
        if (auto* Label = Main.findChild<QWidget*>(QLatin1String(Name))) {
            if (QAction* A = LabelAction(Label))
                A->setVisible(Show);
            else
                Label->setVisible(Show);
        }
    // The tick says what the labels show, also before the state rules next run (the toolbar
    // file is compared with it as it is read).
    Main.Toolbars().ShowLabelAction()->setChecked(Show);
}

void RegisterToolbarLabelCommands(TCommandHandlers& Table, TformMain& Main)
{
    Table.Add(QStringLiteral("actionToolbarShowLabel"), [&Main](const TCommandInvocation&) { actionToolbarShowLabelExecute(Main); });
    // The labels start shown.
    Main.Toolbars().ShowLabelAction()->setChecked(true);
}
