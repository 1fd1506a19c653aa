// The shortcut and gesture editor on a table of its own actions: composing gestures, refusing
// duplicates, marking changed cells, reverting, and how it ends.
#include "browser/input/ShortCutEditor.h"
#include "browser/input/MouseGestureManager.h"

#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

namespace {

class ShortCutEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Back = Add(u"actionBrowserBack"_qs, u"前に戻る(&B)"_qs, QKeySequence(Qt::AltModifier | Qt::Key_Left));
        Forward = Add(u"actionBrowserForward"_qs, u"次に進む(&O)"_qs, QKeySequence(Qt::AltModifier | Qt::Key_Right));
        Copy = Add(u"actionEditCopy"_qs, u"コピー(&C)"_qs, QKeySequence());  // shortcut only
        Table.BuildItems({List});
        Table.FindByAction(Forward)->Gesture = Table.FindByAction(Forward)->AppliedGesture = QString(QChar(gcRight));
    }
    QAction* Add(const QString& Name, const QString& Caption, const QKeySequence& Key)
    {
        auto A = std::make_unique<QAction>(Caption);
        A->setObjectName(Name);
        A->setShortcut(Key);
        List.append(A.get());
        Owned.push_back(std::move(A));
        return List.back();
    }
    // Runs the editor; Drive works on the open window and answers how it ends.
    bool Edit(const std::function<void(TformShortCutEditor&)>& Drive)
    {
        TformShortCutEditor E;
        E.OnDuplicate = [this](const QString& Text) { Warnings.append(Text); };
        return E.EditShortCuts(Table, {List}, [&](QDialog&) {
            Drive(E);
            return 0;
        });
    }

    std::vector<std::unique_ptr<QAction>> Owned;
    TActionList List;
    TShortCutManager Table;
    QAction *Back = nullptr, *Forward = nullptr, *Copy = nullptr;
    QStringList Warnings;
};

}  // namespace

TEST_F(ShortCutEditorTest, ComposingAGesture)
{
    Edit([&](TformShortCutEditor& E) {
        E.btnGestureInputLeft->click();
        EXPECT_EQ(E.editMouseGesture->text(), QString()) << "no action row: the buttons are off";
        E.SelectAction(Back);
        E.btnGestureInputLeft->click();
        E.btnGestureInputLeft->click();
        EXPECT_EQ(E.editMouseGesture->text(), u"←"_qs);
        E.btnGestureInputDown->click();
        EXPECT_EQ(E.editMouseGesture->text(), u"←↓"_qs);
        E.btnGestureInputUndo->click();
        EXPECT_EQ(E.editMouseGesture->text(), u"←"_qs);
        E.pmenuClickGesture->actions().at(1)->trigger();  // 第４ボタン
        EXPECT_EQ(E.editMouseGesture->text(), u"SideL1"_qs);
        E.btnGestureInputUp->click();
        EXPECT_EQ(E.editMouseGesture->text(), u"↑"_qs) << "an arrow replaces a click name";
        E.pmenuClickGesture->actions().at(0)->trigger();
        E.btnGestureInputUndo->click();
        EXPECT_EQ(E.editMouseGesture->text(), QString()) << "undo empties a click name";
    });
}

// 変更 sets both values and marks the changed cells bold and blue; a value another action has
// is refused with the warning naming that action; an empty gesture never conflicts; 完了 with
// changes answers true.
TEST_F(ShortCutEditorTest, SettingValuesAndRefusingDuplicates)
{
    const bool Changed = Edit([&](TformShortCutEditor& E) {
        E.SelectAction(Back);
        EXPECT_TRUE(E.editShortCut->isEnabled());
        EXPECT_EQ(E.editShortCut->text(), u"Alt+Left"_qs);
        E.btnGestureInputRight->click();
        E.btnApplyShortCut->click();
        ASSERT_EQ(Warnings.size(), 1);
        EXPECT_EQ(Warnings[0], u"入力されたショートカットは既に使われています\n次に進む(O)"_qs);
        EXPECT_EQ(Table.FindByAction(Back)->Gesture, QString());

        E.editShortCut->setText(u"Alt+Right"_qs);
        E.editMouseGesture->clear();
        E.btnApplyShortCut->click();
        EXPECT_EQ(Warnings.size(), 2) << "the shortcut is Forward's";

        E.editShortCut->setText(u"Ctrl+K"_qs);
        E.pmenuClickGesture->actions().at(0)->trigger();  // ホイールクリック
        E.btnApplyShortCut->click();
        EXPECT_EQ(Warnings.size(), 2);
        EXPECT_EQ(Table.FindByAction(Back)->ShortCut, QKeySequence(Qt::ControlModifier | Qt::Key_K));
        EXPECT_EQ(Table.FindByAction(Back)->Gesture, QString(QChar(gcWheelClick)));
        QTreeWidgetItem* Row = E.RowOf(Back);
        EXPECT_EQ(Row->text(2), u"Ctrl+K"_qs);
        EXPECT_EQ(Row->text(3), u"WheelClick"_qs);
        EXPECT_TRUE(Row->font(2).bold());
        EXPECT_EQ(Row->foreground(3).color(), QColor(0, 0, 255));
        EXPECT_FALSE(Row->font(0).bold());
        EXPECT_EQ(Row->parent()->background(0).color(), QColor(0xE0, 0xFF, 0xFF));
        EXPECT_TRUE(Row->parent()->font(0).bold());
        EXPECT_TRUE(E.btnResetShortCut->isEnabled());

        // An action whose shortcut may not change: its edit is disabled and its cell shaded.
        E.SelectAction(Copy);
        EXPECT_FALSE(E.editMouseGesture->isEnabled());
        EXPECT_TRUE(E.editShortCut->isEnabled());
        EXPECT_EQ(E.RowOf(Copy)->background(3), E.palette().brush(QPalette::Button));
        E.btnDone->click();
    });
    EXPECT_TRUE(Changed);
}

// リセット puts every edit back; the close box answers false whatever was edited.
TEST_F(ShortCutEditorTest, ResetAndClosing)
{
    const bool Changed = Edit([&](TformShortCutEditor& E) {
        E.SelectAction(Back);
        E.editShortCut->setText(u"Ctrl+J"_qs);
        E.btnApplyShortCut->click();
        E.btnResetShortCut->click();
        EXPECT_FALSE(Table.Modified());
        EXPECT_EQ(E.RowOf(Back)->text(2), u"Alt+Left"_qs);
        E.SelectAction(Back);
        E.editShortCut->setText(u"Ctrl+J"_qs);
        E.btnApplyShortCut->click();
        E.reject();
    });
    EXPECT_FALSE(Changed);
    EXPECT_TRUE(Table.Modified()) << "the caller reverts";
}

class ShortCutEditorOnTheWindow : public MainWindowFixture {};

// On the real window the categories read as the menus that hold their commands, not as the
// group names the shortcut file writes; a category whose commands stand in no menu (the
// bookmark editor's "Open") has a Japanese caption of its own.
TEST_F(ShortCutEditorOnTheWindow, CategoriesAreNamedAsTheMenus)
{
    TDataFolder D;
    QFile::copy(QStringLiteral(WLX_SOURCE_ROOT "/default/DefaultShortCut.ini$"), D.Defaults + "DefaultShortCut.ini$");
    auto Main = NewWindow();
    Main->show();
    QStringList Shown;
    QString OfZoomIn;
    ShowShortcutEditor(*Main, [&](QDialog& Dialog) {
        auto& E = static_cast<TformShortCutEditor&>(Dialog);
        for (int I = 0; I < E.vtShortCuts->topLevelItemCount(); ++I)
            Shown << E.vtShortCuts->topLevelItem(I)->text(0);
        if (QTreeWidgetItem* Row = E.RowOf(Main->FindAction(u"actionBrowserZoomIn"_qs)); Row && Row->parent())
            OfZoomIn = Row->parent()->text(0);
        E.reject();
        return 0;
    });
    ASSERT_GT(Shown.size(), 10);
    EXPECT_EQ(OfZoomIn, u"表示 - ズーム"_qs);
    for (const QString& C : Shown) {
        EXPECT_FALSE(C.contains(u'&')) << C.toStdString();
        EXPECT_FALSE(C.startsWith(u"Browser"_qs)) << C.toStdString();
        EXPECT_TRUE(std::any_of(C.begin(), C.end(), [](QChar Ch) { return Ch.unicode() >= 0x3000; }))
            << C.toStdString();
    }
    EXPECT_EQ(Shown.removeDuplicates(), 0);
    Main->Terminate();
}

class ShortCutEditorShot : public MainWindowFixture {};

// Draws docs/shortcut-editor.png (or $WLX_SHORTCUT_EDITOR_SHOT): the editor over the window
// with an edited row selected. Run by hand under a display (see the README).
TEST_F(ShortCutEditorShot, DISABLED_ShortcutEditorShot)
{
    TDataFolder D;
    CopyShippedDefaults(D.Defaults);
    QFile::copy(QStringLiteral(WLX_SOURCE_ROOT "/default/DefaultShortCut.ini$"), D.Defaults + "DefaultShortCut.ini$");
    QFont F(u"Noto Sans CJK JP"_qs);
    F.setPixelSize(12);
    QApplication::setFont(F);
    auto Main = NewWindow();
    Main->resize(QSize(900, 640));
    Main->move(0, 0);
    Main->show();
    QString File = qEnvironmentVariable("WLX_SHORTCUT_EDITOR_SHOT");
    if (File.isEmpty())
        File = QStringLiteral(WLX_SOURCE_ROOT "/docs/shortcut-editor.png");
    ShowShortcutEditor(*Main, [&](QDialog& Dialog) {
        auto& E = static_cast<TformShortCutEditor&>(Dialog);
        E.move(40, 40);
        E.show();
        QAction* Next = Main->FindAction(u"actionBrowserTabNext"_qs);
        E.SelectAction(Next);
        E.btnGestureInputDown->click();
        E.btnGestureInputRight->click();
        E.btnApplyShortCut->click();
        // Another row selected, so the edited one shows its marks.
        E.SelectAction(Main->FindAction(u"actionBrowserTabPrev"_qs));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&E));
        QTest::qWait(600);
        const QRect Area = E.frameGeometry();
        EXPECT_TRUE(E.screen()->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height()).save(File, "PNG"));
        E.reject();
        return 0;
    });
    Main->Terminate();
}
