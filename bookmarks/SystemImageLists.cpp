#include "bookmarks/SystemImageLists.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>

TSystemImageList::TSystemImageList(int Size, QObject* Parent) : TImageList(Size, Size, Parent) {}

int TSystemImageList::IndexOfIcon(const QString& Key, const QIcon& Icon)
{
    if (auto It = FIndexes.constFind(Key); It != FIndexes.constEnd())
        return *It;
    // An icon the desktop cannot draw still takes its place, so every index stays valid.
    QImage Image = Icon.pixmap(Width(), Height()).toImage();
    if (Image.isNull()) {
        Image = QImage(Width(), Height(), QImage::Format_ARGB32);
        Image.fill(Qt::transparent);
    }
    const int Index = Add(Image);
    FIndexes.insert(Key, Index);
    return Index;
}

int TSystemImageList::FolderIndex()
{
    return IndexOfIcon(QStringLiteral("folder"), QFileIconProvider().icon(QAbstractFileIconProvider::Folder));
}

int TSystemImageList::OpenFolderIndex()
{
    const QIcon Open = QIcon::fromTheme(QStringLiteral("folder-open"));
    return Open.isNull() ? FolderIndex() : IndexOfIcon(QStringLiteral("folder-open"), Open);
}

int TSystemImageList::FileTypeIndex(const QString& FileName)
{
    const QIcon Generic = QFileIconProvider().icon(QAbstractFileIconProvider::File);
    if (FileName.isEmpty())
        return IndexOfIcon(QStringLiteral("file"), Generic);
    const QMimeType Type = QMimeDatabase().mimeTypeForFile(FileName, QMimeDatabase::MatchExtension);
    const QString Key = QStringLiteral("mime:") + Type.name();
    if (FIndexes.contains(Key))
        return FIndexes.value(Key);
    return IndexOfIcon(Key, QIcon::fromTheme(Type.iconName(), QIcon::fromTheme(Type.genericIconName(), Generic)));
}

int TSystemImageList::PathIndex(const QString& Path)
{
    const QFileInfo Info(Path);
    if (Path.isEmpty() || !Info.exists())
        return FileTypeIndex(QString());
    if (Info.isDir())
        return FolderIndex();
    return FileTypeIndex(Info.fileName());
}
