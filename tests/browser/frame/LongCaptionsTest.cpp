// Captions made of a very long page or bookmark title, in the running window under the
// program's own style: the tab list opens beside its button at a sane width, and the delete
// question still shows its question.
#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/editor/BookmarkEditor.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/TabStripButtons.h"
#include "browser/window/MainBookmarkEditor.h"
#include "browser/window/MainOptionIndexes.h"
#include "browser/window/WendlarixProgram.h"
#include "controls/CaptionText.h"
#include "controls/FlatSpdBtns.h"
#include "support/BookmarkFiles.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/WhenShown.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>

namespace {

class LongCaptionsTest : public MainWindowFixture {
protected:
    // The program's style for the test, the one before it afterwards.
    void SetUp() override
    {
        FStyleBefore = QApplication::style()->name();
        QApplication::setStyle(NewWendlarixStyle());
    }
    void TearDown() override { QApplication::setStyle(FStyleBefore); }

private:
    QString FStyleBefore;
};

const QString SLongTitle = QStringLiteral("Long") + QString(10000, u'x') + QStringLiteral("End");
// The engine keeps a page title to its first 4096 characters.
const QString SLongPageTitle = QStringLiteral("Long") + QString(4000, u'x') + QStringLiteral("End");

}  // namespace

// The tab-list menu with a page title of 4,000 characters: it opens beside its button inside the
// screen, no wider than a caption line and its frame, the caption shortened in its middle;
// the item still stands for the whole title and chooses its tab.
TEST_F(LongCaptionsTest, TabListMenuOpensBesideItsButtonAtASaneWidth)
{
    TPageServer Server;
    Server.Page("/long", "<title>" + SLongPageTitle.toUtf8() + "</title>long");
    Server.Page("/short", "<title>short</title>short");
    auto Main = NewWindow();
    Main->resize(760, 500);
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    Main->Pages().OpenURLs(QStringList{Server.URL("/long"), Server.URL("/short")});
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 0), SLongPageTitle));
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 1), QStringLiteral("short")));
    Main->Pages().ActivateBrowserTab(1);
    TFlatSpeedButton* List = Main->Frame().TabButtons().Buttons()[3];
    ASSERT_TRUE(WaitUntil([&] { return List->isVisible(); }, 5000));

    QRect Shown, Item;
    QString Caption;
    int LineWidth = 0;
    WhenMenuShown([&](QMenu& Menu) {
        Shown = Menu.geometry();
        Item = Menu.actionGeometry(Menu.actions().value(0));
        Caption = Menu.actions().value(0)->text();
        LineWidth = CaptionLineWidth(Menu.fontMetrics());
        Menu.actions().value(0)->trigger();
        Menu.close();
    });
    QTest::mouseClick(List, Qt::LeftButton, Qt::NoModifier, List->rect().center());
    ASSERT_TRUE(Shown.isValid());
    const QRect Screen = List->screen()->geometry();
    EXPECT_TRUE(Screen.contains(Shown)) << Shown.x() << "," << Shown.width();
    EXPECT_LE(Shown.width(), LineWidth + 120);
    EXPECT_LE(Item.width(), LineWidth + 120);
    // Beside the button: under its left edge, moved left only as far as the screen asks.
    const int ButtonLeft = List->mapToGlobal(QPoint(0, 0)).x();
    EXPECT_LE(Shown.left(), ButtonLeft);
    EXPECT_GE(Shown.right() + 3, ButtonLeft) << Shown.x() << "," << Shown.width();
    EXPECT_EQ(Caption, SLongPageTitle);
    EXPECT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->ActiveIndex() == 0; }, 5000));
    Main->Pages().CloseAllPages();
    Main->Terminate();
}

// Deleting a bookmark with a 10,000-character title asks with the title shortened in its
// middle: the question after it shows, and the box fits the screen.
TEST_F(LongCaptionsTest, DeleteQuestionShowsItsQuestion)
{
    TDataFolder D;
    {
        auto T = TCustomTree::New<TBookmarkMenuTree>();
        auto* B = static_cast<TBookmarkItemNode*>(T->AddNode(nullptr, amAddChildLast, ntItem));
        B->SetCaption(SLongTitle);
        B->Href = QStringLiteral("http://127.0.0.1:1/long");
        T->SaveToXMLFile(D.Data + QStringLiteral("Bookmark.xml"));
    }
    auto Main = NewWindow();
    Main->MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::DeleteBookmark, true);
    TformBookmarkEdit* Editor = BoundBookmarkEditor(*Main);
    ASSERT_NE(Editor, nullptr);
    auto* Node = static_cast<TBaseBookmarkNode*>(Main->BookmarkTree()->GetRootNode()->Children(0));
    ASSERT_EQ(Node->GetCaption(), SLongTitle);

    QString Asked;
    QRect Box, Screen;
    WhenShown<QMessageBox>([&](QMessageBox& M) {
        Asked = M.text();
        Box = M.frameGeometry();
        Screen = M.screen()->geometry();
        M.button(QMessageBox::No)->click();
    });
    Editor->DeleteRowOf(Node);
    ASSERT_FALSE(Asked.isEmpty());
    EXPECT_TRUE(Asked.startsWith(QStringLiteral("Longxxx"))) << Asked.left(80).toStdString();
    EXPECT_TRUE(Asked.endsWith(QStringLiteral("xxEnd を削除してもよろしいですか？"))) << Asked.right(80).toStdString();
    EXPECT_LT(Asked.size(), 1000);
    EXPECT_TRUE(Screen.contains(Box)) << Box.x() << "," << Box.width();
    EXPECT_EQ(Main->BookmarkTree()->GetRootNode()->ChildCount(), 1);
    Main->Terminate();
}
