/*
 * Drives the launcher's settings dialog and the property dialog for one tool from code, with
 * function hooks in place of the user's answers. In the fixture a small tree goes into the dialog
 * through Prepare; a test then selects rows, adds, moves or deletes them, calls Finish, and reads
 * the menu's tree back with Dump. The dialog acts on the current selection, so tests clear it
 * between steps. One test also saves the result and loads it into a fresh menu.
 */
#include "bookmarks/LaunchToolSettings.h"

#include "RUV/RuvPaths.h"
#include "controls/SelEdit.h"
#include "platform/Classes.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One line per node of the launcher tree: indentation by level, then the caption.
QStringList Dump(TLaunchMenuTree* Tree)
{
    // A top-level node has level 0 and no indentation, a child of a top-level folder gets two
    // blanks, as in "  電卓". The flat index runs depth first, so children follow their folder
    // directly.
    QStringList R;
    for (int I = 0; I < Tree->Count(); ++I) {
        TBaseLaunchNode* N = Tree->GetLaunchNode(I);
        R << QString(2 * N->Level(), u' ') + N->GetCaption();
    }
    return R;
}

// Returns the first row, in tree order, whose first column equals Text, or nullptr. Collapsed rows
// are searched as well. Captions must be unique for the answer to be the row meant.
QTreeWidgetItem* RowOf(QTreeWidget* View, const QString& Text)
{
    for (QTreeWidgetItemIterator It(View); *It; ++It)
        if ((*It)->text(0) == Text)
            return *It;
    return nullptr;
}

class LaunchToolSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TLaunchMenuTree* T = Menu.GetTree();
        auto* Editor = static_cast<TLaunchItemNode*>(T->AddNode(nullptr, ntItem));
        Editor->SetCaption(QStringLiteral("エディタ"));
        Editor->Program = QStringLiteral("/usr/bin/editor");
        auto* Folder = T->AddNode(nullptr, ntFolder);
        Folder->SetCaption(QStringLiteral("道具"));
        T->AddNode(Folder, ntItem)->SetCaption(QStringLiteral("電卓"));
        T->AddNode(nullptr, ntItem)->SetCaption(QStringLiteral("端末"));
        // Plays the user in the property dialog. The run is counted before the answer, so a
        // cancelled one counts too; on refusal the title and the item stay as they were.
        Dialog.EditProperties = [this](QString& Title, TLaunchItemNode* Item, const TLaunchMacroList&) {
            ++PropertyRuns;
            if (!AcceptProperties)
                return false;
            Title = QStringLiteral("新しい道具");
            Item->Program = QStringLiteral("/usr/bin/true");
            return true;
        };
        // Comes last because the rows are made from the tree, which must be filled by then.
        Dialog.Prepare(&Menu);
    }

    // Declared before Dialog, so the dialog, which was given this menu, is destroyed first.
    TTBLaunchMenu Menu;
    TformTBToolSetting Dialog;
    bool AcceptProperties = true;
    int PropertyRuns = 0;
    const QStringList Original{u"エディタ"_qs, u"道具"_qs, u"  電卓"_qs, u"端末"_qs};
};

TEST_F(LaunchToolSettingsTest, ClosingWithoutAChangeLeavesTheTreeAlone)
{
    TBaseLaunchNode* First = Menu.GetTree()->GetLaunchNode(0);
    Dialog.Finish();
    EXPECT_FALSE(Dialog.Modified);
    EXPECT_EQ(Dump(Menu.GetTree()), Original);
    // The same node pointer, not just equal captions, shows that the tree was not rebuilt when
    // nothing changed.
    EXPECT_EQ(Menu.GetTree()->GetLaunchNode(0), First);
}

TEST_F(LaunchToolSettingsTest, AToolAddedAndMovedIntoAFolderIsThereInToolsDat)
{
    RowOf(Dialog.VST, u"端末"_qs)->setSelected(true);
    Dialog.AddNode(ntItem);
    EXPECT_EQ(PropertyRuns, 1);
    QTreeWidgetItem* New = RowOf(Dialog.VST, u"新しい道具"_qs);
    ASSERT_TRUE(New);
    // AddNode leaves the new row as the only selected one, so the move takes it and not 端末, which
    // was selected before.
    EXPECT_TRUE(Dialog.VST->MoveSelection(RowOf(Dialog.VST, u"道具"_qs), amAddChildLast));
    Dialog.Finish();
    EXPECT_TRUE(Dialog.Modified);
    const QStringList Expected{u"エディタ"_qs, u"道具"_qs, u"  電卓"_qs, u"  新しい道具"_qs, u"端末"_qs};
    EXPECT_EQ(Dump(Menu.GetTree()), Expected);

    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString File = Dir.filePath(QStringLiteral("Tools.dat"));
    {
        // The block closes the file before it is opened again for reading.
        TFileStream Out(File, fmCreate);
        Menu.SaveToStream(&Out);
    }
    TTBLaunchMenu Reloaded;
    {
        TFileStream In(File, fmOpenRead);
        Reloaded.LoadFromStream(&In);
    }
    EXPECT_EQ(Dump(Reloaded.GetTree()), Expected);
    // Depth first, the tree is エディタ 0, 道具 1, 電卓 2, 新しい道具 3, 端末 4.
    auto* Tool = dynamic_cast<TLaunchItemNode*>(Reloaded.GetTree()->GetLaunchNode(3));
    ASSERT_TRUE(Tool);
    EXPECT_EQ(Tool->Program, u"/usr/bin/true"_qs);
}

TEST_F(LaunchToolSettingsTest, NewRowsGoUnderAFolderAfterARowOrAtTheEnd)
{
    Dialog.AddNode(ntSeparator);  // nothing selected: at the end
    // The row just added is still selected. Without clearing, the next AddNode would find two
    // selected rows and its place would be unclear.
    Dialog.VST->clearSelection();
    RowOf(Dialog.VST, u"道具"_qs)->setSelected(true);
    Dialog.AddNode(ntFolder);  // a folder selected: its last child
    Dialog.VST->clearSelection();
    RowOf(Dialog.VST, u"エディタ"_qs)->setSelected(true);
    AcceptProperties = false;
    Dialog.AddNode(ntItem);  // cancelled: gone again
    // Looks for the caption a new tool has until the property dialog gives it another; no such row
    // may be left after a cancel.
    EXPECT_FALSE(RowOf(Dialog.VST, u"新しい項目"_qs));
    Dialog.Finish();
    EXPECT_EQ(Dump(Menu.GetTree()), (QStringList{u"エディタ"_qs, u"道具"_qs, u"  電卓"_qs, u"  新しいフォルダ"_qs,
                                                 u"端末"_qs, u"<区切り線>"_qs}));
}

TEST_F(LaunchToolSettingsTest, DeletingAFolderFreesWhatWasDraggedIntoIt)
{
    RowOf(Dialog.VST, u"端末"_qs)->setSelected(true);
    ASSERT_TRUE(Dialog.VST->MoveSelection(RowOf(Dialog.VST, u"道具"_qs), amAddChildFirst));
    Dialog.VST->clearSelection();
    RowOf(Dialog.VST, u"道具"_qs)->setSelected(true);
    Dialog.actionDeleteExecute();
    Dialog.Finish();
    // The folder goes with both children, 電卓 from the start and 端末 moved in by the test, so one
    // top-level tool remains.
    EXPECT_EQ(Dump(Menu.GetTree()), QStringList{u"エディタ"_qs});
}

TEST_F(LaunchToolSettingsTest, WhereADropGoes)
{
    // Row rectangles are valid only for rows that are laid out, so the dialog must be shown and
    // the folder expanded before At asks for them.
    Dialog.show();
    Dialog.VST->expandAll();
    RowOf(Dialog.VST, u"端末"_qs)->setSelected(true);
    // Turns a fraction of a row's height into a point: 0.0 is the top pixel line and 1.0 the
    // bottom one. With a height of 21, 0.5 gives top + 10 and 1.0 gives top + 20, still inside the
    // row.
    const auto At = [&](const QString& Row, double Fraction) {
        const QRect R = Dialog.VST->visualItemRect(RowOf(Dialog.VST, Row));
        return QPoint(R.center().x(), R.top() + int(Fraction * (R.height() - 1)));
    };
    struct Case {
        const char* Name;
        QString Row;
        double Fraction;
        bool Allowed;
        TNodeAttachMode Mode;
    };
    const Case Cases[] = {
        {"top edge of a tool: before it", u"エディタ"_qs, 0.0, true, amInsertBefore},
        {"lower edge of a tool: after it", u"エディタ"_qs, 1.0, true, amInsertAfter},
        {"middle of a tool: refused", u"エディタ"_qs, 0.5, false, amNoWhere},
        {"middle of a folder: its last child", u"道具"_qs, 0.5, true, amAddChildLast},
        {"lower edge of a folder: its first child", u"道具"_qs, 1.0, true, amAddChildFirst},
        {"onto the dragged row itself: refused", u"端末"_qs, 0.5, false, amNoWhere},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        QTreeWidgetItem* Target = nullptr;
        TNodeAttachMode Mode = amNoWhere;
        EXPECT_EQ(Dialog.VST->DropTarget(At(C.Row, C.Fraction), Target, Mode), C.Allowed);
        // For a refused drop the mode has no meaning, so the table's amNoWhere is not compared.
        if (C.Allowed) {
            EXPECT_EQ(Mode, C.Mode);
        }
    }
}

TEST(ToolProperty, FieldsMacrosAndTheProgramChoice)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    SetAliasTable({{0, QStringLiteral("$(TOOLS)"), Dir.path()}});
    // The alias table belongs to the whole process, so it is emptied again on every way out of the
    // test.
    const auto ResetAliases = qScopeGuard([] { SetAliasTable({}); });

    auto T = TCustomTree::New<TLaunchMenuTree>();
    auto* Item = static_cast<TLaunchItemNode*>(T->AddNode(nullptr, ntItem));
    Item->Params = QStringLiteral("-a");
    TLaunchMacroList Macros;
    Macros.MacroList = {QStringLiteral("$URL"), QStringLiteral("$BOOKMARK")};
    Macros.CommentList = {QStringLiteral("カレントブラウザのURL"), QStringLiteral("ブックマークファイルのパス")};

    TformToolProperty P;
    ASSERT_TRUE(P.Prepare(QString(), Item, Macros));
    EXPECT_EQ(P.vtMacro->topLevelItemCount(), 2);
    // Replaces the file dialog. The path lies under the aliased directory, so the fields show
    // $(TOOLS) in place of the real one; the title, handed in empty, becomes the file name.
    P.ChooseProgram = [&](const QString&, const QString&) { return Dir.filePath(QStringLiteral("bin/run.sh")); };
    P.btnProgramClick();
    EXPECT_EQ(P.editProgram->text(), u"$(TOOLS)/bin/run.sh"_qs);
    EXPECT_EQ(P.editDir->text(), u"$(TOOLS)/bin"_qs);
    EXPECT_EQ(P.editTitle->text(), u"run.sh"_qs);

    // The macro goes in at the cursor, here the end of "-a". The result "-a $URL" shows that a
    // blank is put between them.
    P.editParams->setCursorPosition(P.editParams->text().size());
    P.vtMacro->setCurrentItem(P.vtMacro->topLevelItem(0));
    P.vtMacroDblClick();
    EXPECT_EQ(P.editParams->text(), u"-a $URL"_qs);

    // An empty title takes the program's text.
    P.editTitle->clear();
    QString Title;
    P.Store(Title, Item);
    EXPECT_EQ(Title, u"$(TOOLS)/bin/run.sh"_qs);
    EXPECT_EQ(Item->Params, u"-a $URL"_qs);
    EXPECT_EQ(Item->Directory, u"$(TOOLS)/bin"_qs);

    // Without macros there is no list; a folder is no tool to show.
    TformToolProperty Bare;
    // A child widget counts as invisible while its window is not shown. Without this call the two
    // checks below would pass even if nothing had been hidden.
    Bare.show();
    ASSERT_TRUE(Bare.Prepare(QString(), Item, TLaunchMacroList()));
    EXPECT_FALSE(Bare.vtMacro->isVisible());
    EXPECT_FALSE(Bare.labelMacro->isVisible());
    EXPECT_FALSE(Bare.Prepare(QString(), T->AddNode(nullptr, ntFolder), Macros));
}

}  // namespace
