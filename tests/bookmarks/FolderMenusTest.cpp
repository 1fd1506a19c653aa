#include "bookmarks/FolderMenus.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include "support/MenuItems.h"

#include <gtest/gtest.h>

namespace {

void Touch(const QString& Path)
{
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly)) << Path.toStdString();
}

struct TFolderFixture : testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Base = Dir.filePath(QStringLiteral("scripts"));
        ASSERT_TRUE(QDir().mkpath(Base));
    }
    QString In(const QString& Rel) const { return Base + u'/' + Rel; }
    QTemporaryDir Dir;
    QString Base;
    std::unique_ptr<TFindDataTree> Tree = TCustomTree::New<TFindDataTree>();
};

}  // namespace

TEST_F(TFolderFixture, FoldersFirstThenNamesWithoutCase)
{
    ASSERT_TRUE(QDir().mkpath(In(QStringLiteral("b/deep"))));
    Touch(In(QStringLiteral("b/deep/x.js")));
    Touch(In(QStringLiteral("C.vbs")));
    Touch(In(QStringLiteral("a.js")));
    ASSERT_TRUE(QDir().mkpath(In(QStringLiteral("Z-empty"))));
    Tree->ScanFolder(Base);
    EXPECT_EQ(Tree->BaseFolder, Base + u'/');
    QMenu Menu;
    QStringList Clicked;
    Tree->OnClick = [&](TTBCustomItem* Item) { Clicked << Tree->GetFullPath(Item->Tag); };
    Tree->BuildMenu(&Menu);
    EXPECT_EQ(ItemTexts(&Menu), (QStringList{QStringLiteral("b"), QStringLiteral("Z-empty"), QStringLiteral("a.js"),
                                         QStringLiteral("C.vbs")}));

    // A folder's submenu fills on its first opening only; an empty folder runs OnClick.
    TTBCustomItem* B = FindItem(&Menu, QStringLiteral("b"));
    ASSERT_TRUE(B && B->SubMenu());
    EXPECT_TRUE(B->SubMenu()->actions().isEmpty());
    Q_EMIT B->SubMenu()->aboutToShow();
    Q_EMIT B->SubMenu()->aboutToShow();
    EXPECT_EQ(ItemTexts(B->SubMenu()), QStringList{QStringLiteral("deep")});
    TTBCustomItem* Deep = FindItem(B->SubMenu(), QStringLiteral("deep"));
    Q_EMIT Deep->SubMenu()->aboutToShow();
    FindItem(Deep->SubMenu(), QStringLiteral("x.js"))->trigger();
    FindItem(&Menu, QStringLiteral("Z-empty"))->trigger();
    EXPECT_EQ(Clicked, (QStringList{In(QStringLiteral("b/deep/x.js")), In(QStringLiteral("Z-empty/"))}));
    EXPECT_EQ(Tree->GetFullPath(Deep->Tag), In(QStringLiteral("b/deep/")));

    // A rescan leaves the old items without node.
    Tree->ScanFolder(Base);
    EXPECT_EQ(FindItem(&Menu, QStringLiteral("a.js"))->Tag, nullptr);
    Clicked.clear();
    FindItem(&Menu, QStringLiteral("a.js"))->trigger();
    EXPECT_TRUE(Clicked.isEmpty());
}

TEST_F(TFolderFixture, LinksToFoldersAreNotFollowed)
{
    ASSERT_TRUE(QDir().mkpath(In(QStringLiteral("sub"))));
    Touch(In(QStringLiteral("sub/s.js")));
    ASSERT_TRUE(QFile::link(Base, In(QStringLiteral("sub/loop"))));
    ASSERT_TRUE(QFile::link(In(QStringLiteral("sub")), In(QStringLiteral("up"))));
    Touch(In(QStringLiteral("real.js")));
    ASSERT_TRUE(QFile::link(In(QStringLiteral("real.js")), In(QStringLiteral("link.js"))));
    Tree->ScanFolder(Base);
    QStringList Names;
    for (int I = 0; I < Tree->Count(); ++I)
        Names << Tree->GetFullPath(Tree->GetFindNode(I)).mid(Base.size() + 1);
    EXPECT_EQ(Names, (QStringList{QStringLiteral("sub/"), QStringLiteral("sub/s.js"), QStringLiteral("link.js"),
                                  QStringLiteral("real.js")}));
}

TEST_F(TFolderFixture, FilterAndEntries)
{
    ASSERT_TRUE(QDir().mkpath(In(QStringLiteral("skip/inner"))));
    Touch(In(QStringLiteral("skip/inner/x.js")));
    ASSERT_TRUE(QDir().mkpath(In(QStringLiteral("keep"))));
    Touch(In(QStringLiteral("keep/k.txt")));
    Touch(In(QStringLiteral("keep/k.js")));
    QFile Sized(In(QStringLiteral("sized.js")));
    ASSERT_TRUE(Sized.open(QIODevice::WriteOnly));
    Sized.write("12345");
    Sized.close();
    QStringList Paths;
    Tree->OnFilter = [&](TFindDataTree*, const QString& Path, const TWin32FindData& D, bool& Accept) {
        Paths << Path;
        Accept = D.FileName != QStringLiteral("skip") && (D.IsFolder() || D.FileName.endsWith(QStringLiteral(".js")));
    };
    Tree->ScanFolder(Base);
    ASSERT_EQ(Tree->Count(), 3);
    EXPECT_EQ(Tree->GetFullPath(Tree->GetFindNode(1)), In(QStringLiteral("keep/k.js")));
    // The filter is told the folder being scanned; what lies in a refused folder is never asked.
    Paths.removeDuplicates();
    Paths.sort();
    EXPECT_EQ(Paths, (QStringList{Base + u'/', In(QStringLiteral("keep/"))}));
    const TWin32FindData& D = Tree->GetFindData(Tree->GetFindNode(2));
    EXPECT_EQ(D.FileSize, 5);
    EXPECT_EQ(D.FileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_TRUE(D.LastWriteTime.isValid());
    EXPECT_TRUE(D.AlternateFileName.isEmpty());
    EXPECT_EQ(Tree->GetFindData(Tree->GetFindNode(0)).FileAttributes & FILE_ATTRIBUTE_DIRECTORY, uint32_t(FILE_ATTRIBUTE_DIRECTORY));

    // A folder that cannot be read adds nothing; a target of another kind is refused.
    Tree->OnFilter = nullptr;
    Tree->ScanFolder(In(QStringLiteral("missing")));
    EXPECT_EQ(Tree->Count(), 0);
    QWidget Plain;
    EXPECT_THROW(Tree->BuildMenu(&Plain), ECustomTree);
    Tree->CurrentClassID = 7;
    EXPECT_THROW(Tree->AddChild(nullptr), ECustomTree);
}

TEST_F(TFolderFixture, ItemFactoryAndAmpersand)
{
    Touch(In(QStringLiteral("a&b.js")));
    Tree->ScanFolder(Base);
    int Created = 0;
    Tree->OnCreatedMenuItem = [&](TFindDataTree*, TTBCustomItem*, TFindDataNode*) { ++Created; };
    QMenu Menu;
    Tree->BuildMenu(&Menu);
    EXPECT_EQ(ItemTexts(&Menu), QStringList{QStringLiteral("a&&b.js")});
    EXPECT_EQ(Created, 1);
    // With a factory the created-event stays quiet.
    Tree->OnCreateMenuItem = [&](TFindDataTree*, TFindDataNode*, TTBCustomItem*& Item) {
        Item = new TTBCustomItem(ntItem, nullptr);
        Item->SetImageIndex(15);
    };
    QMenu Other;
    Tree->BuildMenu(&Other);
    EXPECT_EQ(Created, 1);
    EXPECT_EQ(static_cast<TTBCustomItem*>(Other.actions()[0])->ImageIndex(), 15);
    EXPECT_EQ(Other.actions()[0]->parent(), &Other);
}
