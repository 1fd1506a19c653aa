/*
 * Serialises the tree into memory and compares those bytes with the file's current content.
 */
#include "Common/TreeFiles.h"

#include "Common/Trees.h"
#include "platform/Classes.h"
#include "platform/FileContents.h"

bool TreeFileHolds(TCustomTree& Tree, const QString& FileName)
{
    TMemoryStream Data;
    Tree.SaveToStream(&Data, nullptr);
    return FileHolds(FileName, Data.Bytes());
}
