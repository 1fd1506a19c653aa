#pragma once
// The tab commands bound to the main window: its page set as the tab model, and the commands
// that create pages. One per window, a child of the window (Of finds it).

#include "browser/commands/TabCommands.h"

#include <QObject>
#include <QStringList>
#include <functional>

class TCheckMessageDialog;
class TEmbeddedWB;

// The links of Page's selection that are worth opening (CollectLink's rule), in order, handed to
// Done once the page's script has answered; not called when Receiver went first.
void CollectSelectionLinks(TEmbeddedWB* Page, QObject* Receiver, std::function<void(const QStringList& URLs)> Done);

class TMainTabCommands : public QObject, public ITabModel {
    Q_OBJECT
public:
    explicit TMainTabCommands(TformMain& Main);
    // The window's tab commands; absent before RegisterTabCommands.
    static TMainTabCommands* Of(TformMain& Main);

    TTabCommands& Commands() { return FCommands; }
    // Runs a question box and answers its result; by default the box is shown (tests answer).
    // The questions are the window's service confirmations, so this sets their runner.
    void SetExecuteDialog(std::function<int(TCheckMessageDialog& Dialog)> Execute);

    void actionBrowserCreateNewExecute();
    void actionBrowserCreateNewCopyExecute();
    void actionBrowserCreateNewFromClipBoardExecute();
    void actionBrowserCreateNewFromSelTextExecute();
    // The links of the active page's selection are collected by the page (so this returns
    // before they open).
    void actionBrowserCreateNewSelectionExecute();
    void actionBrowserOpenRecentryExecute();
    // The addresses the last open-links-of-the-selection collected.
    const QStringList& SelectionURLs() const { return FSelectionURLs; }

    // --- ITabModel
    int TabCount() const override;
    int ActiveIndex() const override;
    int TargetIndex() const override;
    void SetTargetIndex(int Index) override;
    bool IsRead(int Index) const override;
    void CloseTab(int Index, bool SelectLeft) override;
    void ActivateTab(int Index) override;
    bool ShowsSeveralLines() const override;
    void ScrollStrip(int Delta) override;
    bool Destroying() const override;
    bool ConfirmEnabled(int Option) const override;
    void SetConfirmEnabled(int Option, bool Value) override;
    bool ConfirmWithCheck(const QString& Text, bool& AskAgain) override;

private:
    TEmbeddedWB* TabPage(int Index) const;
    void OpenFoundURLs(const QString& Text);

    TformMain& FMain;
    TTabCommands FCommands;
    QStringList FSelectionURLs;
};
