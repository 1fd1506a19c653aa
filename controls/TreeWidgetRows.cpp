/*
 * Tells whether one tree row lies within another and picks the selected rows that have no selected
 * parent, both by climbing parent links.
 */
#include "controls/TreeWidgetRows.h"

#include <QTreeWidget>

bool IsRowInside(const QTreeWidgetItem* Row, const QTreeWidgetItem* Ancestor)
{
    for (const QTreeWidgetItem* P = Row; P; P = P->parent())
        if (P == Ancestor)
            return true;
    return false;
}

QList<QTreeWidgetItem*> OutermostSelectedRows(QTreeWidget* View)
{
    QList<QTreeWidgetItem*> Rows;
    const QList<QTreeWidgetItem*> Selected = View->selectedItems();
    // Walks the whole tree so that the result follows the view, whatever order selectedItems
    // answers in.
    for (QTreeWidgetItemIterator It(View); *It; ++It) {
        if (!Selected.contains(*It))
            continue;
        bool Nested = false;
        for (QTreeWidgetItem* P = (*It)->parent(); P && !Nested; P = P->parent())
            Nested = Selected.contains(P);
        if (!Nested)
            Rows.append(*It);
    }
    return Rows;
}
