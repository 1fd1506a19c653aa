/*
 * Checks the file property dialog, the count formatting it shows, and the dialog that asks for a
 * shortcut's name. The property dialog is prepared from a file on disk and a tree, and only Store
 * writes the edited bookmark name back to the root node. The shortcut dialog starts from a
 * bookmark and stays open until its OK handler accepts the typed name.
 */
#include "bookmarks/editor/BookmarkProperty.h"

#include "bookmarks/BookmarkTrees.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(BookmarkProperty, CountsNamesAndTheFileNameField)
{
    auto Tree = TCustomTree::New<TBookmarkMenuTree>();
    Tree->GetRootNode()->BookmarkName = QStringLiteral("私のブックマーク");
    auto* Folder = Tree->AddNode(nullptr, amAddChildLast, ntFolder);
    TBookmarkItemNode* First = nullptr;
    // Enough items to need a thousands separator in the label.
    for (int I = 0; I < 1234; ++I) {
        auto* Item = static_cast<TBookmarkItemNode*>(Tree->AddNode(Folder, amAddChildLast, ntItem));
        First = First ? First : Item;
    }
    // All five aliases point to the first item. They appear only in the bracket of the item label
    // and are left out of the total: 1234 items + 1 folder + 1 separator = 1236.
    for (int I = 0; I < 5; ++I)
        static_cast<TBookmarkAliasNode*>(Tree->AddNode(nullptr, amAddChildLast, ntAlias))->Bind(First);
    Tree->AddNode(nullptr, amAddChildLast, ntSeparator);

    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString File = Dir.filePath(QStringLiteral("Bookmark.xml"));
    QFile F(File);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly) && F.write(QByteArray(2048, 'x')) == 2048);
    F.close();

    TformBookmarkProperty D;
    D.Prepare(File, Tree.get());
    EXPECT_EQ(D.labelCountItem->text(), u"1,234 個 (+ エイリアス5 個)"_qs);
    EXPECT_EQ(D.labelCountFolder->text(), u"1 個"_qs);
    EXPECT_EQ(D.labelCountSeparator->text(), u"1 個"_qs);
    EXPECT_EQ(D.labelCountTotal->text(), u"1,236 個"_qs);
    EXPECT_EQ(D.editBookmarkName->text(), u"私のブックマーク"_qs);
    EXPECT_EQ(D.editFileName->text(), u"Bookmark.xml"_qs);
    EXPECT_FALSE(D.labelFileSize->text().isEmpty());
    EXPECT_EQ(D.labelLastWrite->text().size(), 19);  // yyyy-mm-dd hh:nn:ss

    D.show();
    D.activateWindow();
    // Sent straight to the field, so the check doesn't depend on the window system granting focus.
    // The field shows the full path while focused and the bare file name otherwise.
    QFocusEvent In(QEvent::FocusIn);
    QApplication::sendEvent(D.editFileName, &In);
    EXPECT_EQ(D.editFileName->text(), File);
    QFocusEvent Out(QEvent::FocusOut);
    QApplication::sendEvent(D.editFileName, &Out);
    EXPECT_EQ(D.editFileName->text(), u"Bookmark.xml"_qs);

    // Cancel keeps the name; OK takes the edit.
    D.editBookmarkName->setText(QStringLiteral("新しい名前"));
    EXPECT_EQ(Tree->GetRootNode()->BookmarkName, u"私のブックマーク"_qs);
    D.Store();
    EXPECT_EQ(Tree->GetRootNode()->BookmarkName, u"新しい名前"_qs);
}

TEST(BookmarkProperty, CountsAreGroupedByThousands)
{
    // 999 and 1000 lie on either side of the first separator; the last case needs two.
    const std::pair<int64_t, const char16_t*> Cases[] = {
        {0, u"0 個"}, {999, u"999 個"}, {1000, u"1,000 個"}, {1234567, u"1,234,567 個"}};
    for (const auto& [N, Text] : Cases)
        EXPECT_EQ(FormatNodeCount(N), QString::fromUtf16(Text)) << N;
}

TEST(ShortCutDialog, TheNameMustBeAFileName)
{
    auto Tree = TCustomTree::New<TBookmarkMenuTree>();
    auto* Item = static_cast<TBookmarkItemNode*>(Tree->AddNode(nullptr, amAddChildLast, ntItem));
    Item->SetCaption(QStringLiteral("ページ"));
    Item->Href = QStringLiteral("http://127.0.0.1/");
    TformShortCutDialog D;
    D.Prepare(Item);
    EXPECT_EQ(D.editName->text(), u"ページ"_qs);
    EXPECT_EQ(D.editLocation->text(), u"http://127.0.0.1/"_qs);
    // Must be shown first: a refused name is recognized by the dialog still being visible after
    // OK.
    D.show();

    D.editName->setText(QStringLiteral("  \t "));
    D.btnOKClick();
    EXPECT_TRUE(D.isVisible());
    EXPECT_TRUE(D.editName->text().isEmpty());

    // The blanks are trimmed before the cursor is placed, so the colon is at index 2 of "ab:cd"
    // and the cursor goes to 3.
    D.editName->setText(QStringLiteral(" ab:cd "));
    D.btnOKClick();
    EXPECT_TRUE(D.isVisible());
    EXPECT_EQ(D.editName->text(), u"ab:cd"_qs);
    EXPECT_EQ(D.editName->cursorPosition(), 3);  // just after the colon

    D.editName->setText(QStringLiteral("良い名前"));
    D.btnOKClick();
    EXPECT_FALSE(D.isVisible());
    EXPECT_EQ(D.result(), QDialog::Accepted);
}

}  // namespace
