// The header column menu and the column editor against a QTreeView's header.
#include "controls/VTHeaderPopup.h"
#include "controls/VTHeaderColumnEditor.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Runs the column menu and the column editor against the header of a real QTreeView whose columns
// are captioned c0, c1 and so on. MakeColumns has to come first, because the header has no
// sections to move, hide or resize until the model is set. The menu tests change the header or the
// options, call BuildItems again and compare the entries as short strings. The editor test loads
// the columns into a dialog, clicks its buttons and looks at the header after ApplyColumns.
struct VTHeaderPopup : ::testing::Test {
    QStandardItemModel Model;
    QTreeView Tree;
    void MakeColumns(int N)
    {
        Model.setColumnCount(N);
        for (int I = 0; I < N; ++I)
            Model.setHeaderData(I, Qt::Horizontal, QStringLiteral("c%1").arg(I));
        Tree.setModel(&Model);
    }
    // An entry is its caption, then "!" if disabled, then "*" if ticked: "c0!*" is a shown column
    // that cannot be switched off.
    QStringList Items(const QMenu& M)
    {
        QStringList R;
        for (QAction* A : M.actions())
            R << (A->isSeparator() ? QStringLiteral("-") : A->text() + (A->isEnabled() ? "" : "!") + (A->isChecked() ? "*" : ""));
        return R;
    }
    QList<int> VisualOrder()
    {
        QList<int> R;
        for (int V = 0; V < Tree.header()->count(); ++V)
            R << Tree.header()->logicalIndex(V);
        return R;
    }
};

TEST_F(VTHeaderPopup, MenuListsTwelveColumnsThenTheEditor)
{
    MakeColumns(15);
    // With c14 in front, each other column moves one place on, so c3 is entry 4 and c10 entry 11.
    // The limit of twelve leaves out c11 to c13.
    Tree.header()->moveSection(14, 0);  // c14 shown first
    Tree.header()->setSectionHidden(3, true);
    TVTHeaderPopupMenu Menu;
    Menu.BuildItems(&Tree);
    const QStringList L = Items(Menu);
    ASSERT_EQ(L.size(), 14);
    EXPECT_EQ(L[0], "c14*");
    EXPECT_EQ(L[4], "c3");  // hidden: not ticked
    EXPECT_EQ(L[11], "c10*");
    EXPECT_EQ(L[12], "-");
    EXPECT_EQ(L[13], QStringLiteral("カラムエディタ..."));

    Menu.Options = poOriginalOrder;
    Menu.BuildItems(&Tree);
    EXPECT_EQ(Items(Menu)[0], "c0*");
    EXPECT_EQ(Items(Menu)[11], "c11*");
}

TEST_F(VTHeaderPopup, LastVisibleColumnCannotBeHiddenFromTheMenu)
{
    MakeColumns(3);
    Tree.header()->setSectionHidden(1, true);
    Tree.header()->setSectionHidden(2, true);
    TVTHeaderPopupMenu Menu;
    Menu.BuildItems(&Tree);
    EXPECT_EQ(Items(Menu)[0], "c0!*");
    Menu.Options = poAllowHideAll;
    Menu.BuildItems(&Tree);
    EXPECT_EQ(Items(Menu)[0], "c0*");

    // A column left out still counts as visible: c0 stays enabled while c1 is shown but unlisted.
    Tree.header()->setSectionHidden(1, false);
    // Clearing the options brings back the rule that protects the last visible column, so c0 is
    // enabled here only because c1 is shown.
    Menu.Options = {};
    Menu.OnAddHeaderPopupItem = [](QTreeView*, int Column, int& Cmd) { Cmd = Column == 1 ? apHidden : apNormal; };
    Menu.BuildItems(&Tree);
    EXPECT_EQ(Items(Menu), QStringList({"c0*", "c2", "-", QStringLiteral("カラムエディタ...")}));

    // A click toggles the column and reports it.
    std::vector<std::pair<int, bool>> Changes;
    Menu.OnColumnChange = [&](QTreeView*, int Column, bool Visible) { Changes.emplace_back(Column, Visible); };
    // Entry 1 is c2, since c1 was left out: a menu index is not a column index.
    Menu.actions()[1]->trigger();
    EXPECT_FALSE(Tree.header()->isSectionHidden(2));
    Menu.actions()[0]->trigger();
    EXPECT_TRUE(Tree.header()->isSectionHidden(0));
    EXPECT_EQ(Changes, (std::vector<std::pair<int, bool>>{{2, true}, {0, false}}));
}

TEST_F(VTHeaderPopup, EditorReordersAndOKWritesBack)
{
    MakeColumns(4);
    Tree.header()->resizeSection(2, 50);
    TformHeaderColumnEditor Form;
    Form.LoadColumns(&Tree, 0);
    QTreeWidget* L = Form.vtHeaderColumns;
    ASSERT_EQ(L->topLevelItemCount(), 4);
    EXPECT_EQ(L->topLevelItem(0)->text(1), QStringLiteral("(メインカラム)"));

    // c2 up to the top; Up on the first row and Down on the last change nothing.
    L->setCurrentItem(L->topLevelItem(2));
    // Two clicks bring c2 from row 2 to row 0 and the third has no effect. This works only because
    // the moved row stays the current one.
    Form.btnUp->click();
    Form.btnUp->click();
    Form.btnUp->click();
    L->setCurrentItem(L->topLevelItem(3));
    Form.btnDown->click();
    EXPECT_EQ(L->topLevelItem(3)->text(0), "c3");
    EXPECT_EQ(L->topLevelItem(0)->text(0), "c2");
    // Width of c2: "abc" keeps 50, "80" sets 80; c3 hidden; the main column stays shown.
    L->setCurrentItem(L->topLevelItem(0));
    Form.editWidth->setText("abc");
    // Moving to another row leaves the edit with "abc" in it; on return it shows 50 again.
    L->setCurrentItem(L->topLevelItem(3));
    Form.btnHide->click();
    // After the move, row 1 is c0, the main column.
    L->setCurrentItem(L->topLevelItem(1));
    Form.btnHide->click();
    EXPECT_EQ(L->topLevelItem(1)->checkState(0), Qt::Checked);
    L->setCurrentItem(L->topLevelItem(0));
    EXPECT_EQ(Form.editWidth->text(), "50");
    // c2 stays the current row with 80 still in the edit, and that width must reach the header
    // too.
    Form.editWidth->setText("80");

    // Cancel writes nothing.
    const QList<int> Before = VisualOrder();
    // exec() blocks until the dialog closes, so the click is queued beforehand and runs inside the
    // dialog's own event loop.
    QTimer::singleShot(0, &Form, [&] { Form.btnCancel->click(); });
    EXPECT_EQ(Form.exec(), int(QDialog::Rejected));
    EXPECT_EQ(VisualOrder(), Before);

    // The same dialog is opened again without LoadColumns: the edits made before Cancel are still
    // in it and are the ones applied now.
    QTimer::singleShot(0, &Form, [&] { Form.btnOK->click(); });
    ASSERT_EQ(Form.exec(), int(QDialog::Accepted));
    Form.ApplyColumns();
    EXPECT_EQ(VisualOrder(), QList<int>({2, 0, 1, 3}));
    EXPECT_EQ(Tree.header()->sectionSize(2), 80);
    EXPECT_TRUE(Tree.header()->isSectionHidden(3));
    EXPECT_FALSE(Tree.header()->isSectionHidden(0));
}

} // namespace
