/*
 * Edits one bookmark node through the property dialog and checks what reaches the node. Prepare
 * copies the node into the widgets, the test changes them or calls the click handlers directly,
 * and Store writes the result back; a dialog that is dropped without Store stands for Cancel. The
 * file chooser and the keyword editor are replaced by callbacks, so no nested dialog has to be
 * run. A disabled test at the end renders both dialogs to picture files.
 */
#include "bookmarks/editor/BookmarkItemEditor.h"

#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/editor/KeywordEditor.h"
#include "controls/IconObjs.h"
#include "controls/SelEdit.h"
#include "platform/Classes.h"
#include "platform/Graphics.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Builds a 16x16 icon in memory, so the tests need no icon file of their own. Both images are
// filled because a new QImage has uninitialized pixels; the zero mask makes every pixel opaque.
QByteArray RedIcon()
{
    QImage Image(16, 16, QImage::Format_RGB32);
    Image.fill(Qt::red);
    QImage Mask(16, 16, QImage::Format_Mono);
    Mask.fill(0);
    TMemoryStream Ico;
    BuildIconStream(TIconBitmap{Image, 24}, Mask, Ico);
    return Ico.Bytes();
}

class BookmarkItemEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tree = TCustomTree::New<TBookmarkMenuTree>();
        // Each line is a keyword's name and its id. The bookmark below refers to keywords by id,
        // so its {1} means "news".
        Tree->GetRootNode()->KeywordTree()->LoadFromText(QStringLiteral("news:1\r\nwork:2\r\n"));
        Item = static_cast<TBookmarkItemNode*>(Tree->AddNode(nullptr, amAddChildLast, ntItem));
        Item->SetCaption(QStringLiteral("ページ"));
        Item->Href = QStringLiteral("http://127.0.0.1/a");
        Item->VisitCount = 4;
        Item->Visited = 46000.5;
        Item->Keywords = {1};
        Item->GetIcon()->LoadFromBytes(RedIcon());
        Folder = static_cast<TBookmarkFolderNode*>(Tree->AddNode(nullptr, amAddChildLast, ntFolder));
        Folder->SetCaption(QStringLiteral("フォルダ"));
        Separator = Tree->AddNode(nullptr, amAddChildLast, ntSeparator);
    }

    std::unique_ptr<TBookmarkMenuTree> Tree;
    TBookmarkItemNode* Item = nullptr;
    TBookmarkFolderNode* Folder = nullptr;
    TBaseBookmarkNode* Separator = nullptr;
    // Declared after Tree and so destroyed before it, which keeps the nodes alive as long as the
    // dialog that was prepared with them.
    TformBookmarkItemEdit Dialog;
};

TEST_F(BookmarkItemEditorTest, FieldsFollowTheKindOfNode)
{
    struct Case {
        const char* Name;
        TBaseBookmarkNode* Node;
        bool Location, Keywords, Options, Counters;
    };
    const Case Cases[] = {
        {"bookmark", nullptr, true, true, true, true},
        {"folder", nullptr, false, true, true, false},
        {"separator", nullptr, false, false, false, false},
    };
    // Runs parallel to Cases, which supplies the expectations by index; the two must keep the same
    // order.
    TBaseBookmarkNode* Nodes[] = {Item, Folder, Separator};
    for (int I = 0; I < 3; ++I) {
        const Case& C = Cases[I];
        SCOPED_TRACE(C.Name);
        TformBookmarkItemEdit D;
        // isVisible() is true only when the parent window is shown as well, so without this the
        // group box checks would fail for the bookmark.
        D.show();
        D.Prepare(Tree.get(), Nodes[I]);
        EXPECT_EQ(D.editLocation->isEnabled(), C.Location);
        EXPECT_EQ(D.editKeywords->isEnabled(), C.Keywords);
        EXPECT_EQ(D.grpboxOptions->isEnabled(), C.Options);
        EXPECT_EQ(D.grpboxVisitCount->isVisible(), C.Counters);
        EXPECT_EQ(D.grpboxFavIcon->isVisible(), C.Counters);
        EXPECT_TRUE(D.editName->isEnabled());
        EXPECT_TRUE(D.editDescription->isEnabled());
    }
}

TEST_F(BookmarkItemEditorTest, WritesTheBookmarkOnOK)
{
    Dialog.Prepare(Tree.get(), Item);
    EXPECT_EQ(Dialog.editKeywords->text(), Tree->GetRootNode()->KeywordTree()->GetKeywordsText({1}));
    EXPECT_EQ(Dialog.labelVisitCount->text(), u"4"_qs);
    // The button offers to clear while there is a working icon, and to choose one when there is
    // none.
    EXPECT_EQ(Dialog.btnFavIconChange->text(), u"クリア"_qs);
    // Store decodes the entity, so the caption becomes "A & B". The address loses the blanks, tab
    // and line break around it.
    Dialog.editName->setText(QStringLiteral("A &amp; B"));
    Dialog.editLocation->setText(QStringLiteral(" \thttp://127.0.0.1/b\r\n"));
    Dialog.checkUseOptions->setChecked(true);
    // These two boxes together make up the 0x11 expected in Securities.
    Dialog.checkScript->setChecked(true);
    Dialog.checkDownloadImage->setChecked(true);
    // Set directly and followed by Store with no focus change, so the minimum has to be applied by
    // Store too.
    Dialog.editAutoUpdateInterval->setValue(5);
    Dialog.SetNameColor(0x0000FF);
    Dialog.Store();
    EXPECT_EQ(Item->GetCaption(), u"A & B"_qs);
    EXPECT_EQ(Item->Href, u"http://127.0.0.1/b"_qs);
    EXPECT_TRUE(Item->UseOptions);
    EXPECT_EQ(Item->Securities, 0x11);
    // Below 15 seconds becomes 15, also when the field never lost the focus.
    EXPECT_EQ(Item->AutoUpdateInterval, 15);
    EXPECT_EQ(Item->BgColor, 0x0000FFu);
    EXPECT_TRUE(Item->HasIcon());

    // Zero is exempt from the minimum: 5 was raised to 15, but 0 is stored as 0.
    TformBookmarkItemEdit Zero;
    Zero.Prepare(Tree.get(), Item);
    Zero.editAutoUpdateInterval->setValue(0);
    Zero.Store();
    EXPECT_EQ(Item->AutoUpdateInterval, 0);
}

TEST_F(BookmarkItemEditorTest, IconAndVisitCountResetAndTheirUndo)
{
    Dialog.Prepare(Tree.get(), Item);
    Dialog.btnFavIconChangeClick();  // clear
    EXPECT_FALSE(Dialog.HasWorkingIcon());
    // The button is a toggle: the count goes from 4 to 0, back to 4, and to 0 again on the third
    // click. Only the state at Store counts, and until then the bookmark's own values serve to
    // restore the labels.
    Dialog.btnVisitCountResetClick();
    EXPECT_EQ(Dialog.labelVisitCount->text(), u"0"_qs);
    EXPECT_TRUE(Dialog.labelLastVisited->text().isEmpty());
    Dialog.btnVisitCountResetClick();  // back again
    EXPECT_EQ(Dialog.labelVisitCount->text(), u"4"_qs);
    EXPECT_FALSE(Dialog.labelLastVisited->text().isEmpty());
    Dialog.btnVisitCountResetClick();
    Dialog.Store();
    EXPECT_FALSE(Item->HasIcon());
    EXPECT_EQ(Item->VisitCount, 0);
    EXPECT_EQ(Item->Visited, 0);

    // A file that is no icon leaves the icon unchanged; a real one is taken.
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Bad = Dir.filePath(QStringLiteral("bad.ico"));
    const QString Good = Dir.filePath(QStringLiteral("good.ico"));
    // Both files are closed before the dialog reads them by path, since QFile may still hold
    // written bytes in its buffer.
    QFile B(Bad), G(Good);
    ASSERT_TRUE(B.open(QIODevice::WriteOnly) && B.write("not an icon") > 0);
    ASSERT_TRUE(G.open(QIODevice::WriteOnly) && G.write(RedIcon()) > 0);
    B.close();
    G.close();
    TformBookmarkItemEdit Again;
    Again.Prepare(Tree.get(), Item);
    // Answers in place of a file chooser. The icon was cleared by the Store above, so the button
    // now asks for a file instead of clearing.
    Again.ChooseIconFile = [&] { return Bad; };
    Again.btnFavIconChangeClick();
    EXPECT_FALSE(Again.HasWorkingIcon());
    EXPECT_EQ(Again.btnFavIconChange->text(), u"変更"_qs);
    Again.ChooseIconFile = [&] { return Good; };
    Again.btnFavIconChangeClick();
    EXPECT_TRUE(Again.HasWorkingIcon());
    Again.Store();
    ASSERT_TRUE(Item->HasIcon());
    EXPECT_FALSE(Item->GetIcon()->Empty());
}

TEST_F(BookmarkItemEditorTest, KeywordEditsFollowThisDialogsOKAndCancel)
{
    // Plays the user in the keyword editor: checks the "work" box and returns true, as for OK.
    // Returning false, as further down, stands for Cancel.
    const auto CheckWork = [](TformKeywords& K) {
        for (QTreeWidgetItemIterator It(K.vtKeywords); *It; ++It)
            if ((*It)->text(0) == u"work")
                (*It)->setCheckState(0, Qt::Checked);
        return true;
    };
    const QString Before = Tree->GetRootNode()->KeywordTree()->GetAsText();
    {
        // Goes out of scope without Store. Its edit field already shows "work", while the bookmark
        // keeps {1} and the tree's keyword text stays the same.
        TformBookmarkItemEdit Cancelled;
        Cancelled.RunKeywordEditor = CheckWork;
        Cancelled.Prepare(Tree.get(), Item);
        Cancelled.editKeywordsButtonClick();
        EXPECT_TRUE(Cancelled.editKeywords->text().contains(u"work"_qs));
        // Cancel: nothing of the keyword editor's OK reaches the bookmark.
    }
    EXPECT_EQ(Item->Keywords, TIntArray{1});
    EXPECT_EQ(Tree->GetRootNode()->KeywordTree()->GetAsText(), Before);

    Dialog.RunKeywordEditor = CheckWork;
    Dialog.Prepare(Tree.get(), Item);
    Dialog.editKeywordsButtonClick();
    // A second run starts from the first one's answer.
    Dialog.RunKeywordEditor = [](TformKeywords& K) {
        int Checked = 0;
        for (QTreeWidgetItemIterator It(K.vtKeywords); *It; ++It)
            Checked += (*It)->checkState(0) == Qt::Checked;
        // "news" comes from the bookmark and "work" from the first run. The bookmark itself still
        // has only {1}, so the second box must have come from the dialog's pending answer.
        EXPECT_EQ(Checked, 2);
        // Cancelling the second run must keep the first run's answer, so Store still writes {1,
        // 2}.
        return false;
    };
    Dialog.editKeywordsButtonClick();
    Dialog.Store();
    EXPECT_EQ(Item->Keywords, (TIntArray{1, 2}));
}

}  // namespace

namespace {

// The pictures of the README: QT_QPA_PLATFORM=xcb xvfb-run ... --gtest_also_run_disabled_tests
// --gtest_filter='*PropertyAndKeywordShots'; WLX_BOOKMARK_PROPERTY_SHOT and WLX_KEYWORD_EDITOR_SHOT
// name other files.
TEST(BookmarkDialogPictures, DISABLED_PropertyAndKeywordShots)
{
    auto Tree = TCustomTree::New<TBookmarkMenuTree>();
    Tree->GetRootNode()->KeywordTree()->LoadFromText(
        QStringLiteral("ニュース:1\r\n\t国内:2\r\n\t海外:3\r\n仕事:4\r\n辞書:5\r\n"));
    auto* Item = static_cast<TBookmarkItemNode*>(Tree->AddNode(nullptr, amAddChildLast, ntItem));
    Item->SetCaption(QStringLiteral("今日の話題"));
    Item->Href = QStringLiteral("http://127.0.0.1/news/today.html");
    Item->Desc = QStringLiteral("朝と夜に見るページ");
    Item->Keywords = {1, 2};
    Item->VisitCount = 12;
    Item->Visited = 46372.375;
    Item->Added = 46300.5;
    Item->UseOptions = true;
    Item->Securities = 0x11;
    Item->AutoUpdateInterval = 300;
    Item->BgColor = 0x00CCFFFF;
    Item->GetIcon()->LoadFromBytes(RedIcon());
    // Gives keyword 1 three bookmarks and keyword 4 two, so the reference counts in the keyword
    // editor differ from row to row.
    for (const char* Name : {"天気予報", "地域の話題"}) {
        auto* Other = static_cast<TBookmarkItemNode*>(Tree->AddNode(nullptr, amAddChildLast, ntItem));
        Other->SetCaption(QString::fromUtf8(Name));
        // The node count grows with each node added, which makes the two addresses different.
        Other->Href = QStringLiteral("http://127.0.0.1/") + QString::number(Tree->Count());
        Other->Keywords = {1, 4};
    }

    TformBookmarkItemEdit Dialog;
    Dialog.Prepare(Tree.get(), Item);
    Dialog.show();
    // Lets the pending layout and paint events run, so the grabbed picture shows the finished
    // window.
    QApplication::processEvents();
    ASSERT_TRUE(Dialog.grab().save(qEnvironmentVariable("WLX_BOOKMARK_PROPERTY_SHOT", QStringLiteral("bookmark-property.png"))));

    TformKeywords Keywords;
    Keywords.Prepare(Tree.get(), Item);
    Keywords.show();
    // Makes the first top-level keyword current; the editor lists the bookmarks that carry the
    // current keyword.
    Keywords.vtKeywords->setCurrentItem(Keywords.RowOfKeyword(Keywords.KeywordOfRow(Keywords.vtKeywords->topLevelItem(0))));
    QApplication::processEvents();
    ASSERT_TRUE(Keywords.grab().save(qEnvironmentVariable("WLX_KEYWORD_EDITOR_SHOT", QStringLiteral("keyword-editor.png"))));
}

}  // namespace
