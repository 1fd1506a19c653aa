/*
 * Exercises the keyword editor on a tree with three keywords, four bookmarks and a folder. The
 * editor works on its own copy of the keywords after Prepare, and only Apply carries changes into
 * the tree and the ids stored in its nodes. Prepared with no node it maintains the file's whole
 * keyword list; prepared with a bookmark it shows check boxes for that bookmark alone. Tests look
 * rows up by name, act through the editor's handlers, then compare the working copy with the tree.
 */
#include "bookmarks/editor/KeywordEditor.h"

#include "bookmarks/BookmarkTrees.h"
#include "settings/WendlarixOptions.h"

#include <QAction>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class KeywordEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tree = TCustomTree::New<TBookmarkMenuTree>();
        TKeywordTree* K = Tree->GetRootNode()->KeywordTree();
        // The leading tab makes "local" a child of "news"; the ids 1 to 3 are what the nodes below
        // store.
        K->LoadFromText(QStringLiteral("news:1\r\n\tlocal:2\r\nwork:3\r\n"));
        for (int I = 0; I < 3; ++I)
            Items.push_back(AddItem(QStringLiteral("page %1").arg(I), {1, 3}));
        Items.push_back(AddItem(QStringLiteral("local page"), {2}));
        Folder = static_cast<TBookmarkFolderNode*>(Tree->AddNode(nullptr, amAddChildLast, ntFolder));
        Folder->Keywords = {3};
    }

    TBookmarkItemNode* AddItem(const QString& Caption, TIntArray Keywords)
    {
        auto* I = static_cast<TBookmarkItemNode*>(Tree->AddNode(nullptr, amAddChildLast, ntItem));
        I->SetCaption(Caption);
        I->Href = QStringLiteral("http://127.0.0.1/") + Caption;
        I->Keywords = std::move(Keywords);
        I->VisitCount = 7;
        return I;
    }

    // Searches all levels, children included, and gives null when no row has that name. Tests call
    // it anew after a change instead of keeping a row that may have been deleted.
    QTreeWidgetItem* Row(const QString& Keyword) const
    {
        for (QTreeWidgetItemIterator It(Editor.vtKeywords); *It; ++It)
            if ((*It)->text(0) == Keyword)
                return *It;
        return nullptr;
    }

    // Reads the tree's own keywords, not the editor's working copy, so a difference here means
    // that changes have been written.
    QString FileKeywords() const { return Tree->GetRootNode()->KeywordTree()->GetAsText(); }

    std::unique_ptr<TBookmarkMenuTree> Tree;
    std::vector<TBookmarkItemNode*> Items;
    TBookmarkFolderNode* Folder = nullptr;
    TformKeywords Editor;
};

TEST_F(KeywordEditorTest, ReferencesAreCountedAndListed)
{
    Editor.Prepare(Tree.get(), nullptr);
    ASSERT_TRUE(Row(u"news"_qs));
    // Counts direct references only: the bookmark that carries just the child "local" isn't added
    // to "news".
    EXPECT_EQ(Row(u"news"_qs)->text(2), u"3"_qs);
    EXPECT_EQ(Row(u"local"_qs)->text(2), u"1"_qs);
    // No check boxes when the editor maintains the file's keywords.
    EXPECT_FALSE(Row(u"news"_qs)->flags() & Qt::ItemIsUserCheckable);
    Editor.vtKeywords->setCurrentItem(Row(u"news"_qs));
    ASSERT_EQ(Editor.vtItems->topLevelItemCount(), 3);
    EXPECT_EQ(Editor.vtItems->topLevelItem(1)->text(0), u"page 1"_qs);
    EXPECT_EQ(Editor.vtItems->topLevelItem(1)->text(4), u"7"_qs);
}

TEST_F(KeywordEditorTest, DeletingAKeywordRemovesItsIdOnOKOnly)
{
    const QString Before = FileKeywords();
    Editor.Prepare(Tree.get(), nullptr);
    Row(u"work"_qs)->setSelected(true);
    Editor.actionKeywordDeleteExecute();
    EXPECT_FALSE(Row(u"work"_qs));
    // Nothing reaches the file before OK.
    EXPECT_EQ(FileKeywords(), Before);
    EXPECT_EQ(Items[0]->Keywords, (TIntArray{1, 3}));
    // Removes id 3 from each node that carried it, turning {1, 3} into {1} and leaving the folder
    // with an empty list.
    Editor.Apply();
    for (int I = 0; I < 3; ++I)
        EXPECT_EQ(Items[I]->Keywords, TIntArray{1});
    EXPECT_TRUE(Folder->Keywords.empty());
    EXPECT_FALSE(FileKeywords().contains(u"work"_qs));

    // A second run that is cancelled leaves everything as it is.
    const QString After = FileKeywords();
    TformKeywords Again;
    Again.Prepare(Tree.get(), nullptr);
    // Selects a parent together with its child, so the deletion has to cope with both being in the
    // selection. Without Apply, the bookmark with {2} keeps its id.
    Again.vtKeywords->selectAll();
    Again.actionKeywordDeleteExecute();
    EXPECT_EQ(Items[3]->Keywords, TIntArray{2});
    EXPECT_EQ(FileKeywords(), After);
}

TEST_F(KeywordEditorTest, NamesAreCheckedAndANewKeywordCancelledIsGone)
{
    Editor.Prepare(Tree.get(), nullptr);
    Editor.show();
    // The cases run in order on one row. Each refused name puts "work" back, which the next case
    // relies on; only the last one changes it.
    const struct {
        const char* Name;
        QString Typed;
        QString Kept;
    } Cases[] = {
        {"a sibling's name in other letters", u"NEWS"_qs, u"work"_qs},
        {"empty", u"   "_qs, u"work"_qs},
        {"with a star", u"w*"_qs, u"work"_qs},
        {"with a colon", u"a:b"_qs, u"work"_qs},
        {"trimmed", u"  仕事  "_qs, u"仕事"_qs},  // the last: the row is renamed
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Index 1 at the top level is "work", since "local" sits below "news".
        QTreeWidgetItem* R = Editor.RowOfKeyword(Editor.KeywordOfRow(Editor.vtKeywords->topLevelItem(1)));
        // Setting the text from code passes through the same check as typing, so both the row and
        // the keyword behind it must end with the kept name.
        R->setText(0, C.Typed);
        EXPECT_EQ(Editor.KeywordOfRow(R)->Keyword(), C.Kept);
        EXPECT_EQ(R->text(0), C.Kept);
    }

    const int Count = Editor.WorkingKeywords()->Count();
    Editor.vtKeywords->clearSelection();
    Row(u"news"_qs)->setSelected(true);
    // The new keyword is in the working copy while its name is still being typed, hence the count
    // of one more.
    Editor.actionKeywordAddExecute(true);
    EXPECT_EQ(Editor.WorkingKeywords()->Count(), Count + 1);
    // The in-place editor of the new row. Escape there has to take the keyword out again, not just
    // close the field, and "news" is left with its single child "local".
    auto* Line = Editor.vtKeywords->findChild<QLineEdit*>();
    ASSERT_TRUE(Line);
    QTest::keyClick(Line, Qt::Key_Escape);
    EXPECT_EQ(Editor.WorkingKeywords()->Count(), Count);
    EXPECT_EQ(Row(u"news"_qs)->childCount(), 1);
}

TEST_F(KeywordEditorTest, ForOneBookmarkTheBoxesStartFromItsOwnKeywords)
{
    Editor.Prepare(Tree.get(), Items[3]);
    EXPECT_EQ(Row(u"local"_qs)->checkState(0), Qt::Checked);
    // Other bookmarks carry "news", this one does not.
    EXPECT_EQ(Row(u"news"_qs)->checkState(0), Qt::Unchecked);
    Row(u"work"_qs)->setCheckState(0, Qt::Checked);
    Editor.Apply();
    // The new id joins the existing one, {2} becoming {2, 3}; the other bookmarks aren't touched.
    EXPECT_EQ(Items[3]->Keywords, (TIntArray{2, 3}));
    EXPECT_EQ(Items[0]->Keywords, (TIntArray{1, 3}));
}

TEST_F(KeywordEditorTest, ColumnWidthsComeBack)
{
    TWendlarixOptions Options;
    Editor.vtKeywords->header()->resizeSection(0, 150);
    Editor.vtItems->header()->resizeSection(1, 99);
    Editor.SaveSettings(&Options);
    // ReadString reads from the selected section, so this must come first. The widths are stored
    // as one comma-separated list in column order.
    Options.Tree()->SelectSection(QStringLiteral("KeywordEditor"));
    EXPECT_TRUE(Options.Tree()->ReadString(QStringLiteral("vtKeywords.Header.Columns.Width"), QString())
                    .startsWith(u"150, "_qs));
    // A fresh editor, so the widths can only have come from the options.
    TformKeywords Other;
    Other.LoadSettings(&Options);
    EXPECT_EQ(Other.vtKeywords->header()->sectionSize(0), 150);
    EXPECT_EQ(Other.vtItems->header()->sectionSize(1), 99);
}

}  // namespace

// The three buttons show their pictures, each its own: the two "追加" are told apart by them.
TEST_F(KeywordEditorTest, TheButtonsShowTheirOwnPictures)
{
    QList<QImage> Pictures;
    for (QAction* A : {Editor.actionKeywordAddSibling, Editor.actionKeywordAddChild, Editor.actionKeywordDelete}) {
        SCOPED_TRACE(A->text().toStdString());
        ASSERT_FALSE(A->icon().isNull());
        // One common format gives readable alpha values and lets the pictures be compared pixel by
        // pixel.
        const QImage I = A->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        int Painted = 0;
        for (int Y = 0; Y < I.height(); ++Y)
            for (int X = 0; X < I.width(); ++X)
                Painted += qAlpha(I.pixel(X, Y)) > 0;
        // A blank picture would have no painted pixel at all and would pass the isNull check
        // above.
        EXPECT_GT(Painted, 16);
        EXPECT_FALSE(Pictures.contains(I));
        Pictures << I;
    }
    EXPECT_EQ(Editor.actionKeywordAddSibling->text(), Editor.actionKeywordAddChild->text());
}
