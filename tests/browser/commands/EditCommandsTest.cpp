// The edit commands on a real window: they work on the control with the focus, a page or a
// line edit, and move text between them through the clipboard.
#include "browser/commands/EditCommands.h"

#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

namespace {

class EditCommandsTest : public MainWindowFixture {
protected:
    void Run(TformMain& Main, const char16_t* Name)
    {
        EXPECT_TRUE(Main.CommandHandlers().Run(TCommandInvocation{nullptr, QString::fromUtf16(Name), 0, 0}));
    }
    static bool FocusInside(QWidget* W)
    {
        for (QWidget* F = QApplication::focusWidget(); F; F = F->parentWidget())
            if (F == W)
                return true;
        return false;
    }
};

}  // namespace

TEST_F(EditCommandsTest, CopyAndPasteBetweenThePageAndALineEdit)
{
    TPageServer Server;
    Server.Page("/form", "<html><head><title>form</title></head><body><input id=i value='from page'></body></html>");
    auto Main = NewWindow();
    auto* Edit = new QLineEdit(Main->PagePanel());
    Edit->setObjectName(QStringLiteral("testEdit"));
    Main->show();
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    TEmbeddedWB* B = Main->Pages().OpenURL(Server.URL("/form"), nullptr, true);
    ASSERT_TRUE(Loaded(*Main, B, QStringLiteral("form")));
    Edit->show();
    Edit->raise();
    QClipboard* Clipboard = QGuiApplication::clipboard();
    Clipboard->clear();

    // The page's selection to the clipboard.
    B->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return FocusInside(B); }));
    Eval(B, QStringLiteral("var e=document.getElementById('i'); e.focus(); e.select(); true"));
    Run(*Main, u"actionEditCopy");
    ASSERT_TRUE(WaitUntil([&] { return Clipboard->text() == QStringLiteral("from page"); }));

    // From the clipboard into the line edit; select all, cut and undo on the line edit.
    Edit->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == Edit; }));
    Run(*Main, u"actionEditPaste");
    EXPECT_EQ(Edit->text(), QStringLiteral("from page"));
    Edit->setText(QStringLiteral("from edit"));
    Edit->deselect();
    Run(*Main, u"actionEditSelectAll");
    EXPECT_EQ(Edit->selectedText(), QStringLiteral("from edit"));
    Run(*Main, u"actionEditCut");
    EXPECT_EQ(Edit->text(), QString());
    EXPECT_EQ(Clipboard->text(), QStringLiteral("from edit"));
    Run(*Main, u"actionEditUndo");
    EXPECT_EQ(Edit->text(), QStringLiteral("from edit"));

    // The line edit's text into the page: select all and paste replace the field's text.
    B->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return FocusInside(B); }));
    Eval(B, QStringLiteral("document.getElementById('i').focus(); true"));
    Run(*Main, u"actionEditSelectAll");
    Run(*Main, u"actionEditPaste");
    ASSERT_TRUE(WaitUntil([&] { return Eval(B, QStringLiteral("document.getElementById('i').value")).toString() == QStringLiteral("from edit"); }));
    // Cut and undo in the page.
    Run(*Main, u"actionEditSelectAll");
    Run(*Main, u"actionEditCut");
    ASSERT_TRUE(WaitUntil([&] { return Eval(B, QStringLiteral("document.getElementById('i').value")).toString().isEmpty(); }));
    Run(*Main, u"actionEditUndo");
    ASSERT_TRUE(WaitUntil([&] { return Eval(B, QStringLiteral("document.getElementById('i').value")).toString() == QStringLiteral("from edit"); }));
}

// An item view selects all its items by its own slot (no key is typed, so no Ctrl stays held
// for what the program does next), and only that control; nothing happens without a target.
TEST_F(EditCommandsTest, ItemViewSelectsAllByItsOwnSlot)
{
    QTreeWidget Tree;
    Tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const char* Text : {"one", "two", "three"})
        Tree.addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(Text)}));
    QLineEdit Other;
    Other.setText(QStringLiteral("untouched"));
    EXPECT_EQ(int(QGuiApplication::keyboardModifiers()), 0);
    RunEditOperation(&Tree, TEditOperation::SelectAll);
    EXPECT_EQ(Tree.selectedItems().size(), 3);
    EXPECT_EQ(int(QGuiApplication::keyboardModifiers()), 0);
    EXPECT_TRUE(Other.selectedText().isEmpty());
    RunEditOperation(nullptr, TEditOperation::SelectAll);
}
