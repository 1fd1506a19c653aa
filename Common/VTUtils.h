#pragma once
// Column layouts of the tree views kept from one run to the next in "headers.dat", a compound
// file with one stream per view named "<objectName>.Header" holding QHeaderView::saveState.
// Streams of views that no longer exist stay untouched. Neither loading nor saving ever stops
// the program: a locked file is skipped, a damaged one is renamed "headers.dat.bad" and the
// views keep (or the file starts from) their defaults; every such case is logged. A header
// stream the view cannot read leaves the view's header as it is.

#include <QList>
#include <QString>

class QTreeView;
class QWidget;

// Every tree view below Control, in child order, depth first; a tree view is not searched
// further.
void CollectVirtualTrees(QWidget* Control, QList<QTreeView*>& List);
// Only when the file exists. Answers false when the file could not be used.
bool LoadTreeHeaders(const QString& FileName, const QList<QTreeView*>& Trees);
bool SaveTreeHeaders(const QString& FileName, const QList<QTreeView*>& Trees);
// The stream name of a view; empty when the name does not fit a compound-file element.
QString TreeHeaderStreamName(const QTreeView* Tree);
