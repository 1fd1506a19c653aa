// The close orders, the questions before them and the tab movement of the tab commands.
#include "browser/commands/TabCommands.h"

#include "settings/OptionIndexes.h"

#include <QAction>
#include <QMenu>
#include <QScopeGuard>

int TTabCommands::TakeTarget()
{
    const int Target = FModel.TargetIndex();
    if (Target >= 0) {
        FModel.SetTargetIndex(-1);
        return Target;
    }
    return FModel.ActiveIndex();
}

bool TTabCommands::Ask(int Option, const QString& Text)
{
    if (!FModel.ConfirmEnabled(Option))
        return true;
    bool AskAgain = true;
    const bool Yes = FModel.ConfirmWithCheck(Text, AskAgain);
    // The box's answer is kept also when the command does not go on.
    FModel.SetConfirmEnabled(Option, AskAgain);
    return Yes;
}

void TTabCommands::actionBrowserTabCloseExecute()
{
    FModel.CloseTab(TakeTarget(), false);
    FModel.SetTargetIndex(-1);
}

void TTabCommands::actionBrowserTabClose2Execute()
{
    FModel.CloseTab(TakeTarget(), true);
}

void TTabCommands::actionTabControlCloseExecute()
{
    FModel.CloseTab(FModel.ActiveIndex(), false);
}

void TTabCommands::actionBrowserTabCloseDeactiveAllExecute()
{
    using namespace OptionIndex::Confirm;
    if (!FModel.Destroying() && !Ask(CloseDeactiveAll, TabCommandTexts::ConfirmCloseDeactiveAll))
        return;
    const int Target = TakeTarget();
    if (Target >= 0 && Target != FModel.ActiveIndex())
        FModel.ActivateTab(Target);
    // From the last tab down, so the indexes still to come stay where they were.
    for (int I = FModel.TabCount() - 1; I >= 0; --I)
        if (I != FModel.ActiveIndex())
            FModel.CloseTab(I, false);
}

void TTabCommands::actionBrowserTabCloseAllExecute()
{
    using namespace OptionIndex::Confirm;
    if (!FModel.Destroying() && !Ask(CloseAll, TabCommandTexts::ConfirmCloseAll))
        return;
    // The inner close of the others asks nothing; its question comes back whatever happens.
    const bool AskOthers = FModel.ConfirmEnabled(CloseDeactiveAll);
    FModel.SetConfirmEnabled(CloseDeactiveAll, false);
    const auto Restore = qScopeGuard([&] { FModel.SetConfirmEnabled(CloseDeactiveAll, AskOthers); });
    actionBrowserTabCloseDeactiveAllExecute();
    actionBrowserTabCloseExecute();
}

void TTabCommands::actionBrowserTabCloseLeftExecute()
{
    using namespace OptionIndex::Confirm;
    if (!Ask(CloseLeftAll, TabCommandTexts::ConfirmCloseLeftAll))
        return;
    const int Target = TakeTarget();
    // The first tab, Target times: a locked page that comes to the first place refuses every
    // further close, so the tabs to its right stay.
    for (int I = 0; I < Target; ++I) {
        const int Before = FModel.TabCount();
        FModel.CloseTab(0, false);
        if (FModel.TabCount() == Before)
            break;
    }
}

void TTabCommands::actionBrowserTabCloseRightExecute()
{
    using namespace OptionIndex::Confirm;
    if (!Ask(CloseRightAll, TabCommandTexts::ConfirmCloseRightAll))
        return;
    const int Target = TakeTarget();
    if (Target >= 0)
        for (int I = FModel.TabCount() - 1; I > Target; --I)
            FModel.CloseTab(I, false);
    FModel.SetTargetIndex(-1);
}

void TTabCommands::actionBrowserTabCloseReadExecute()
{
    using namespace OptionIndex::Confirm;
    if (!Ask(CloseRead, TabCommandTexts::ConfirmCloseRead))
        return;
    for (int I = FModel.TabCount() - 1; I >= 0; --I)
        if (I != FModel.ActiveIndex() && FModel.IsRead(I))
            FModel.CloseTab(I, false);
    FModel.CloseTab(FModel.ActiveIndex(), false);
}

void TTabCommands::actionBrowserTabNextExecute(int Delta)
{
    const int Count = FModel.TabCount();
    if (Count <= 0)
        return;
    int Index = FModel.ActiveIndex() + Delta;
    if (Index >= Count)
        Index = 0;
    else if (Index < 0)
        Index = Count - 1;
    FModel.ActivateTab(Index);
}

void TTabCommands::ScrollBy(int Direction)
{
    if (!FModel.ShowsSeveralLines()) {
        FModel.ScrollStrip(Direction * TabStripScrollStep);
        return;
    }
    const int Index = FModel.ActiveIndex() + Direction;
    if (Index >= 0 && Index < FModel.TabCount())
        FModel.ActivateTab(Index);
}

void FillTabListMenu(QMenu& Menu, const QStringList& Captions, int ActiveIndex, std::function<void(int)> Activate)
{
    Menu.clear();
    for (int I = 0; I < Captions.size(); ++I) {
        // A menu takes "&" for a mnemonic; a caption shows it as written.
        QAction* Item = Menu.addAction(QString(Captions[I]).replace(u'&', QLatin1String("&&")));
        Item->setCheckable(true);
        Item->setChecked(I == ActiveIndex);
        QObject::connect(Item, &QAction::triggered, &Menu, [Activate, I] {
            if (Activate)
                Activate(I);
        });
    }
}
