#pragma once
// The fixed description of the main window's fifteen status panels and the texts they show,
// kept apart from the painting so the texts can be checked without a window.

#include <QString>
#include <QStringList>

namespace StatusPanels {

// The command a panel stands for: the page's own command while a page is shown, the new-page
// command otherwise (the same name for panels whose command does not depend on a page), and
// the image of the status-bar strip it is drawn with; Image -1 for panels without a command.
struct TPanelCommand {
    QString Current;
    QString Default;
    int Image = -1;
};
TPanelCommand PanelCommand(int Panel);
// The command a click on the panel runs; empty for a panel without a command.
QString PanelCommandName(int Panel, bool HasPage);

// Width in pixels; 0 for the status text panel, which takes the room the others leave.
int PanelWidth(int Panel);
// The fixed tool tip of a panel; empty where it is set at run time (the status text, and the
// security switches, whose tip is their command's).
QString PanelHint(int Panel);

// Images of the status-bar strip beside those of the command panels.
enum : int { imgPopupBlock = 9, imgStatusText = 8, imgGesture = 10, imgZoom = 12, imgSecure = 13 };

// The zoom panel's text for the body's zoom value: "1.5" gives "150%", an empty value "100%".
// A percentage ("150%") is shown as it stands; anything else is no zoom the page applies, so
// "100%".
QString ZoomPanelText(const QString& Zoom);

// The popup menus of the zoom, PageRank and pop-up panels: the commands they list in order, an
// empty name standing for a separator.
QStringList PopupCommands(int Panel);

}  // namespace StatusPanels
