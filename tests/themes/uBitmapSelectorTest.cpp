#include "themes/uBitmapSelector.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(BitmapSelector, OnlyFilesInsideTheThemeFolderAreStored)
{
    QTemporaryDir Temp;
    ASSERT_TRUE(Temp.isValid());
    QDir(Temp.path()).mkpath(QStringLiteral("theme/sub"));
    QDir(Temp.path()).mkpath(QStringLiteral("themeX"));
    for (const char* Name : {"theme/a.bmp", "theme/sub/b.bmp", "themeX/c.bmp"}) {
        QFile F(Temp.filePath(QString::fromLatin1(Name)));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    }
    QFile::link(Temp.filePath(QStringLiteral("themeX/c.bmp")), Temp.filePath(QStringLiteral("theme/link.bmp")));
    const QString Theme = Temp.filePath(QStringLiteral("theme")) + u'/';
    QString Rel;
    EXPECT_TRUE(ThemeRelativeName(Theme, Theme + "a.bmp", Rel));
    EXPECT_EQ(Rel, QStringLiteral("a.bmp"));
    EXPECT_TRUE(ThemeRelativeName(Theme, Theme + "sub/../sub/b.bmp", Rel));
    EXPECT_EQ(Rel, QStringLiteral("sub/b.bmp"));
    Rel.clear();
    // A sibling folder that shares the prefix, a link that leads out, a missing file.
    EXPECT_FALSE(ThemeRelativeName(Theme, Temp.filePath(QStringLiteral("themeX/c.bmp")), Rel));
    EXPECT_FALSE(ThemeRelativeName(Theme, Theme + "link.bmp", Rel));
    EXPECT_FALSE(ThemeRelativeName(Theme, Theme + "none.bmp", Rel));
    EXPECT_TRUE(Rel.isEmpty());

    EXPECT_EQ(ThemeValueFile(Theme, QStringLiteral("sub\\b.bmp")), Theme + "sub/b.bmp");
    EXPECT_TRUE(ListsFile(QStringLiteral("X.BMP"), QStringLiteral(".bmp")));
    EXPECT_FALSE(ListsFile(QStringLiteral("x.ico"), QStringLiteral(".bmp")));
    EXPECT_FALSE(ListsFile(QStringLiteral("bmp"), QStringLiteral(".bmp")));
}
