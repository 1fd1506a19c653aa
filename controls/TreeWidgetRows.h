#pragma once
// The rows of a selection in a QTreeWidget as the item dialogs move and delete them: a row lies
// inside another when that other is the row itself or one of its parents, and the outermost
// selected rows are those that no other selected row holds, in view order (their children go
// with them).

#include <QList>

class QTreeWidget;
class QTreeWidgetItem;

bool IsRowInside(const QTreeWidgetItem* Row, const QTreeWidgetItem* Ancestor);
QList<QTreeWidgetItem*> OutermostSelectedRows(QTreeWidget* View);
