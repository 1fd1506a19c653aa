#pragma once
// The extended context menu of pages (pmenuExtendedContext): what a right click shows while the
// left button is held over a page, and what actionExtendedMenuPopup opens. Its designed items
// are commands of the main window; the popup-menu customizer may rearrange them, and
// MenuExtContext.xml of the data folder then gives them at start-up.

#include <QStringList>

class QMenu;
class QPoint;
class TformMain;

// The designed items by command name, "-" for a separator.
const QStringList& ExtendedContextMenuDesign();
// Makes the menu with its designed items as a child of the window (once; later calls find it).
QMenu* CreateExtendedContextMenu(TformMain& Main);
QMenu* ExtendedContextMenu(const TformMain& Main);
// Shows the menu at Global (screen coordinates).
void PopupExtendedContextMenu(TformMain& Main, const QPoint& Global);
