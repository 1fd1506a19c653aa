// The link bar in the running window: its menu's delete, rename and properties run the bookmark
// editor's own commands on the editor's tree, so every change is undoable there and the editor's
// rows never name a node that left the tree; its question shows a page title as it is written; a
// right click on a button opens only the bar's own menu.
#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/editor/BookmarkEditor.h"
#include "bookmarks/editor/BookmarkItemEditor.h"
#include "browser/address/LinkBar.h"
#include "browser/window/MainBookmarkEditor.h"
#include "support/BookmarkFiles.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/WhenShown.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

class LinkBarTest : public MainWindowFixture {};

// A title a page may well have: markup and an entity reference, shown as they stand.
const QString SOddTitle = QStringLiteral("A &amp; B <b>bold</b>");

// Writes a bookmark file whose link-bar folder "Links" holds the given bookmarks (at the given
// addresses, else at addresses nobody answers).
void WriteLinkFolder(const QString& FileName, const QStringList& Captions, const QStringList& Addresses = {})
{
    auto T = TCustomTree::New<TBookmarkMenuTree>();
    TBaseBookmarkNode* Links = T->AddNode(nullptr, amAddChildLast, ntFolder);
    Links->SetCaption(QStringLiteral("Links"));
    for (int I = 0; I < Captions.size(); ++I) {
        auto* B = static_cast<TBookmarkItemNode*>(T->AddNode(Links, amAddChildLast, ntItem));
        B->SetCaption(Captions[I]);
        B->Href = I < Addresses.size() ? Addresses[I] : QStringLiteral("http://127.0.0.1:1/%1").arg(I);
    }
    T->GetRootNode()->SetSpecialFolderSilently(2, static_cast<TBookmarkFolderNode*>(Links));
    T->SaveToXMLFile(FileName);
}

TBaseBookmarkNode* LinkFolder(TformMain& Main)
{
    return Main.BookmarkTree()->GetRootNode()->GetSpecialFolder(2);
}

// Right-clicks the button with Caption as the window system does (the press, then the
// context-menu event) and runs the item Name of the menu that opened. Other menus that the
// click opened are recorded in Extra and closed.
void RunLinkBarItem(TMainLinkBar* Bar, const QString& Caption, const char* Name, QStringList* Extra = nullptr)
{
    QToolButton* Button = nullptr;
    for (QToolButton* B : Bar->Buttons())
        if (B->text() == Caption)
            Button = B;
    ASSERT_NE(Button, nullptr) << Caption.toStdString();
    const QPoint At = Button->rect().center();
    QTest::mousePress(Button, Qt::RightButton, Qt::NoModifier, At);
    ASSERT_TRUE(WaitUntil([&] { return Bar->PopupMenu()->isVisible(); }));
    // Any other menu the click opens is seen: one run by exec() from the timer inside its loop,
    // one that pops up once the events are through.
    const auto Others = [&] {
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* M = qobject_cast<QMenu*>(W); M && M != Bar->PopupMenu() && M->isVisible()) {
                if (Extra)
                    *Extra << M->objectName() + QLatin1Char(':') + QString::number(M->actions().size());
                M->close();
            }
    };
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, &Watch, Others);
    Watch.start(20);
    QContextMenuEvent Context(QContextMenuEvent::Mouse, At, Button->mapToGlobal(At));
    QApplication::sendEvent(Button, &Context);
    QTest::mouseRelease(Button, Qt::RightButton, Qt::NoModifier, At);
    Watch.stop();
    Others();
    ASSERT_TRUE(Bar->PopupMenu()->isVisible());
    QAction* Item = Bar->PopupMenu()->findChild<QAction*>(QString::fromLatin1(Name));
    ASSERT_NE(Item, nullptr) << Name;
    Bar->PopupMenu()->hide();
    Item->trigger();
}

}  // namespace

// Delete, rename and properties from the link bar are the editor's commands: each is one step
// of the editor's history, the rows it shows stay true (they are painted after each step), and
// the bar follows the tree both ways.
TEST_F(LinkBarTest, ItsMenuRunsTheEditorsUndoableCommands)
{
    TDataFolder D;
    WriteLinkFolder(D.Data + QStringLiteral("Bookmark.xml"), {QStringLiteral("first"), QStringLiteral("second")});
    auto Main = NewWindow();
    Main->MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::DeleteBookmark, true);
    TformBookmarkEdit* Editor = BoundBookmarkEditor(*Main);
    ASSERT_NE(Editor, nullptr);
    TMainLinkBar* Bar = TMainLinkBar::Of(*Main);
    ASSERT_EQ(LinkBarCaptions(Bar), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    const QStringList MenuNames = [&] {
        QStringList Names;
        for (QAction* A : Bar->PopupMenu()->actions())
            Names << (A->isSeparator() ? QStringLiteral("-") : A->objectName());
        return Names;
    }();
    EXPECT_EQ(MenuNames, (QStringList{QStringLiteral("pitemLinkBarCopyToClipboardNameWithLocation"), QStringLiteral("-"),
                                      QStringLiteral("pitemLinkBarDelete"), QStringLiteral("pitemLinkBarRename"),
                                      QStringLiteral("-"), QStringLiteral("pitemLinkBarOpenExternal"), QStringLiteral("-"),
                                      QStringLiteral("pitemLinkBarProperty")}));

    // Delete, with the editor's own question; the editor's row goes with the node.
    QString Asked;
    WhenShown<QMessageBox>([&](QMessageBox& Box) {
        Asked = Box.text();
        Box.button(QMessageBox::Yes)->click();
    });
    RunLinkBarItem(Bar, QStringLiteral("first"), "pitemLinkBarDelete");
    EXPECT_EQ(Asked, QStringLiteral("first を削除してもよろしいですか？"));
    ASSERT_EQ(LinkFolder(*Main)->ChildCount(), 1);
    ASSERT_TRUE(WaitUntil([&] { return LinkBarCaptions(Bar) == QStringList{QStringLiteral("second")}; }));
    EXPECT_EQ(Editor->vtBookmark->Model()->rowCount(Editor->RowOf(LinkFolder(*Main))), 1);
    (void)Editor->vtBookmark->viewport()->grab();
    ASSERT_TRUE(Editor->Manager()->CanUndo());
    Editor->Action(QStringLiteral("actionBookmarkUndo"))->trigger();
    ASSERT_EQ(LinkFolder(*Main)->ChildCount(), 2);
    EXPECT_EQ(static_cast<TBaseBookmarkNode*>(LinkFolder(*Main)->Children(0))->GetCaption(), QStringLiteral("first"));
    EXPECT_TRUE(WaitUntil([&] { return LinkBarCaptions(Bar) == QStringList({QStringLiteral("first"), QStringLiteral("second")}); }));
    (void)Editor->vtBookmark->viewport()->grab();

    // Rename: one undoable step, the bar takes the new caption and gives it back on undo.
    WhenShown<QInputDialog>([](QInputDialog& Box) {
        EXPECT_EQ(Box.textValue(), QStringLiteral("second"));
        Box.setTextValue(QStringLiteral("renamed"));
        Box.accept();
    });
    RunLinkBarItem(Bar, QStringLiteral("second"), "pitemLinkBarRename");
    auto* Second = static_cast<TBaseBookmarkNode*>(LinkFolder(*Main)->Children(1));
    EXPECT_EQ(Second->GetCaption(), QStringLiteral("renamed"));
    EXPECT_TRUE(WaitUntil([&] { return LinkBarCaptions(Bar).value(1) == QStringLiteral("renamed"); }));
    EXPECT_EQ(Editor->CellText(Second, 0), QStringLiteral("renamed"));
    Editor->Undo();
    EXPECT_EQ(Second->GetCaption(), QStringLiteral("second"));
    EXPECT_TRUE(WaitUntil([&] { return LinkBarCaptions(Bar).value(1) == QStringLiteral("second"); }));

    // Properties: the editor's item dialog for that bookmark, undoable as well.
    WhenShown<TformBookmarkItemEdit>([](TformBookmarkItemEdit& Dialog) {
        EXPECT_EQ(Dialog.editName->text(), QStringLiteral("second"));
        Dialog.editName->setText(QStringLiteral("from the dialog"));
        Dialog.accept();
    });
    RunLinkBarItem(Bar, QStringLiteral("second"), "pitemLinkBarProperty");
    EXPECT_EQ(Second->GetCaption(), QStringLiteral("from the dialog"));
    EXPECT_TRUE(WaitUntil([&] { return LinkBarCaptions(Bar).value(1) == QStringLiteral("from the dialog"); }));
    Editor->Undo();
    EXPECT_EQ(Second->GetCaption(), QStringLiteral("second"));
    Main->Terminate();
}

// The delete question shows the bookmark's caption as it is written, markup and all; a right
// click on a button opens the bar's menu alone, not the tool bar's on top of it.
TEST_F(LinkBarTest, QuestionShowsTheCaptionAsTextAndOnlyTheBarsMenuOpens)
{
    TDataFolder D;
    WriteLinkFolder(D.Data + QStringLiteral("Bookmark.xml"), {SOddTitle});
    auto Main = NewWindow();
    Main->MainOptions()->Confirm->SetBoolean(OptionIndex::Confirm::DeleteBookmark, true);
    TformBookmarkEdit* Editor = BoundBookmarkEditor(*Main);
    ASSERT_NE(Editor, nullptr);
    TMainLinkBar* Bar = TMainLinkBar::Of(*Main);
    const QString Shown = QString(SOddTitle).replace(u'&', QLatin1String("&&"));
    ASSERT_EQ(LinkBarCaptions(Bar), QStringList{Shown});

    Qt::TextFormat Format = Qt::AutoText;
    QString Asked;
    WhenShown<QMessageBox>([&](QMessageBox& Box) {
        Format = Box.textFormat();
        Asked = Box.text();
        Box.button(QMessageBox::No)->click();
    });
    QStringList Extra;
    RunLinkBarItem(Bar, Shown, "pitemLinkBarDelete", &Extra);
    EXPECT_EQ(Extra, QStringList());
    EXPECT_EQ(Format, Qt::PlainText);
    EXPECT_TRUE(Asked.startsWith(SOddTitle)) << Asked.toStdString();
    EXPECT_EQ(LinkFolder(*Main)->ChildCount(), 1);
    Main->Terminate();
}

// The same bookmark clicked on the link bar twice, the second time while the engine still takes
// its first answer for fresh: the page says when it last changed and nothing of how long it may
// be kept, so the engine on its own keeps it unasked for a tenth of that age (15 s for a page
// changed 150 s before). Each click's page asks the server, as a page opened by the user does,
// and does so at once.
TEST_F(LinkBarTest, SameBookmarkClickedTwiceAsksTwiceAtOnce)
{
    QElapsedTimer Clock;
    Clock.start();
    // "path ms": each request and when it came.
    TRecorder Requests;
    TTestServer Server([&](TTestConn& C) {
        const QByteArray Head = C.ReadHead();
        if (Head.isEmpty())
            return;
        Requests.Add(Head.split(' ').value(1) + ' ' + QByteArray::number(Clock.elapsed()));
        const QDateTime Now = QDateTime::currentDateTimeUtc();
        const auto HttpDate = [](const QDateTime& T) {
            return QLocale::c().toString(T, u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_qs).toLatin1();
        };
        const QByteArray Body = "<html><head><title>same</title></head><body>same</body></html>";
        C.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nDate: " + HttpDate(Now) +
               "\r\nLast-Modified: " + HttpDate(Now.addSecs(-150)) +
               "\r\nContent-Length: " + QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
    });
    // When each request of the page came.
    const auto Arrivals = [&] {
        std::vector<qint64> Times;
        for (const QByteArray& R : Requests.Items())
            if (R.startsWith("/same "))
                Times.push_back(R.mid(6).toLongLong());
        return Times;
    };
    TDataFolder D;
    WriteLinkFolder(D.Data + QStringLiteral("Bookmark.xml"), {QStringLiteral("Same")},
                    {QString::fromLatin1(Server.Base() + "/same")});
    auto Main = NewWindow();
    Main->show();
    TMainLinkBar* Bar = TMainLinkBar::Of(*Main);
    ASSERT_NE(Bar, nullptr);
    const auto Click = [&] {
        ASSERT_EQ(Bar->Buttons().size(), 1);
        QToolButton* Button = Bar->Buttons().first();
        QTest::mouseClick(Button, Qt::LeftButton, Qt::NoModifier, Button->rect().center());
    };
    Click();
    ASSERT_TRUE(WaitUntil([&] { return Arrivals().size() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 1; }));
    ASSERT_TRUE(Loaded(*Main, Tab(*Main, 0), u"same"_qs));
    const qint64 Second = Clock.elapsed();
    Click();
    ASSERT_TRUE(WaitUntil([&] { return Arrivals().size() == 2; })) << "the second click asked nothing";
    // The request follows the click within a second when the machine is idle; 5 s leave room
    // for a loaded one and still tell the engine's 15 s.
    EXPECT_LT(Arrivals()[1] - Second, 5000);
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 2; }));
    EXPECT_TRUE(Loaded(*Main, Tab(*Main, 1), u"same"_qs));
    Main->Pages().CloseAllPages();
    Main->Terminate();
}
