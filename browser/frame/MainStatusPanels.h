#pragma once
// What the main window's status panels show and do: each panel's content from the shown page
// (status text, connection, progress gauge, the page's security switches, privacy, secure
// sign, zoom, PageRank, blocked pop-ups), the owner drawing, clicks that run the panel's
// command, the tool tips that follow the command, the popup menus of the zoom, PageRank and
// pop-up panels, and the application's hints in the status text panel. Made once by the window
// (a child of it) and wired to the page set's signals here.

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QPainter;
class QRect;
class TEmbeddedWB;
class TGaugePlus;
class TImageList;
class TRuvStatusPanel;
class TformMain;

class TMainStatusPanels : public QObject {
    Q_OBJECT
public:
    explicit TMainStatusPanels(TformMain& Main);
    // The window's panels; absent for a window without them.
    static TMainStatusPanels* Of(const TformMain& Main);

    // What a panel shows: an image of the status-bar strip, lit (from imgsStatusBar) or dark
    // (from imgsStatusBarDisabled), and its text. The status text panel may show the icon of
    // the command whose hint it shows; the PageRank panel its rank bar; the progress panel the
    // gauge.
    struct TPanelView {
        int Image = -1;
        bool Lit = false;
        QString Text;
        QAction* HintAction = nullptr;
        bool Gauge = false;
        int PageRank = 0;
        bool PageRankEnabled = false;
    };
    TPanelView PanelView(int Panel);
    // The tool tip of a panel as it is shown now (for the security switches: the hint of the
    // command a click runs).
    QString PanelHint(int Panel);

    TImageList* Images() const { return imgsStatusBar; }
    TImageList* DisabledImages() const { return imgsStatusBarDisabled; }
    TGaugePlus* Gauge() const { return ProgressBar; }

    // The popup menu of a panel filled with the window's commands it lists (those the window
    // has); absent for panels without a menu and when none of its commands exists.
    QMenu* PanelPopupMenu(int Panel);
    // Runs the command of the panel as a left click does.
    void ClickPanel(int Panel);

    // While a mouse gesture is made the status text panel shows its hint with the gesture
    // image; an empty text ends that.
    void ShowGestureHint(const QString& Hint);
    // The message holds the status text panel for Seconds housekeeping ticks.
    void ShowStatusMessage(const QString& Text, int Seconds);
    // The shown page or what it shows changed (the window's caption follows the same moments):
    // the panels are repainted.
    void PageShown();
    // Repaints the seven security panels.
    void UpdateSecurityPanels();
    // The checked states of the page / new-page security commands made into a set: applied to
    // the shown page, or stored as the set of new pages. A command the window lacks keeps the
    // switch as it is.
    void ApplyCurrentSecurityActions();
    void ApplyDefaultSecurityActions();

    // How a panel's popup menu is shown (tests replace it); by default it pops up at the point.
    void SetOnPopup(std::function<void(QMenu* Menu, const QPoint& GlobalPos)> Hook) { FOnPopup = std::move(Hook); }
    // The page-security dialog of the security panels, given the panel's rectangle on the
    // screen; without a hook nothing opens.
    void SetOnSecurityDialog(std::function<void(int Panel, const QRect& GlobalRect)> Hook)
    {
        FOnSecurityDialog = std::move(Hook);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void SetUpPanels();
    void LoadImages();
    void WirePages();
    void DrawPanel(QPainter& Canvas, TRuvStatusPanel* Panel, const QRect& Rect);
    void GetPopupMenu(TRuvStatusPanel* Panel, QMenu*& Menu);
    bool HasPage() const;
    bool HTMLShown() const;
    // The shown page's securities, else those of new pages.
    uint32_t ShownSecurities() const;
    void RepaintPanels(int First, int Last);
    QMenu* PopupMenuNamed(int Panel);

    TformMain& FMain;
    TImageList* imgsStatusBar = nullptr;
    TImageList* imgsStatusBarDisabled = nullptr;
    TGaugePlus* ProgressBar = nullptr;
    QMenu* pmenuZoom = nullptr;
    QMenu* pmenuPageRank = nullptr;
    QMenu* pmenuPopupBlock = nullptr;
    QString FGestureHint;
    bool FGestureRepaintQueued = false;
    std::function<void(QMenu*, const QPoint&)> FOnPopup;
    std::function<void(int, const QRect&)> FOnSecurityDialog;
};
