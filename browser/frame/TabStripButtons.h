#pragma once
// The four buttons at the end of the page tab strip (panelTabsController): scroll left, scroll
// right, close the active tab, and the list of every tab (btnTabControlPages), which pops up
// pmenuBrowserTabs. The row of strip and buttons shows and hides with the strip.

#include <QObject>

#include <array>

class QMenu;
class QWidget;
class TFlatSpeedButton;
class TformMain;

class TTabStripButtons final : public QObject {
    Q_OBJECT
public:
    explicit TTabStripButtons(TformMain& Main);

    QWidget* Panel() const { return panelTabsController; }
    // Scroll left, scroll right, close, tab list.
    const std::array<TFlatSpeedButton*, 4>& Buttons() const { return FButtons; }
    QMenu* TabListMenu() const { return pmenuBrowserTabs; }
    void tabsBrowserLineModeChanged();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TformMain& FMain;
    QWidget* FRow = nullptr;
    QWidget* panelTabsController = nullptr;
    QMenu* pmenuBrowserTabs = nullptr;
    std::array<TFlatSpeedButton*, 4> FButtons{};
};
