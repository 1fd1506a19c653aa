// The toolbar customizer offscreen: opening, the item and toolbar actions, drag and drop through
// the list models, row painting, the OK rule, the stored height, and Cancel restoring the
// snapshot of the arrangement byte for byte.
#include "controls/uToolbarCustomizer.h"
#include "support/ToolbarFixture.h"

#include "Common/Options.h"

#include <QComboBox>
#include <QImage>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

QAction* MakeSeparatorFor(QObject* Owner)
{
    auto* S = new QAction(Owner);
    S->setSeparator(true);
    return S;
}

struct TCustomizerFixture : TToolbarFixture {
    QToolBar* Tools = nullptr;
    std::unique_ptr<TformToolbarCustomizer> Dialog;
    QStringList Answers;  // what the name prompt answers, in turn; "\x01" cancels
    QStringList Prompts;

    TCustomizerFixture()
    {
        Tools = AddUserToolbar(QStringLiteral("Tools"));
        NewDialog();
    }
    void NewDialog()
    {
        Dialog = std::make_unique<TformToolbarCustomizer>(Form.get());
        Dialog->Filter = Filter();
        Dialog->InputQuery = [this](const QString& Caption, const QString& Prompt, QString& Value) {
            Prompts << Caption + u'/' + Prompt + u'/' + Value;
            const QString A = Answers.isEmpty() ? Value : Answers.takeFirst();
            if (A == QStringLiteral("\x01"))
                return false;
            Value = A;
            return true;
        };
    }
    void Open(QToolBar* Initial = nullptr)
    {
        Dialog->Prepare(toolbarMainMenu, GetCustomizableToolbars(Form.get()), Initial);
    }
    // Selects the command of that id in its category.
    void SelectCommand(int32_t Id)
    {
        for (int C = 0; C < Dialog->comboCategories->count(); ++C) {
            Dialog->comboCategories->setCurrentIndex(C);
            for (int R = 0; R < Dialog->CommandList()->Count(); ++R)
                if (GetItemTag(Dialog->CommandList()->Items(R)->SourceItem) == TTBCommandKey{Id}) {
                    Dialog->SelectCommandRow(R);
                    return;
                }
        }
        ADD_FAILURE() << "no command " << Id;
    }
    int CommandRow(int32_t Id) const
    {
        for (int R = 0; R < Dialog->CommandList()->Count(); ++R)
            if (GetItemTag(Dialog->CommandList()->Items(R)->SourceItem) == TTBCommandKey{Id})
                return R;
        return -1;
    }
    Qt::ItemFlags CommandFlags(int32_t Id) const
    {
        return Dialog->vtCommands->model()->flags(Dialog->vtCommands->model()->index(CommandRow(Id), 0));
    }
    // A drag from one list dropped on the other at (Row, Parent) as Qt hands it to the model.
    void Drop(QListView* From, QListView* To, int Row, int ParentRow = -1)
    {
        std::unique_ptr<QMimeData> Data(From->model()->mimeData({From->currentIndex()}));
        const QModelIndex Parent = ParentRow >= 0 ? To->model()->index(ParentRow, 0) : QModelIndex();
        ASSERT_TRUE(To->model()->canDropMimeData(Data.get(), Qt::MoveAction, Row, 0, Parent));
        // The drop is reported as none, so the view never removes the dragged row itself.
        EXPECT_FALSE(To->model()->dropMimeData(Data.get(), Qt::MoveAction, Row, 0, Parent));
    }
};

} // namespace

TEST(TformToolbarCustomizerTest, NeedsAToolbarAndOpensOnTheInitialOne)
{
    TCustomizerFixture F;
    try {
        F.Dialog->Prepare(F.toolbarMainMenu, {}, nullptr);
        FAIL() << "no exception";
    } catch (const EAssertionFailed& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("TformToolbarCustomizer.Execute: 1 つ以上のツールバーが必要です"));
    }
    F.Open(F.Tools);
    EXPECT_EQ(F.Dialog->CurrentToolbar(), F.Tools);
    EXPECT_EQ(F.Dialog->comboToolbars->currentText(), QStringLiteral("Tools"));
    EXPECT_EQ(F.Dialog->comboCategories->count(), 3);
    // The categories as the menu bar names them, without their access keys.
    EXPECT_EQ(F.Dialog->comboCategories->itemText(0), QStringLiteral("ファイル"));
    EXPECT_EQ(F.Dialog->comboCategories->itemText(1), QStringLiteral("移動"));
    EXPECT_EQ(F.Dialog->windowTitle(), QStringLiteral("ツールバーのカスタマイズ"));
    EXPECT_EQ(F.Dialog->width(), 674);

    F.NewDialog();
    F.Open(nullptr);
    EXPECT_EQ(F.Dialog->CurrentToolbar(), F.toolbarBrowser);
    EXPECT_FALSE(F.Dialog->actionOK->isEnabled());
    EXPECT_FALSE(F.Dialog->actionToolbarDelete->isEnabled());
    EXPECT_FALSE(F.Dialog->actionToolbarRename->isEnabled());
    // Commands of the category in pre-order, submenus flattened; a submenu's hidden first entry is
    // the submenu's own command and is not listed again, and a command that also stands in a
    // later menu is listed once, where it stands first.
    QMenu* Go = F.toolbarMainMenu->actions().at(1)->menu();
    ASSERT_TRUE(Go);
    QAction* Back = Go->actions().at(0);
    auto* Later = new QMenu(QStringLiteral("後(&L)"), F.Form.get());
    SetItemTag(Later->menuAction(), TTBCommandKey{14000});
    Later->addAction(Back);
    F.toolbarMainMenu->addAction(Later->menuAction());
    F.NewDialog();
    F.Open(nullptr);
    auto Names = [&F](int Category) {
        F.Dialog->comboCategories->setCurrentIndex(Category);
        QStringList R;
        for (int Row = 0; Row < F.Dialog->CommandList()->Count(); ++Row)
            R << F.Dialog->CommandList()->Items(Row)->SourceItem->text();
        return R;
    };
    EXPECT_EQ(Names(1), (QStringList{QStringLiteral("前に戻る(&B)"), QStringLiteral("次に進む(&O)"), QStringLiteral("履歴(&H)"),
                                     QStringLiteral("履歴1"), QStringLiteral("履歴2"), QStringLiteral("更新(&R)"),
                                     QStringLiteral("すべて更新")}));
    ASSERT_EQ(F.Dialog->comboCategories->count(), 4);
    EXPECT_EQ(F.Dialog->comboCategories->itemText(3), QStringLiteral("後"));
    EXPECT_TRUE(Names(3).isEmpty());
}

TEST(TformToolbarCustomizerTest, PlacedCommandsCannotBeAddedOrDraggedUntilRemoved)
{
    TCustomizerFixture F;
    F.Open();
    F.SelectCommand(12030);  // Back, on the standard toolbar
    EXPECT_FALSE(F.Dialog->actionAdd->isEnabled());
    EXPECT_FALSE(F.CommandFlags(12030).testFlag(Qt::ItemIsDragEnabled));
    EXPECT_TRUE(F.CommandFlags(12041).testFlag(Qt::ItemIsDragEnabled));
    F.Dialog->actionAddExecute();
    EXPECT_EQ(F.toolbarBrowser->actions().size(), 3);

    // Removed from its toolbar, the command is available again.
    F.Dialog->SelectToolbarRow(0);
    F.Dialog->actionDelete->trigger();
    EXPECT_EQ(ItemCaptions(F.toolbarBrowser), (QStringList{QStringLiteral("次に進む(&O)"), "-"}));
    EXPECT_TRUE(F.CommandFlags(12030).testFlag(Qt::ItemIsDragEnabled));
    F.SelectCommand(12030);
    EXPECT_TRUE(F.Dialog->actionAdd->isEnabled());
    EXPECT_TRUE(F.Dialog->actionOK->isEnabled());

    // So does dragging the item back onto the command list.
    F.Dialog->SelectToolbarRow(0);
    F.Drop(F.Dialog->vtCurrentToolbar, F.Dialog->vtCommands, -1);
    EXPECT_EQ(ItemCaptions(F.toolbarBrowser), (QStringList{"-"}));
    EXPECT_TRUE(F.CommandFlags(12031).testFlag(Qt::ItemIsDragEnabled));
}

TEST(TformToolbarCustomizerTest, AddInsertsBeforeTheSelectedRowOrAtTheEnd)
{
    TCustomizerFixture F;
    F.Open();
    F.Dialog->comboLayout->setCurrentIndex(1);
    F.SelectCommand(10002);
    F.Dialog->vtCurrentToolbar->clearSelection();
    F.Dialog->actionAdd->trigger();
    F.Dialog->SelectToolbarRow(1);
    F.SelectCommand(12050);
    F.Dialog->actionAdd->trigger();
    F.Dialog->SelectToolbarRow(0);
    F.Dialog->actionSeparatorAdd->trigger();
    EXPECT_EQ(ItemCaptions(F.toolbarBrowser), (QStringList{"-", QStringLiteral("前に戻る(&B)"), QStringLiteral("更新(&R)"),
                                                           QStringLiteral("次に進む(&O)"), "-", QStringLiteral("開く(&O)...")}));
    EXPECT_EQ(F.Dialog->SelectedToolbarRow(), 0);
    EXPECT_EQ(GetItemLayout(F.toolbarBrowser->actions().at(5)), 1);
    // The new items are the main window's and stand for their commands.
    EXPECT_EQ(F.toolbarBrowser->actions().at(5)->parent(), F.Form.get());
    F.toolbarBrowser->actions().at(5)->trigger();
    EXPECT_EQ(F.LastRun, F.Source(10002));
    EXPECT_FALSE(F.CommandFlags(10002).testFlag(Qt::ItemIsDragEnabled));
}

TEST(TformToolbarCustomizerTest, UpDownAndLayoutChangeTheLiveToolbar)
{
    TCustomizerFixture F;
    F.Open();
    F.Dialog->SelectToolbarRow(0);
    EXPECT_FALSE(F.Dialog->actionUp->isEnabled());
    EXPECT_TRUE(F.Dialog->actionDown->isEnabled());
    F.Dialog->actionDown->trigger();
    F.Dialog->actionDown->trigger();
    EXPECT_EQ(ItemCaptions(F.toolbarBrowser), (QStringList{QStringLiteral("次に進む(&O)"), "-", QStringLiteral("前に戻る(&B)")}));
    EXPECT_EQ(F.Dialog->SelectedToolbarRow(), 2);
    EXPECT_FALSE(F.Dialog->actionDown->isEnabled());
    F.Dialog->actionUp->trigger();
    EXPECT_EQ(ItemCaptions(F.toolbarBrowser), (QStringList{QStringLiteral("次に進む(&O)"), QStringLiteral("前に戻る(&B)"), "-"}));
    EXPECT_EQ(F.Dialog->SelectedToolbarRow(), 1);

    F.Dialog->comboLayout->setCurrentIndex(2);
    F.Dialog->comboLayoutChange();
    EXPECT_EQ(F.toolbarBrowser->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(GetItemLayout(F.toolbarBrowser->actions().at(0)), 2);
    // Showing another toolbar shows its layout.
    F.Dialog->comboToolbars->setCurrentIndex(1);
    F.Dialog->comboToolbars->setCurrentIndex(0);
    EXPECT_EQ(F.Dialog->comboLayout->currentIndex(), 2);
}

TEST(TformToolbarCustomizerTest, DragWithinTheToolbarListMovesToTheTargetIndex)
{
    TCustomizerFixture F;
    F.Open(F.Tools);
    for (int32_t Id : {10001, 10002, 12030 /* placed: skipped */, 12041, 12042}) {
        F.SelectCommand(Id);
        // The new row is selected, and an add goes before the selected row.
        F.Dialog->vtCurrentToolbar->clearSelection();
        F.Dialog->actionAddExecute();
    }
    const QStringList Start{QStringLiteral("新規作成(&N)"), QStringLiteral("開く(&O)..."), QStringLiteral("履歴1"), QStringLiteral("履歴2")};
    ASSERT_EQ(ItemCaptions(F.Tools), Start);
    QListView* List = F.Dialog->vtCurrentToolbar;
    struct Case {
        int From, Row, OnRow;
        QStringList Result;
    } Cases[] = {
        // Onto row 2 (from above): removed first, then inserted at index 2.
        {0, -1, 2, {Start[1], Start[2], Start[0], Start[3]}},
        // Between rows 2 and 3 (below row 2): index 3 after its own removal, the end.
        {0, 3, -1, {Start[1], Start[2], Start[3], Start[0]}},
        // Upward onto row 0.
        {3, -1, 0, {Start[3], Start[0], Start[1], Start[2]}},
        // Onto no row: to the end.
        {1, -1, -1, {Start[0], Start[2], Start[3], Start[1]}},
    };
    for (const Case& C : Cases) {
        // Back to the start order.
        while (F.Tools->actions().size())
            F.Tools->removeAction(F.Tools->actions().first());
        for (const QString& Caption : Start)
            for (QAction* A : F.Form->findChildren<QAction*>(Qt::FindDirectChildrenOnly))
                if (A->text() == Caption && GetItemTag(A).Id)
                    F.Tools->addAction(A);
        F.Dialog->comboToolbarsChange();
        F.Dialog->SelectToolbarRow(C.From);
        F.Drop(List, List, C.Row, C.OnRow);
        EXPECT_EQ(ItemCaptions(F.Tools), C.Result) << C.From << " " << C.Row << " " << C.OnRow;
    }
    EXPECT_TRUE(F.Dialog->Modified());

    // From the command list: a new item at the target.
    F.SelectCommand(12052);
    F.Dialog->comboLayout->setCurrentIndex(1);
    F.Drop(F.Dialog->vtCommands, List, 1);
    EXPECT_EQ(F.Tools->actions().at(1)->text(), QStringLiteral("すべて更新"));
    EXPECT_EQ(GetItemLayout(F.Tools->actions().at(1)), 1);
    // A placed command is not dropped a second time.
    F.Dialog->SelectCommandRow(F.CommandRow(12052));
    F.Drop(F.Dialog->vtCommands, List, 0);
    EXPECT_EQ(F.Tools->actions().size(), 5);
    // The command list takes only toolbar rows.
    std::unique_ptr<QMimeData> Data(F.Dialog->vtCommands->model()->mimeData({}));
    EXPECT_FALSE(F.Dialog->vtCommands->model()->canDropMimeData(Data.get(), Qt::MoveAction, -1, 0, {}));
}

TEST(TformToolbarCustomizerTest, ToolbarsAreAddedRenamedAndDeleted)
{
    TCustomizerFixture F;
    F.Open();
    F.Answers = QStringList{QStringLiteral("   ")};
    F.Dialog->actionToolbarAdd->trigger();
    EXPECT_EQ(F.Prompts.takeFirst(), QStringLiteral("ツールバーの追加/名前/Custom"));
    const auto Toolbars = GetCustomizableToolbars(F.Form.get());
    ASSERT_EQ(Toolbars.size(), 3u);
    QToolBar* Added = Toolbars[2];
    EXPECT_EQ(Added->windowTitle(), QStringLiteral("Custom"));
    EXPECT_EQ(GetToolbarTag(Added), 1);
    EXPECT_EQ(F.Dialog->CurrentToolbar(), Added);
    EXPECT_EQ(F.Dialog->comboToolbars->currentIndex(), 2);
    EXPECT_TRUE(F.Dialog->actionOK->isEnabled());

    // A cancelled prompt adds nothing; rename to blanks keeps the caption.
    F.Answers = QStringList{QStringLiteral("\x01"), QStringLiteral(" \t "), QStringLiteral("  Neu ")};
    F.Dialog->actionToolbarAddExecute();
    EXPECT_EQ(GetCustomizableToolbars(F.Form.get()).size(), 3u);
    F.Dialog->actionToolbarRenameExecute();
    EXPECT_EQ(F.Prompts.last(), QStringLiteral("名前の変更/名前/Custom"));
    EXPECT_EQ(Added->windowTitle(), QStringLiteral("Custom"));
    F.Dialog->actionToolbarRenameExecute();
    EXPECT_EQ(Added->windowTitle(), QStringLiteral("Neu"));
    EXPECT_EQ(F.Dialog->comboToolbars->currentText(), QStringLiteral("Neu"));

    // Deleting a toolbar frees its items and makes their commands available again; deleting
    // the last entry selects the new last one.
    F.SelectCommand(12041);
    F.Dialog->actionAddExecute();
    QPointer<QAction> Item = Added->actions().at(0);
    QPointer<QToolBar> Gone = Added;
    F.Dialog->actionToolbarDelete->trigger();
    EXPECT_TRUE(Gone.isNull());
    EXPECT_TRUE(Item.isNull());
    EXPECT_EQ(F.Dialog->comboToolbars->count(), 2);
    EXPECT_EQ(F.Dialog->comboToolbars->currentIndex(), 1);
    EXPECT_EQ(F.Dialog->CurrentToolbar(), F.Tools);
    EXPECT_TRUE(F.CommandFlags(12041).testFlag(Qt::ItemIsDragEnabled));

    // The first toolbar can be neither deleted nor renamed.
    F.Dialog->comboToolbars->setCurrentIndex(0);
    EXPECT_FALSE(F.Dialog->actionToolbarDelete->isEnabled());
    F.Dialog->actionToolbarDeleteExecute();
    F.Dialog->actionToolbarRenameExecute();
    EXPECT_EQ(F.toolbarBrowser->windowTitle(), QStringLiteral("標準ツールバー"));
    EXPECT_EQ(F.Dialog->comboToolbars->count(), 2);
}

TEST(TformToolbarCustomizerTest, RowsPaintStrikeOutMarkerAndSeparatorLine)
{
    TCustomizerFixture F;
    F.Open();
    F.Dialog->comboCategories->setCurrentIndex(1);
    auto Paint = [&](QListView* Tree, int Row) {
        QImage Image(273, 24, QImage::Format_RGB32);
        Image.fill(Qt::white);
        QPainter P(&Image);
        F.Dialog->PaintRow(&P, QRect(0, 0, 273, 24), Tree, Row, false);
        P.end();
        return Image;
    };
    // The submenu marker: a black triangle right of the marker's lines.
    const QImage History = Paint(F.Dialog->vtCommands, F.CommandRow(12040));
    EXPECT_EQ(History.pixelColor(248, 12), QColor(Qt::black));
    EXPECT_EQ(History.pixelColor(240, 5), QColor(0x80, 0x80, 0x80));
    const QImage Plain = Paint(F.Dialog->vtCommands, F.CommandRow(12041));
    EXPECT_NE(Plain.pixelColor(248, 12), QColor(Qt::black));
    // The gutter behind the icons.
    EXPECT_EQ(Plain.pixelColor(2, 20), ColorToQColor(clBtnFace));
    // A placed command is struck out: the same caption paints differently once placed.
    const int Row = F.CommandRow(12031);
    const QImage Placed = Paint(F.Dialog->vtCommands, Row);
    F.Dialog->SelectToolbarRow(1);
    F.Dialog->actionDeleteExecute();
    EXPECT_NE(Paint(F.Dialog->vtCommands, Row), Placed);
    // The separator row of the toolbar list draws its line; an item row does not.
    const QImage Separator = Paint(F.Dialog->vtCurrentToolbar, 1);
    const QImage Item = Paint(F.Dialog->vtCurrentToolbar, 0);
    EXPECT_EQ(Separator.pixelColor(100, 12), ColorToQColor(clBtnShadow));
    EXPECT_NE(Item.pixelColor(100, 12), ColorToQColor(clBtnShadow));
}

TEST(TformToolbarCustomizerTest, HeightIsStoredAndZeroKeepsTheDesign)
{
    TCustomizerFixture F;
    TOptions Options;
    Options.Tree()->OpenSection(QStringLiteral("ToolbarCustomizer"));
    Options.Tree()->WriteInteger(QStringLiteral("Height"), 0);
    const int Design = F.Dialog->height();
    F.Dialog->LoadSettings(&Options);
    EXPECT_EQ(F.Dialog->height(), Design);
    Options.Tree()->WriteInteger(QStringLiteral("Height"), 420);
    F.Dialog->LoadSettings(&Options);
    EXPECT_EQ(F.Dialog->height(), 420);
    F.Dialog->resize(674, 380);
    F.Dialog->SaveSettings(&Options);
    Options.Tree()->SelectSection(QStringLiteral("ToolbarCustomizer"));
    EXPECT_EQ(Options.Tree()->ReadInteger(QStringLiteral("Height"), 0), 380);
}

// The caller's snapshot: the arrangement saved before the dialog and loaded again when it was
// cancelled after a change gives back the same Toolbar.ini bytes.
TEST(TformToolbarCustomizerTest, CancelRestoresTheSnapshotExactly)
{
    TCustomizerFixture F;
    F.Form->show();
    F.actionToolbarShowLabel->setChecked(true);
    SetDockAllowDrag(F.Form.get(), "dockLeft", false);
    F.Tools->addAction(MakeSeparatorFor(F.Form.get()));
    const QByteArray Before = F.Save();
    auto Snapshot = TCustomTree::New<TIniTree>();
    SaveToolbarsToTree(F.Arrangement(), Snapshot.get());

    F.Open(F.Tools);
    F.SelectCommand(12041);
    F.Dialog->actionAddExecute();
    F.Dialog->comboToolbars->setCurrentIndex(0);
    F.Dialog->SelectToolbarRow(0);
    F.Dialog->actionDownExecute();
    F.Dialog->comboLayout->setCurrentIndex(2);
    F.Dialog->comboLayoutChange();
    F.Answers = QStringList{QStringLiteral("Extra"), QStringLiteral("Renamed")};
    F.Dialog->actionToolbarAddExecute();
    F.SelectCommand(10001);
    F.Dialog->actionAddExecute();
    F.Dialog->actionToolbarRenameExecute();
    F.Dialog->comboToolbars->setCurrentIndex(1);
    F.Dialog->actionToolbarDeleteExecute();
    F.Dialog->Unprepare();
    ASSERT_TRUE(F.Dialog->Modified());
    ASSERT_NE(F.Save(), Before);

    LoadToolbarsFromTree(F.Arrangement(), Snapshot.get());
    EXPECT_EQ(F.Save(), Before);
    EXPECT_EQ(ItemCaptions(F.toolbarBrowser), (QStringList{QStringLiteral("前に戻る(&B)"), QStringLiteral("次に進む(&O)"), "-"}));
    EXPECT_EQ(F.toolbarBrowser->toolButtonStyle(), Qt::ToolButtonIconOnly);

    // A second run on the restored toolbars works on them as before.
    F.NewDialog();
    F.Open();
    EXPECT_EQ(F.Dialog->comboToolbars->count(), 2);
    EXPECT_EQ(F.Dialog->comboToolbars->itemText(1), QStringLiteral("Tools"));
}
