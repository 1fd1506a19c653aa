#pragma once
// Column layouts of the tree views kept from one run to the next in "headers.dat", a compound
// file with one stream per view named "<objectName>.Header" holding QHeaderView::saveState.
// Streams of views that no longer exist stay untouched. Neither loading nor saving ever stops
// the program: a locked file is skipped, a damaged one is renamed "headers.dat.bad" and the
// views keep (or the file starts from) their defaults; every such case is logged. A header
// stream the view cannot read leaves the view's header as it is.
//
// A stored header state is checked before the view is given it: the header's own reader trusts
// the section indexes it finds, so a state with a few changed bytes could make it write outside
// its tables. A state of another format or of another number of sections is left unused; one of
// the right format whose layout does not hold together marks the file damaged, and the file is
// set aside once the sound states are restored.

#include <QByteArray>
#include <QList>
#include <QString>
#include <Qt>

class QTreeView;
class QWidget;

// Every tree view below Control, in child order, depth first; a tree view is not searched
// further.
void CollectVirtualTrees(QWidget* Control, QList<QTreeView*>& List);
// Only when the file exists. Answers false when the file could not be used.
bool LoadTreeHeaders(const QString& FileName, const QList<QTreeView*>& Trees);
bool SaveTreeHeaders(const QString& FileName, const QList<QTreeView*>& Trees);
enum class THeaderStateFit {
    Fits,          // a sound state for this header
    OtherHeader,   // another format, orientation or number of sections: not for this header
    Damaged,       // the format of a saved state, but its layout does not hold together
};
// Checks a state written by QHeaderView::saveState against a header of SectionCount sections in
// Orientation: every index in range and each index table a permutation, the other's inverse,
// the section sizes adding up to the length, every count and size within what a header holds.
THeaderStateFit CheckHeaderState(const QByteArray& State, Qt::Orientation Orientation, int SectionCount);

// The stream name of a view; empty when the name does not fit a compound-file element.
QString TreeHeaderStreamName(const QTreeView* Tree);
