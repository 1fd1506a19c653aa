#include "themes/uBitmapSelector.h"

#include <QDir>
#include <QFileInfo>

bool ListsFile(const QString& FileName, const QString& ListExtension)
{
    const QString Suffix = QFileInfo(FileName).suffix();
    return !Suffix.isEmpty() && u'.' + Suffix.toLower() == ListExtension;
}

bool ThemeRelativeName(const QString& ThemeFolder, const QString& FileName, QString& Relative)
{
    const QString Folder = QFileInfo(ThemeFolder).canonicalFilePath();
    const QString File = QFileInfo(FileName).canonicalFilePath();
    if (Folder.isEmpty() || File.isEmpty())
        return false;
    const QString Rel = QDir(Folder).relativeFilePath(File);
    if (Rel.isEmpty() || Rel == u"." || Rel == u".." || Rel.startsWith(QStringLiteral("../")) || QDir::isAbsolutePath(Rel))
        return false;
    Relative = Rel;
    return true;
}

QString ThemeValueFile(const QString& ThemeFolder, const QString& Value)
{
    QString Name = Value;
    Name.replace(u'\\', u'/');
    return ThemeFolder + Name;
}

QString OutsideThemeMessage()
{
    return QStringLiteral("theme フォルダ以外の画像は指定できません");
}
