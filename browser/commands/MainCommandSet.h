#pragma once
// The window's command set: the actions of the command table, the update pass of their state
// rules (on a short timer, when the tab or the page's load changes and before a menu opens),
// the main menu bar that shows them, the focus rule of their shortcuts and the side buttons of
// the mouse.

#include "browser/commands/ActionRegistry.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QMenu;
class QTimer;
class TImageList;
class TformMain;
class TCommandShortcutFilter;

class TMainCommandSet : public QObject {
    Q_OBJECT
public:
    // The actions exist from here on (made after the toolbars, whose actions they take over).
    explicit TMainCommandSet(TformMain& Window);
    ~TMainCommandSet() override;
    // Once the pages and the generated menus exist: the main menu bar, the update triggers.
    void Attach();

    TActionRegistry& Actions() const { return *FRegistry; }
    // The commands' pictures (imgsMain) and their disabled form (imgsMainDisabled), read from the
    // shipped strips; a theme replaces their contents and the actions follow.
    TImageList* MainImages() const { return imgsMain; }
    TImageList* MainDisabledImages() const { return imgsMainDisabled; }
    // One update pass over every action.
    void UpdateStates();
    // Where the pass reads its facts; tests put their own.
    void SetContext(std::unique_ptr<ICommandStateContext> Context);
    const ICommandStateContext& Context() const { return *FContext; }
    // The top menus of the main menu bar, in bar order.
    const std::vector<QMenu*>& MainMenus() const { return FMainMenus; }
    QMenu* MainMenu(const QString& ObjectName) const;

private:
    void LoadImages();
    void ScheduleUpdate();
    void UpdateHistoryCommands();

    TformMain& FWindow;
    std::unique_ptr<TActionRegistry> FRegistry;
    std::unique_ptr<ICommandStateContext> FContext;
    std::vector<QMenu*> FMainMenus;
    QTimer* FTimer = nullptr;
    bool FUpdateQueued = false;
    TCommandShortcutFilter* FShortcuts = nullptr;
    TImageList* imgsMain = nullptr;
    TImageList* imgsMainDisabled = nullptr;
};
