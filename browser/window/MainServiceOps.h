#pragma once
// Small operations of the main window that its commands, page events and other parts call:
// the confirmations, the page of a tab, the window caption, keys sent to the shown page, its
// automatic refresh, the link list of a selection and the highlight colours. Made on the first
// use as a child of the window.

#include "platform/Graphics.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class TCheckMessageDialog;
class TEmbeddedWB;
class TformMain;
class TWendlarixOptions;

// The window caption: the application title, " <proxy>" when a proxy is in use and the caption
// is to show it, " - [title]" while the page shows an HTML document.
QString MainCaption(const QString& AppTitle, const QString& Proxy, bool ShowProxy, bool HTMLDocument,
                    const QString& DocumentTitle);
// Adds URL to Links unless its text is "<IMG>", it holds an e-mail address, or it is listed
// already; true when it was added.
bool CollectLinkInto(QStringList& Links, const QString& URL, const QString& Text);

class TMainServiceOps : public QObject {
    Q_OBJECT
public:
    static TMainServiceOps& Of(TformMain& Main);

    // Yes / No with the question icon, captioned "確認"; true on Yes.
    bool Confirm(const QString& Text);
    // The same with the check box "今後このメッセージを表示しない", unticked; AskAgain is
    // whether the box stayed unticked.
    bool ConfirmWithCheck(const QString& Text, bool& AskAgain);
    // Runs the two boxes (tests answer them); by default they are shown.
    void SetExecuteDialog(std::function<int(TCheckMessageDialog& Dialog)> Execute) { FExecute = std::move(Execute); }

    // The page of tab Index of the tab strip; absent for an index outside it.
    TEmbeddedWB* PageOfTab(int Index) const;
    void UpdateCaption();
    // The shown page takes the focus and gets a press and release of Key.
    void SendKeyToPage(int Key);
    // The shown page's automatic refresh in seconds (0 switches it off).
    void SetActivePageAutoRefresh(int Seconds);
    // The links of a selection, gathered for the command that opens them.
    void CollectLink(const QString& URL, const QString& Text) { CollectLinkInto(FLinks, URL, Text); }
    QStringList& Links() { return FLinks; }
    // The colour of search word Index of the page search.
    TColor HighlightColour(int Index) const;
    // The options dialog on a copy of the live options. On OK the copy's values go into the
    // live object (which every part of the window holds), the options are applied comparing the
    // new values with the old, and the result is true; Cancel changes nothing. PageIndex is the
    // dialog's page to open and the page it closed on.
    bool ShowOptionsDialog(int& PageIndex);
    // The dialog itself, run on the copy: true on OK. While it is not set nothing opens.
    std::function<bool(TWendlarixOptions& Copy, int& PageIndex)> ExecuteOptionsDialog;
    // Applies the options after an OK, Old holding the values before it.
    std::function<void(TWendlarixOptions& Old, TWendlarixOptions& New)> ApplyOptions;

    // The engine of a clicked engine menu item becomes the current search engine; an item
    // whose node is no engine of the window's tree changes nothing.
    void SelectEngineItemClick(QAction* Item);

private:
    explicit TMainServiceOps(TformMain& Main);
    int Execute(TCheckMessageDialog& Dialog);

    TformMain& FMain;
    std::function<int(TCheckMessageDialog&)> FExecute;
    QStringList FLinks;
};
