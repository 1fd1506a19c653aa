/*
 * Checks how a theme's picture value is matched to files on disk, first through the path helpers
 * and then through the selector window. Each test builds a small theme folder inside a temporary
 * directory, with files placed beside it that must not be reachable from a value. The window tests
 * load a tiny schema into a tree, take a node from it and pass that to Select, which fills the
 * file list and the preview. Hooks on the form stand in for the file dialog and the error message,
 * so a button click runs to its end without a user. What the node's Value holds afterwards, and
 * how often the change callback ran, is the result that counts.
 */
#include "themes/uBitmapSelector.h"

#include "platform/Classes.h"
#include "themes/ThemeValueTree.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

TEST(BitmapSelector, OnlyFilesInsideTheThemeFolderAreStored)
{
    QTemporaryDir Temp;
    ASSERT_TRUE(Temp.isValid());
    QDir(Temp.path()).mkpath(QStringLiteral("theme/sub"));
    QDir(Temp.path()).mkpath(QStringLiteral("themeX"));
    // The files stay empty because these checks concern names and locations. Each QFile is closed
    // by its destructor at the end of its round.
    for (const char* Name : {"theme/a.bmp", "theme/sub/b.bmp", "themeX/c.bmp"}) {
        QFile F(Temp.filePath(QString::fromLatin1(Name)));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    }
    QFile::link(Temp.filePath(QStringLiteral("themeX/c.bmp")), Temp.filePath(QStringLiteral("theme/link.bmp")));
    // The folder text ends in a slash, since the names below are appended to it directly.
    const QString Theme = Temp.filePath(QStringLiteral("theme")) + u'/';
    QString Rel;
    EXPECT_TRUE(ThemeRelativeName(Theme, Theme + "a.bmp", Rel));
    EXPECT_EQ(Rel, QStringLiteral("a.bmp"));
    // A path that wanders but ends inside is accepted, and the name comes back tidied:
    // sub/../sub/b.bmp gives sub/b.bmp.
    EXPECT_TRUE(ThemeRelativeName(Theme, Theme + "sub/../sub/b.bmp", Rel));
    EXPECT_EQ(Rel, QStringLiteral("sub/b.bmp"));
    // Without this, Rel would still hold sub/b.bmp, and the last check could not show that a
    // refused call leaves it alone.
    Rel.clear();
    // A sibling folder that shares the prefix, a link that leads out, a missing file.
    EXPECT_FALSE(ThemeRelativeName(Theme, Temp.filePath(QStringLiteral("themeX/c.bmp")), Rel));
    EXPECT_FALSE(ThemeRelativeName(Theme, Theme + "link.bmp", Rel));
    EXPECT_FALSE(ThemeRelativeName(Theme, Theme + "none.bmp", Rel));
    EXPECT_TRUE(Rel.isEmpty());

    // Values may be written with a backslash, while the resulting path uses forward slashes.
    EXPECT_EQ(ThemeValueFile(Theme, QStringLiteral("sub\\b.bmp")), Theme + "sub/b.bmp");
    // The extension is compared without regard to case and includes its dot, so a file named just
    // "bmp" does not count.
    EXPECT_TRUE(ListsFile(QStringLiteral("X.BMP"), QStringLiteral(".bmp")));
    EXPECT_FALSE(ListsFile(QStringLiteral("x.ico"), QStringLiteral(".bmp")));
    EXPECT_FALSE(ListsFile(QStringLiteral("bmp"), QStringLiteral(".bmp")));
}

namespace {
// Walks the tree depth first and returns every item below Parent as a path. Each child comes
// before its own descendants: a folder sub holding b.bmp yields "sub", then "sub/b.bmp". A leaf
// gives an empty list, which ends the recursion.
QStringList ListedNames(QTreeWidgetItem* Parent)
{
    QStringList Names;
    for (int I = 0; I < Parent->childCount(); ++I) {
        Names << Parent->child(I)->text(0);
        for (const QString& Child : ListedNames(Parent->child(I)))
            Names << Parent->child(I)->text(0) + u'/' + Child;
    }
    return Names;
}
} // namespace

TEST(BitmapSelector, WindowListsPicturesAndStoresOnlyInsidePaths)
{
    QTemporaryDir Temp;
    ASSERT_TRUE(Temp.isValid());
    QDir(Temp.path()).mkpath(QStringLiteral("theme/sub"));
    QDir(Temp.path()).mkpath(QStringLiteral("outside"));
    // The bitmaps need real content here, because the preview is expected to hold a loaded pixmap.
    // The icon further down can stay empty, as its name in the list is all that gets checked.
    QImage Picture(4, 3, QImage::Format_RGB32);
    Picture.fill(Qt::red);
    for (const char* Name : {"theme/a.bmp", "theme/sub/b.bmp", "outside/c.bmp"})
        ASSERT_TRUE(Picture.save(Temp.filePath(QString::fromLatin1(Name)), "BMP"));
    QFile Icon(Temp.filePath(QStringLiteral("theme/x.ico")));
    ASSERT_TRUE(Icon.open(QIODevice::WriteOnly));
    Icon.close();

    auto Tree = TCustomTree::New<TThemeValueTree>();
    // One bitmap value and one icon value, so that the list can be seen to change with the kind of
    // node selected.
    TMemoryStream Schema(QByteArray("[G]\nPic=Bitmap:\nSym=Icon:\n"));
    Tree->LoadFromStream(&Schema);
    TThemeValueNode* Pic = Tree->FindValue(QStringLiteral("G"), QStringLiteral("Pic"));
    TThemeValueNode* Sym = Tree->FindValue(QStringLiteral("G"), QStringLiteral("Sym"));
    ASSERT_TRUE(Pic && Sym);
    Pic->SetValue(QStringLiteral("sub\\b.bmp"));

    TformBitmapSelector Form;
    const QString Theme = Temp.filePath(QStringLiteral("theme")) + u'/';
    Form.ThemeFolder = Theme;
    int Changes = 0;
    // Counts the changes and also checks that they are reported for Pic, not for the node selected
    // before it.
    Form.OnValueChanged = [&](TThemeValueNode* Node) {
        EXPECT_EQ(Node, Pic);
        ++Changes;
    };
    QStringList Errors;
    Form.ShowError = [&](const QString& Text) { Errors << Text; };
    QString Picked;
    QString Title;
    // Picked is captured by reference, so each later click on the select button returns whatever
    // the test last put there.
    Form.PickFile = [&](const QString& T, const QString&, const QString&) {
        Title = T;
        return Picked;
    };

    Form.Select(Sym);
    // The folder is listed although it holds no icon, and it comes ahead of the files.
    EXPECT_EQ(ListedNames(Form.vtImageFiles->invisibleRootItem()), QStringList({"sub", "x.ico"}));
    Form.Select(Pic);
    // Selecting another node replaces the list: x.ico is gone and the bitmaps have come in.
    EXPECT_EQ(ListedNames(Form.vtImageFiles->invisibleRootItem()), QStringList({"sub", "sub/b.bmp", "a.bmp"}));
    EXPECT_EQ(Form.FileName, Theme + "sub/b.bmp");
    EXPECT_FALSE(Form.imgSelectionBitmap->pixmap().isNull());

    // A picture outside the theme folder is refused with the error and changes nothing.
    Picked = Temp.filePath(QStringLiteral("outside/c.bmp"));
    Form.btnSelectFile->click();
    EXPECT_EQ(Title, QStringLiteral("Pic の選択"));
    EXPECT_EQ(Errors, QStringList(OutsideThemeMessage()));
    EXPECT_EQ(Form.FileName, Theme + "sub/b.bmp");
    Form.btnApply->click();
    EXPECT_EQ(Pic->Value, QStringLiteral("sub\\b.bmp"));  // same file ignoring the separator: no change
    EXPECT_EQ(Changes, 0);

    // One inside is stored as a bare name; choosing it again reports no change.
    Picked = Theme + "a.bmp";
    Form.btnSelectFile->click();
    Form.btnApply->click();
    EXPECT_EQ(Pic->Value, QStringLiteral("a.bmp"));
    EXPECT_EQ(Changes, 1);
    Form.btnApply->click();
    EXPECT_EQ(Changes, 1);

    // A file chosen in the list is previewed; a folder leaves the preview.
    QTreeWidgetItem* Sub = Form.vtImageFiles->topLevelItem(0);
    Form.vtImageFiles->setCurrentItem(Sub->child(0));
    EXPECT_EQ(Form.FileName, Theme + "sub/b.bmp");
    Form.vtImageFiles->setCurrentItem(Sub);
    EXPECT_EQ(Form.FileName, Theme + "sub/b.bmp");

    // 選択なし empties a value once; on an empty value it does nothing.
    Form.btnEmpty->click();
    EXPECT_TRUE(Pic->Value.isEmpty());
    EXPECT_EQ(Changes, 2);
    Form.btnEmpty->click();
    EXPECT_EQ(Changes, 2);
    // Emptying the value does not reset the file chosen in the window.
    EXPECT_EQ(Form.FileName, Theme + "sub/b.bmp");
}

// A hand-edited value that names a picture outside the theme folder is not previewed, by the
// same rule that refuses storing it: up and out, with either separator, or through a link.
TEST(BitmapSelector, PreviewShowsOnlyPicturesInsideTheThemeFolder)
{
    QTemporaryDir Temp;
    ASSERT_TRUE(Temp.isValid());
    QDir(Temp.path()).mkpath(QStringLiteral("theme/sub"));
    QDir(Temp.path()).mkpath(QStringLiteral("outside"));
    QImage Picture(4, 3, QImage::Format_RGB32);
    Picture.fill(Qt::red);
    // Every refused path below leads to a picture that exists, so an empty preview comes from the
    // location and not from a missing file.
    for (const char* Name : {"theme/a.bmp", "theme/sub/b.bmp", "outside/x.bmp", "x.bmp"})
        ASSERT_TRUE(Picture.save(Temp.filePath(QString::fromLatin1(Name)), "BMP"));
    ASSERT_TRUE(QFile::link(Temp.filePath(QStringLiteral("outside/x.bmp")), Temp.filePath(QStringLiteral("theme/link.bmp"))));

    auto Tree = TCustomTree::New<TThemeValueTree>();
    TMemoryStream Schema(QByteArray("[G]\nPic=Bitmap:\n"));
    Tree->LoadFromStream(&Schema);
    TThemeValueNode* Pic = Tree->FindValue(QStringLiteral("G"), QStringLiteral("Pic"));
    ASSERT_TRUE(Pic);
    TformBitmapSelector Form;
    Form.ThemeFolder = Temp.filePath(QStringLiteral("theme")) + u'/';

    // What decides is where the path ends, not whether it contains dots: sub/../a.bmp returns to
    // the theme folder and is shown, while sub/../../x.bmp climbs one level higher and is not.
    const struct {
        const char* Value;
        bool Shown;
    } Cases[] = {
        {"a.bmp", true},
        {"sub\\b.bmp", true},
        {"sub/../a.bmp", true},
        {"../x.bmp", false},
        {"..\\x.bmp", false},
        {"../outside/x.bmp", false},
        {"sub/../../x.bmp", false},
        {"link.bmp", false},
    };
    // The same form serves all cases, so a refused value must also remove the picture left by the
    // case before it, as ../x.bmp does after sub/../a.bmp.
    for (const auto& C : Cases) {
        Pic->SetValue(QString::fromLatin1(C.Value));
        Form.Select(Pic);
        EXPECT_EQ(!Form.imgSelectionBitmap->pixmap().isNull(), C.Shown) << C.Value;
    }
}
