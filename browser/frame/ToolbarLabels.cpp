#include "browser/frame/ToolbarLabels.h"

#include "browser/commands/CommandHandlers.h"
#include "browser/window/Main.h"

#include <QAction>
#include <QWidget>

void actionToolbarShowLabelExecute(TformMain& Main)
{
    auto* LinkBar = Main.findChild<QWidget*>(QStringLiteral("labelLinkBar"));
    const bool Show = LinkBar ? LinkBar->isHidden() : Main.Toolbars().ShowLabelAction()->isChecked();
    for (const char* Name : {"labelAddress", "labelSearchText", "labelLinkBar"})
        if (auto* Label = Main.findChild<QWidget*>(QLatin1String(Name)))
            Label->setVisible(Show);
}

void RegisterToolbarLabelCommands(TCommandHandlers& Table, TformMain& Main)
{
    Table.Add(QStringLiteral("actionToolbarShowLabel"), [&Main](const TCommandInvocation&) { actionToolbarShowLabelExecute(Main); });
}
