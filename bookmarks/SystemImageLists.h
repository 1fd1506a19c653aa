#pragma once
// The desktop's file-type icons as an image list, the stand-in for the shell's system image
// list: an icon gets an index the first time it is asked for and keeps it. Icons are found by
// name (the type of a file follows its extension) without reading the file, as the shell does
// when asked by file attributes.

#include "platform/ImageList.h"

#include <QHash>
#include <QIcon>

class TSystemImageList : public TImageList {
    Q_OBJECT
public:
    TSystemImageList(int Size, QObject* Parent = nullptr);

    int FolderIndex();
    int OpenFolderIndex();
    // The icon of a file of that name's type; an empty name gives the generic file icon.
    int FileTypeIndex(const QString& FileName);
    // The icon for an existing path: a folder's or its file type's; a missing path gives the
    // generic file icon.
    int PathIndex(const QString& Path);

private:
    int IndexOfIcon(const QString& Key, const QIcon& Icon);
    QHash<QString, int> FIndexes;
};
