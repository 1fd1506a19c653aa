/*
 * Runs the dialog commands of a real main window by name and checks what they leave behind: the
 * options file, the menu files, the live menus and the clipboard. A command returns only after its
 * dialog has closed, so each test first registers a WhenShown callback for the dialog's type,
 * which reads or edits the dialog and presses a button, and then runs the command. Files that the
 * window should read at start-up have to be in the TDataFolder before NewWindow is called.
 */
#include "browser/dialogs/DialogCommands.h"

#include "browser/dialogs/PopupCustomizer.h"
#include "browser/dialogs/PopupMenuTree.h"
#include "browser/dialogs/SetupOption.h"
#include "browser/dialogs/SmallDialogs.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/StoreTesting.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include "support/WhenShown.h"

#include <gtest/gtest.h>

namespace {


// Maps each file name to its bytes, so that comparing two snapshots shows a changed, an added and
// a missing file alike. Subfolders are not entered. Dir must end in a separator, because the name
// is appended to it directly.
std::map<QString, QByteArray> Files(const QString& Dir)
{
    std::map<QString, QByteArray> F;
    for (const QString& Name : QDir(Dir).entryList(QDir::Files)) {
        QFile File(Dir + Name);
        File.open(QIODevice::ReadOnly);
        F[Name] = File.readAll();
    }
    return F;
}

}  // namespace

class DialogCommandsTest : public MainWindowFixture {};

// The options command of the window: OK writes Wendlarix.ini with the change and the page shown
// last; a later run opens on that page, and Cancel after edits leaves every file as it was.
TEST_F(DialogCommandsTest, OptionsCommandStoresOnOkOnly)
{
    TDataFolder D;
    auto Main = NewWindow();
    ASSERT_TRUE(Main->CommandHandlers().Contains(u"actionSetupOption"_qs));
    WhenShown<TformSetupOption>([](TformSetupOption& Dialog) {
        // The static_cast checks nothing at run time, so the name passed to Control must belong to
        // a check box.
        static_cast<QCheckBox*>(Dialog.Control(u"checkConfirmCloseAll"_qs))->setChecked(false);
        Dialog.SetActivePageIndex(7);
        Dialog.btnOK->click();
    });
    Main->CommandHandlers().Run(u"actionSetupOption"_qs);
    const QString Ini = D.Data + u"Wendlarix.ini"_qs;
    ASSERT_TRUE(QFile::exists(Ini));
    // A second options object reads the file by itself, so the check covers what reached the disk
    // and not just the window's own memory.
    TWendlarixOptions Read;
    Read.LoadFromFile(Ini);
    EXPECT_FALSE(Read.Confirm->GetBoolean(OptionIndex::Confirm::CloseAll));
    EXPECT_FALSE(Main->MainOptions()->Confirm->GetBoolean(OptionIndex::Confirm::CloseAll));
    // ReadInteger works on the selected section, so this has to come first. Its default is 0, so a
    // 7 can only come from the file.
    Read.Tree()->SelectSection(u"Main"_qs);
    EXPECT_EQ(Read.Tree()->ReadInteger(u"SetupOptions.LastPageIndex"_qs, 0), 7);

    // Taken after the OK above, so the snapshot holds CloseAll off and page 7.
    const auto Before = Files(D.Data);
    bool Opened = false;
    WhenShown<TformSetupOption>([&](TformSetupOption& Dialog) {
        Opened = Dialog.GetActivePageIndex() == 7;
        // Both the switch and the page are changed before Cancel, so storing either one would
        // alter the bytes in the snapshot.
        static_cast<QCheckBox*>(Dialog.Control(u"checkConfirmCloseAll"_qs))->setChecked(true);
        Dialog.SetActivePageIndex(2);
        Dialog.btnCancel->click();
    });
    Main->CommandHandlers().Run(u"actionSetupOption"_qs);
    // Opened stays false as well if the dialog never came up.
    EXPECT_TRUE(Opened);
    EXPECT_EQ(Files(D.Data), Before);
    EXPECT_FALSE(Main->MainOptions()->Confirm->GetBoolean(OptionIndex::Confirm::CloseAll));
    Main->Terminate();
}

// The commands that open the options dialog on a page of their own keep the page the options
// command shows next: only that command remembers the page.
TEST_F(DialogCommandsTest, OtherOptionsCommandsLeaveTheLastPageAlone)
{
    TDataFolder D;
    auto Main = NewWindow();
    Main->MainOptions()->Tree()->OpenSection(u"Main"_qs);
    // The 3 is a marker: both commands below show a page above it, so a page remembered by mistake
    // would replace it.
    Main->MainOptions()->Tree()->WriteInteger(u"SetupOptions.LastPageIndex"_qs, 3);
    for (const char16_t* Command : {u"actionSetupPopupBlockExcept", u"actionSetupPopupBlockIgnoreTitle"}) {
        SCOPED_TRACE(QString::fromUtf16(Command).toStdString());
        // Stays -1 if no dialog appears, which then fails the check for a page above 3.
        int Shown = -1;
        WhenShown<TformSetupOption>([&](TformSetupOption& Dialog) {
            Shown = Dialog.GetActivePageIndex();
            // OK and not Cancel, because Cancel stores nothing and would hide a page that was
            // wrongly remembered.
            Dialog.btnOK->click();
        });
        Main->CommandHandlers().Run(QString::fromUtf16(Command));
        EXPECT_GT(Shown, 3);
        // The window's tree is shared with the command that has just run, so the section is
        // selected again before reading.
        Main->MainOptions()->Tree()->SelectSection(u"Main"_qs);
        EXPECT_EQ(Main->MainOptions()->Tree()->ReadInteger(u"SetupOptions.LastPageIndex"_qs, 0), 3);
    }
    bool Opened = false;
    WhenShown<TformSetupOption>([&](TformSetupOption& Dialog) {
        Opened = Dialog.GetActivePageIndex() == 3;
        Dialog.btnCancel->click();
    });
    Main->CommandHandlers().Run(u"actionSetupOption"_qs);
    EXPECT_TRUE(Opened);
    Main->Terminate();
}

// A tab-menu file in the data folder gives the window's tab menu its items at start-up; the
// customizer command writes both files on OK.
TEST_F(DialogCommandsTest, TabMenuFileIsReadAtStartAndWrittenByTheCustomizer)
{
    TDataFolder D;
    PopupMenus::TMenuItemNode Root;
    Root.AddChild()->Caption = u"自分のメニュー"_qs;
    Root.Child(0)->AddChild()->ActionName = u"actionBrowserRefresh"_qs;
    // A command the window does not have. It has to show as a disabled item and keep its name when
    // the customizer writes the file again, so that saving loses no entry.
    Root.AddChild()->ActionName = u"actionNoSuchCommand"_qs;
    PopupMenus::SaveMenuFile(D.Data + u"MenuBrowserTab.xml"_qs, Root);
    auto Main = NewWindow();
    QMenu* Tabs = Main->findChild<QMenu*>(u"pmenuTabsBrowser"_qs);
    ASSERT_NE(Tabs, nullptr);
    ASSERT_EQ(Tabs->actions().size(), 2);
    ASSERT_NE(Tabs->actions()[0]->menu(), nullptr);
    EXPECT_EQ(Tabs->actions()[0]->text(), u"自分のメニュー");
    // The menu holds the window's own action and not a copy, so the pointers are equal and its
    // text and enabled state are shared.
    EXPECT_EQ(Tabs->actions()[0]->menu()->actions().value(0), Main->FindAction(u"actionBrowserRefresh"_qs));
    EXPECT_FALSE(Tabs->actions()[1]->isEnabled());

    WhenShown<PopupMenus::TformPopupCustomizer>([](PopupMenus::TformPopupCustomizer& Dialog) {
        // Entry 1 is the tab menu: the edit made here turns up in MenuBrowserTab.xml below.
        Dialog.comboPopupMenus->setCurrentIndex(1);
        Dialog.SelectNode(Dialog.Current()->Root.Child(0));
        // The separator goes in behind the selected node. The root then holds the submenu at 0,
        // the separator at 1 and the unknown command at 2.
        Dialog.actionAddSeparatorExecute();
        Dialog.btnOK->click();
    });
    Main->CommandHandlers().Run(u"actionSetupPopupMenu"_qs);
    EXPECT_TRUE(QFile::exists(D.Data + u"MenuExtContext.xml"_qs));
    PopupMenus::TMenuItemNode Read;
    ASSERT_TRUE(PopupMenus::LoadMenuFile(D.Data + u"MenuBrowserTab.xml"_qs, Read, {}));
    ASSERT_EQ(Read.Count(), 3);
    EXPECT_TRUE(Read.Child(1)->IsSeparator());
    EXPECT_EQ(Read.Child(2)->ActionName, u"actionNoSuchCommand");
    // The same QMenu object is filled again without a restart. A separator counts as an action,
    // hence 3.
    EXPECT_EQ(Tabs->actions().size(), 3);
    Main->Terminate();
}

// A menu file that is damaged (cut off inside an element, or nested deeper than any menu) is
// kept as ".bad": the window shows the designed menu and tells the user which file it set
// aside.
TEST_F(DialogCommandsTest, DamagedMenuFileIsKeptAsBadAndTheDesignedMenuShown)
{
    // The designed menu is recorded from a window for which the test puts no menu file in place.
    // The inner block ends that window and its folder before the damaged files are tried.
    QStringList Designed;
    {
        TDataFolder D;
        auto Main = NewWindow();
        for (QAction* A : Main->findChild<QMenu*>(u"pmenuExtendedContext"_qs)->actions())
            Designed << A->text();
        Main->Terminate();
    }
    // Two empty lists would be equal too, so the comparison below needs a menu that has items.
    ASSERT_GT(Designed.size(), 1);
    // FF FE is the byte order mark of little-endian UTF-16. The text is appended as raw 16-bit
    // units, two bytes each, which is why its size is doubled.
    QByteArray Deep = "\xFF\xFE";
    QString DeepText = u"<?xml version=\"1.0\"?>\r\n"_qs;
    // A reader that called itself once per level would need 200000 nested calls here. The file has
    // to be turned down as damaged instead.
    for (int I = 0; I < 200000; ++I)
        DeepText += u"<item>"_qs;
    Deep.append(reinterpret_cast<const char*>(DeepText.utf16()), DeepText.size() * 2);
    // Ends in the middle of a command name with three elements still open, as a write that broke
    // off would leave it.
    const QString Cut = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<item>\r\n  <item>\r\n"
                        u"    <caption>cut</caption>\r\n    <action>actionBrowserBa"_qs;
    QByteArray CutBytes = "\xFF\xFE";
    CutBytes.append(reinterpret_cast<const char*>(Cut.utf16()), Cut.size() * 2);
    const struct {
        const char* Name;
        QByteArray Bytes;
    } Cases[] = {{"cut inside an element", CutBytes}, {"nested 200000 deep", Deep}};
    for (const auto& C : Cases) {
        TDataFolder D;
        const QString File = D.Data + u"MenuExtContext.xml"_qs;
        ASSERT_TRUE(WriteFileBytes(File, C.Bytes));
        auto Main = NewWindow();
        QStringList Shown;
        for (QAction* A : Main->findChild<QMenu*>(u"pmenuExtendedContext"_qs)->actions())
            Shown << A->text();
        EXPECT_EQ(Shown, Designed) << C.Name;
        // The content must survive byte for byte under the new name, and the old name must be
        // free, so that the next start does not meet the same file again.
        EXPECT_EQ(ReadFileBytes(File + u".bad"_qs), C.Bytes) << C.Name;
        EXPECT_FALSE(QFile::exists(File)) << C.Name;
        Main->show();
        QMessageBox* Notice = nullptr;
        // The notice is a child of the window and may come up only after show() has returned, so
        // it is looked up again on every round of the wait.
        ASSERT_TRUE(WaitUntil([&] {
            Notice = Main->findChild<QMessageBox*>(u"FileNoticeBox"_qs);
            return Notice && Notice->isVisible();
        })) << C.Name;
        EXPECT_TRUE(Notice->text().contains(QDir::toNativeSeparators(File + u".bad"_qs))) << Notice->text().toStdString();
        EXPECT_TRUE(Notice->text().contains(u"拡張コンテキストメニュー"_qs));
        Notice->accept();
        Main->Terminate();
    }
}

// The about command shows the credits below the caption; the copyright label links to the home
// page and its menu copies what it says.
TEST_F(DialogCommandsTest, AboutBoxShowsTheCreditsAndItsLabelCopies)
{
    TDataFolder D;
    auto Main = NewWindow();
    QString Credits, Label, Hint, MenuItem, Copied;
    int Lines = 0;
    bool AllLinesShow = false;
    // The values are copied out while the dialog is open and compared after the command has
    // returned.
    WhenShown<TfrmAbout>([&](TfrmAbout& About) {
        Credits = About.editMessage->isVisible() ? About.editMessage->toPlainText() : QString();
        Lines = About.editMessage->document()->blockCount();
        // blockCount counts paragraphs, which match the shown lines as long as none of them wraps.
        // The visible area must hold that many line heights without scrolling.
        AllLinesShow = About.editMessage->viewport()->height() >= Lines * About.editMessage->fontMetrics().height();
        Label = About.labelURL->text();
        Hint = About.labelURL->toolTip();
        // value(0) gives null for an empty menu, so a missing entry shows up as a failed
        // comparison and not as a crash.
        QAction* Copy = About.pmenuURL->actions().value(0);
        MenuItem = Copy ? Copy->text() : QString();
        if (Copy)
            Copy->trigger();
        Copied = QApplication::clipboard()->text();
        About.btnOK->click();
    });
    Main->CommandHandlers().Run(u"actionAbout"_qs);
    EXPECT_TRUE(Credits.contains(u"Qt "_qs)) << Credits.toStdString();
    EXPECT_GT(Lines, 1);
    EXPECT_TRUE(AllLinesShow);
    EXPECT_EQ(Label, u"Copyright (C) Quendrel");
    EXPECT_TRUE(Hint.startsWith(u"https://"_qs)) << Hint.toStdString();
    EXPECT_EQ(MenuItem, u"コピー(&C)");
    EXPECT_EQ(Copied, Label);
    Main->Terminate();
}
