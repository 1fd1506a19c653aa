#include "themes/ThemePackages.h"

#include "themes/STCabinet.h"
#include "themes/ThemeFixture.h"

#include <sys/stat.h>

namespace {

class ThemePackagesTest : public ::testing::Test {
protected:
    TThemeFolderFixture F;
    QStringList Trashed;
    // Moves into the test's own trash folder, so nothing leaves the temporary folder.
    TMoveToTrash Trash = [this](const QString& Path, QString&) {
        Trashed << QFileInfo(Path).fileName();
        QDir().mkpath(F.Root() + "trash");
        return QDir().rename(Path, F.Root() + "trash/" + QString::number(Trashed.size()));
    };
    static QByteArray Read(const QString& Path)
    {
        QFile File(Path);
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }
    // Folders beside the theme folder other than the theme itself.
    QStringList Siblings() const
    {
        return QDir(F.Root()).entryList({"theme.new-*"}, QDir::Dirs | QDir::Hidden);
    }
};

TEST_F(ThemePackagesTest, SavedPackageReplacesTheThemeOnLoad)
{
    const QString Src = F.Root() + "other/";
    TThemeFolderFixture::WriteText(Src + "theme.ini", "[Main]\nworkArea.Color=#010203\n");
    TThemeFolderFixture::WriteStrip(Src + "pics/tb.bmp", 2);
    // What is no regular file is no part of a theme: a pipe is passed over, never opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Src + "pics/pipe").constData(), 0600), 0);
    const QString Package = F.Root() + "theme.archive/other.cab";
    ASSERT_TRUE(SaveThemePackage(Src, Package, Trash));
    TThemeFolderFixture::WriteText(F.Theme() + "theme.ini", "old");
    TThemeFolderFixture::WriteText(F.Theme() + "old-only.bmp", "old");

    ASSERT_TRUE(LoadThemePackage(Package, F.Theme(), Trash));
    EXPECT_EQ(Read(F.Theme() + "theme.ini"), Read(Src + "theme.ini"));
    EXPECT_EQ(Read(F.Theme() + "pics/tb.bmp"), Read(Src + "pics/tb.bmp"));
    EXPECT_FALSE(QFileInfo::exists(F.Theme() + "pics/pipe"));
    EXPECT_FALSE(QFileInfo::exists(F.Theme() + "old-only.bmp"));
    EXPECT_EQ(Trashed, QStringList{"theme"});
    EXPECT_TRUE(Siblings().isEmpty());

    // Saving over a package trashes the old one first; one that cannot be trashed stays.
    ASSERT_TRUE(SaveThemePackage(Src, Package, Trash));
    EXPECT_EQ(Trashed.size(), 2);
    const QByteArray Before = Read(Package);
    EXPECT_THROW(SaveThemePackage(F.Theme(), Package, [](const QString&, QString&) { return false; }), Exception);
    EXPECT_EQ(Read(Package), Before);
}

// A package that fails leaves the current theme as it was, and no half-extracted folder.
TEST_F(ThemePackagesTest, FailedLoadLeavesTheCurrentTheme)
{
    TThemeFolderFixture::WriteText(F.Theme() + "theme.ini", "current");
    TThemeFolderFixture::WriteText(F.Root() + "payload", "evil");
    const QString Hostile = F.Root() + "hostile.cab";
    {
        TSTCabWriter W;
        W.Open(Hostile);
        W.AddFile(F.Root() + "payload", "theme.ini");
        W.AddFile(F.Root() + "payload", "..\\escape.txt");
        W.Close(true);
    }
    TThemeFolderFixture::WriteText(F.Root() + "broken.cab", "MSCF broken");
    for (const QString& Package : QStringList{Hostile, F.Root() + "broken.cab", F.Root() + "missing.cab"}) {
        EXPECT_THROW(LoadThemePackage(Package, F.Theme(), Trash), ESTCabinet) << qPrintable(Package);
        EXPECT_EQ(Read(F.Theme() + "theme.ini"), QByteArray("current"));
        EXPECT_TRUE(Trashed.isEmpty());
        EXPECT_TRUE(Siblings().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(F.Root() + "escape.txt"));
    }

    // A theme folder that cannot be trashed keeps its place too.
    const QString Good = F.Root() + "good.cab";
    ASSERT_TRUE(SaveThemePackage(F.Theme(), Good, Trash));
    EXPECT_THROW(LoadThemePackage(Good, F.Theme(), [](const QString&, QString&) { return false; }), Exception);
    EXPECT_EQ(Read(F.Theme() + "theme.ini"), QByteArray("current"));
    EXPECT_TRUE(Siblings().isEmpty());
}

} // namespace
