/*
 * Searches a small five-row bookmark tree and checks which row each search stops on, then works
 * the find dialog through its widgets without running it modally. The fixture builds the tree and
 * flattens it into Rows, so expected results are plain row indexes, with -1 for nothing found. The
 * settings struct carries state from call to call: a search clears its restart flag, and it is set
 * again after the dialog's Store. Steps within a test therefore depend on the ones before them.
 */
#include "bookmarks/editor/BookmarkFind.h"

#include "bookmarks/BookmarkTrees.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class BookmarkFindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tree = TCustomTree::New<TBookmarkMenuTree>();
        Add(nullptr, u"Alpha"_qs, u"http://127.0.0.1/a"_qs);                   // 0
        auto* Folder = Tree->AddNode(nullptr, amAddChildLast, ntFolder);      // 1 (collapsed)
        Beta = Add(Folder, u"beta news"_qs, u"http://127.0.0.1/b"_qs);          // 2
        Add(Folder, u"Gamma"_qs, u"http://127.0.0.1/news"_qs);                 // 3
        auto* Alias = static_cast<TBookmarkAliasNode*>(Tree->AddNode(nullptr, amAddChildLast, ntAlias));  // 4
        Alias->Bind(Beta);
        // Takes in the children of the collapsed folder too, so matches at rows 2 and 3 can be
        // found without expanding it.
        for (int I = 0; I < Tree->Count(); ++I)
            Rows.push_back(Tree->GetNode(I));
    }

    TBookmarkItemNode* Add(TBaseBookmarkNode* Parent, const QString& Caption, const QString& Href)
    {
        auto* I = static_cast<TBookmarkItemNode*>(Tree->AddNode(Parent, amAddChildLast, ntItem));
        I->SetCaption(Caption);
        I->Href = Href;
        return I;
    }

    std::unique_ptr<TBookmarkMenuTree> Tree;
    TBookmarkItemNode* Beta = nullptr;
    std::vector<TCustomNode*> Rows;
};

TEST_F(BookmarkFindTest, NextAndPreviousWalkEveryRow)
{
    TBookmarkFindSettings S;
    S.FindText = QStringLiteral("news");
    S.FindMatchCase = true;
    // Lets the search stop on the focused row itself. The call clears the flag, which is why the
    // same call from row 2 gives 2 first and 3 the next time.
    S.FindRestart = true;
    // From the dialog, a focused match is found first.
    EXPECT_EQ(FindBookmarkRow(Rows, 2, false, S), 2);
    EXPECT_FALSE(S.FindRestart);
    EXPECT_EQ(FindBookmarkRow(Rows, 2, false, S), 3);  // by its address
    EXPECT_EQ(FindBookmarkRow(Rows, 3, false, S), 4);  // the alias, as its bookmark
    EXPECT_EQ(FindBookmarkRow(Rows, 4, false, S), -1);
    EXPECT_EQ(FindBookmarkRow(Rows, 4, true, S), 3);
    EXPECT_EQ(FindBookmarkRow(Rows, 3, true, S), 2);
    EXPECT_EQ(FindBookmarkRow(Rows, 2, true, S), -1);
    // No focused row: from the first row itself.
    EXPECT_EQ(FindBookmarkRow(Rows, -1, false, S), 2);

    // Row 3 matched only through its address, so it drops out now and the search from row 2 goes
    // on to the alias at 4.
    S.FindInLocation = false;
    EXPECT_EQ(FindBookmarkRow(Rows, 2, false, S), 4);
    S.FindText = QStringLiteral("ALPHA");
    EXPECT_EQ(FindBookmarkRow(Rows, -1, false, S), -1);
    S.FindMatchCase = false;
    EXPECT_EQ(FindBookmarkRow(Rows, -1, false, S), 0);
    // An empty text matches no row, rather than every row.
    S.FindText.clear();
    EXPECT_EQ(FindBookmarkRow(Rows, -1, false, S), -1);
}

TEST_F(BookmarkFindTest, TheQueryListsBookmarksNotAliases)
{
    // Both bookmarks under the folder match, one by caption and one by address; the alias would
    // make three. With the last argument true the case counts, and "NEWS" finds none.
    EXPECT_EQ(QueryBookmarks(Tree.get(), u"NEWS"_qs, false).size(), 2u);
    EXPECT_EQ(QueryBookmarks(Tree.get(), u"NEWS"_qs, true).size(), 0u);
    const auto Found = QueryBookmarks(Tree.get(), u"beta"_qs, true);
    ASSERT_EQ(Found.size(), 1u);
    EXPECT_EQ(Found[0], Beta);
}

TEST(BookmarkFindDialog, OKNeedsAPlaceToLookAndTakesTheBoxes)
{
    TformBookmarkFind D;
    TBookmarkFindSettings S;
    S.FindText = QStringLiteral("old");
    S.FindInDescription = true;  // the boxes start as designed, whatever was used before
    D.Prepare(S);
    EXPECT_EQ(D.editFindText->text(), u"old"_qs);
    EXPECT_FALSE(D.checkIncludeDescription->isChecked());
    D.checkIncludeName->setChecked(false);
    EXPECT_TRUE(D.btnOK->isEnabled());
    // Name is already off and description started off, so this was the last place to look.
    D.checkIncludeLocation->setChecked(false);
    EXPECT_FALSE(D.btnOK->isEnabled());
    EXPECT_FALSE(D.actionOK->isEnabled());
    D.checkIncludeDescription->setChecked(true);
    EXPECT_TRUE(D.btnOK->isEnabled());
    D.editFindText->setText(QStringLiteral("new"));
    D.Store(S);
    EXPECT_EQ(S.FindText, u"new"_qs);
    EXPECT_FALSE(S.FindInName);
    EXPECT_TRUE(S.FindInDescription);
    EXPECT_TRUE(S.FindRestart);
}

}  // namespace
