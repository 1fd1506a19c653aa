#pragma once
// Whether a tree's file already holds the tree as its binary (or ini) form would write it: a
// store that did not change since it was read or written is not written again.

#include <QString>

class TCustomTree;

// True when FileName holds exactly what Tree->SaveToFile would write there.
bool TreeFileHolds(TCustomTree& Tree, const QString& FileName);
