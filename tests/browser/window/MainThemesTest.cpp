#include "Common/IniTrees.h"
#include "browser/window/MainOptionIndexes.h"
#include "controls/FlatTabs.h"
#include "support/StoreTesting.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "platform/AppException.h"
#include "browser/commands/ActionRegistry.h"
#include "browser/frame/HistoryView.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/SideBar.h"
#include "controls/altSplitter.h"
#include "support/WaitUntil.h"
#include "themes/STCabinet.h"
#include "themes/ThemeValueTree.h"
#include "themes/uBitmapSelector.h"
#include "themes/uThemeEditor.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

class MainThemesTest : public MainWindowFixture {};

// The data folder's theme.ini styles the window at its first activation, unless the start-up
// options say no.
TEST_F(MainThemesTest, TheCurrentThemeIsAppliedAtTheFirstActivation)
{
    for (const bool Enabled : {true, false}) {
        TDataFolder D;
        EXPECT_TRUE(WriteFileBytes(D.Data + QStringLiteral("theme/theme.ini"), "[BrowserTab]\r\nColors.BackgroundColor=$00112233\r\n"));
        auto Main = NewWindow();
        const TColor Before = Main->Pages().TabStrip()->Colors()->BackgroundColor();
        Main->MainOptions()->Startup->SetBoolean(OptionIndex::StartupThemeLoadEnabled, Enabled);
        Main->show();
        ASSERT_TRUE(Main->ActivateInitDone());
        EXPECT_EQ(Main->Pages().TabStrip()->Colors()->BackgroundColor(), Enabled ? TColor(0x112233) : Before) << Enabled;
        Main->Terminate();
    }
}

// The command opens one editor on theme.ini of the theme folder and shows the same one again;
// closed, the editor stores its settings in the options and goes.
TEST_F(MainThemesTest, ThemeEditorOpensOnceAndStoresItsSettingsWhenClosed)
{
    TDataFolder D;
    EXPECT_TRUE(WriteFileBytes(D.Defaults + QStringLiteral("Wendlarix.tmscm"),
              "<outline>\r\nBrowserTab\r\n\r\n[BrowserTab]\r\nColors.BackgroundColor=Color:clBtnFace\r\n"));
    EXPECT_TRUE(WriteFileBytes(D.Data + QStringLiteral("theme/theme.ini"), "[BrowserTab]\r\nColors.BackgroundColor=$00112233\r\n"));
    auto Main = NewWindow();
    Main->show();
    ASSERT_EQ(Main->ThemeEditor(), nullptr);

    Main->ThemeEditAction()->trigger();
    TformThemeEditor* Editor = Main->ThemeEditor();
    ASSERT_NE(Editor, nullptr);
    EXPECT_TRUE(Editor->isVisible());
    EXPECT_TRUE(Editor->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Editor->ThemeFileName, D.Data + QStringLiteral("theme/theme.ini"));
    Main->ThemeEditAction()->trigger();
    EXPECT_EQ(Main->ThemeEditor(), Editor);

    Editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Main->ThemeEditor(), nullptr);
    TIniTree* Tree = Main->MainOptions()->Tree();
    Tree->SelectSection(QStringLiteral("ThemeEditor"));
    EXPECT_FALSE(Tree->ReadString(QStringLiteral("Placement"), QString()).isEmpty());
    Main->Terminate();
}

// A theme.ini the editor cannot read: the command shows the error in the programs' error box,
// opens no editor and leaves no hidden window behind, however often it is tried; the file stays
// as it was, and once it is mended the editor opens.
TEST_F(MainThemesTest, DamagedThemeFileShowsTheErrorAndLeavesNoWindow)
{
    const TExceptionEvent Before = SetApplicationOnException(nullptr);
    InstallApplicationErrorBox();
    const auto Restore = qScopeGuard([&] { SetApplicationOnException(Before); });
    const struct {
        const char* Name;
        QByteArray Bytes;
    } Cases[] = {
        {"NUL byte", QByteArray("[BrowserTab]\r\nColors.Background") + '\0' + "Color=$00112233\r\n"},
        {"UTF-16LE without BOM", QByteArray(reinterpret_cast<const char*>(u"[Main]\r\n"), 16)},
    };
    for (const auto& C : Cases) {
        TDataFolder D;
        EXPECT_TRUE(WriteFileBytes(D.Defaults + QStringLiteral("Wendlarix.tmscm"),
                                   "<outline>\r\nBrowserTab\r\n\r\n[BrowserTab]\r\nColors.BackgroundColor=Color:clBtnFace\r\n"));
        const QString ThemeFile = D.Data + QStringLiteral("theme/theme.ini");
        EXPECT_TRUE(WriteFileBytes(ThemeFile, C.Bytes));
        auto Main = NewWindow();
        // The editor's own path is under test: the first activation does not load the theme.
        Main->MainOptions()->Startup->SetBoolean(OptionIndex::StartupThemeLoadEnabled, false);
        Main->show();
        const QList<QWidget*> Windows = QApplication::topLevelWidgets();
        const QSet<QWidget*> Before(Windows.begin(), Windows.end());

        QStringList Shown;
        // Answers each error box from inside its own event loop, as the user would.
        QTimer Answer;
        QObject::connect(&Answer, &QTimer::timeout, [&] {
            for (QWidget* W : QApplication::topLevelWidgets())
                if (auto* Box = qobject_cast<QMessageBox*>(W); Box && Box->isVisible()) {
                    Shown << Box->text();
                    Box->accept();
                }
        });
        Answer.start(0);
        for (int Try = 0; Try < 2; ++Try)
            Main->ThemeEditAction()->trigger();
        Answer.stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        ASSERT_EQ(Shown.size(), 2) << C.Name;
        EXPECT_TRUE(Shown[0].contains(QStringLiteral("ファイルが壊れています"))) << C.Name << Shown[0].toStdString();
        EXPECT_EQ(Main->ThemeEditor(), nullptr) << C.Name;
        const QList<QWidget*> After = QApplication::topLevelWidgets();
        // No window is left behind (windows of earlier tests may have gone meanwhile).
        EXPECT_EQ(QSet<QWidget*>(After.begin(), After.end()) - Before, QSet<QWidget*>()) << C.Name;
        EXPECT_EQ(ReadFileBytes(ThemeFile), C.Bytes) << C.Name;

        EXPECT_TRUE(WriteFileBytes(ThemeFile, "[BrowserTab]\r\nColors.BackgroundColor=$00112233\r\n"));
        Main->ThemeEditAction()->trigger();
        ASSERT_NE(Main->ThemeEditor(), nullptr) << C.Name;
        EXPECT_TRUE(Main->ThemeEditor()->isVisible()) << C.Name;
        Main->ThemeEditor()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main->Terminate();
    }
}

// Answers the dialogs the window opens from inside their own event loops, as the user would: a
// file dialog picks File, a message box is read and closed.
class TDialogAnswers {
public:
    explicit TDialogAnswers(const QString& File) : FFile(File)
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            for (QWidget* W : QApplication::topLevelWidgets()) {
                if (!W->isVisible())
                    continue;
                if (auto* Dialog = qobject_cast<QFileDialog*>(W)) {
                    Dialog->selectFile(FFile);
                    static_cast<QDialog*>(Dialog)->accept();
                } else if (auto* Box = qobject_cast<QMessageBox*>(W)) {
                    Shown << Box->text();
                    Box->accept();
                }
            }
        });
        FTimer.start(0);
    }
    QStringList Shown;

private:
    QString FFile;
    QTimer FTimer;
};

// A theme package loaded while the desktop's trash cannot take the old theme (here its place
// is a plain file): the old theme stays where it was and the user is told which folder could
// not go; nothing lands in the folder the program was started from.
TEST_F(MainThemesTest, ThemeLoadWithAnUnusableTrashKeepsTheOldTheme)
{
    TDataFolder D;
    QTemporaryDir Cwd;
    const QString OldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Cwd.path()));
    const auto Restore = qScopeGuard([&] { QDir::setCurrent(OldCwd); });
    const QByteArray Old("[BrowserTab]\r\nColors.BackgroundColor=$00112233\r\n");
    EXPECT_TRUE(WriteFileBytes(D.Data + QStringLiteral("theme/theme.ini"), Old));
    EXPECT_TRUE(WriteFileBytes(D.Data + QStringLiteral("new/theme.ini"), "[BrowserTab]\r\nColors.BackgroundColor=$00445566\r\n"));
    const QString Package = D.Data + QStringLiteral("theme.archive/new.cab");
    {
        TSTCabWriter W;
        W.Open(Package);
        W.AddFile(D.Data + QStringLiteral("new/theme.ini"), QStringLiteral("theme.ini"));
        W.Close(true);
    }
    const QString Trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
    EXPECT_TRUE(WriteFileBytes(Trash, "not a folder"));

    auto Main = NewWindow();
    Main->MainOptions()->Startup->SetBoolean(OptionIndex::StartupThemeLoadEnabled, false);
    Main->show();
    TDialogAnswers Answers(Package);
    Main->Actions().Action(u"actionThemeLoad")->trigger();

    ASSERT_EQ(Answers.Shown.size(), 1);
    EXPECT_TRUE(Answers.Shown[0].contains(QDir::toNativeSeparators(QDir::cleanPath(D.Data + QStringLiteral("theme")))))
        << Answers.Shown[0].toStdString();
    EXPECT_TRUE(Answers.Shown[0].contains(Trash)) << Answers.Shown[0].toStdString();
    EXPECT_EQ(ReadFileBytes(D.Data + QStringLiteral("theme/theme.ini")), Old);
    EXPECT_EQ(QDir(Cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(ReadFileBytes(Trash), "not a folder");
    EXPECT_NE(Main->Pages().TabStrip()->Colors()->BackgroundColor(), TColor(0x445566));
    Main->Terminate();
}

// The editor's bitmap picker lives inside the editor's bitmap page, no window of its own; a
// picture chosen in its list is stored in the value.
TEST_F(MainThemesTest, BitmapPickerIsPartOfTheEditorsPage)
{
    TDataFolder D;
    EXPECT_TRUE(WriteFileBytes(D.Defaults + QStringLiteral("Wendlarix.tmscm"),
                               "<outline>\r\nMain\r\n\r\n[Main]\r\nimages=Bitmap:\r\n"));
    QImage Strip(32, 16, QImage::Format_RGB32);
    Strip.fill(qRgb(200, 80, 120));
    QDir().mkpath(D.Data + QStringLiteral("theme"));
    ASSERT_TRUE(Strip.save(D.Data + QStringLiteral("theme/tb.bmp"), "BMP"));
    auto Main = NewWindow();
    Main->MainOptions()->Startup->SetBoolean(OptionIndex::StartupThemeLoadEnabled, false);
    Main->show();
    const auto ShownWindows = [] {
        QSet<QWidget*> Shown;
        for (QWidget* W : QApplication::topLevelWidgets())
            if (W->isVisible())
                Shown << W;
        return Shown;
    };
    const QSet<QWidget*> Before = ShownWindows();
    Main->ThemeEditAction()->trigger();
    TformThemeEditor* Editor = Main->ThemeEditor();
    ASSERT_NE(Editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor));

    TThemeValueNode* Images = Editor->ValueTree->FindValue(QStringLiteral("Main"), QStringLiteral("images"));
    ASSERT_NE(Images, nullptr);
    int GroupIndex = 0;
    ASSERT_TRUE(Editor->ValueTree->FindGroup(QStringLiteral("Main"), GroupIndex));
    Editor->vtGroups->setCurrentIndex(Editor->GroupIndex(Editor->ValueTree->Group(GroupIndex)));
    Editor->vtProperties->setCurrentIndex(Editor->PropertyIndex(Images, 1));
    TformBitmapSelector* Picker = Editor->BitmapSelector;
    EXPECT_EQ(Editor->pagesPropertyEditor->ActivePage(), Editor->pageBitmapSelector);
    EXPECT_FALSE(Picker->isWindow());
    EXPECT_EQ(Picker->parentWidget(), Editor->pageBitmapSelector);
    EXPECT_EQ(Picker->window(), Editor);
    EXPECT_TRUE(Picker->isVisible());
    EXPECT_TRUE(Editor->pageBitmapSelector->rect().contains(Picker->geometry()));
    EXPECT_EQ(ShownWindows() - Before, QSet<QWidget*>{Editor});

    ASSERT_EQ(Picker->vtImageFiles->topLevelItemCount(), 1);
    Picker->vtImageFiles->setCurrentItem(Picker->vtImageFiles->topLevelItem(0));
    EXPECT_FALSE(Picker->imgSelectionBitmap->pixmap().isNull());
    Picker->btnApply->click();
    EXPECT_EQ(Images->Value, QStringLiteral("tb.bmp"));
    EXPECT_TRUE(Images->Enabled);
    Editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Main->Terminate();
}

// A theme's side-bar sections reach the side bar: its two tab rows, the splitter beside it (also
// the one that takes over when the bar changes sides) and the trees of its pages.
TEST_F(MainThemesTest, SideBarSectionsStyleTheSideBar)
{
    TDataFolder D;
    EXPECT_TRUE(WriteFileBytes(D.Data + QStringLiteral("theme/theme.ini"),
                               "[SideBar]\r\nColors.ActiveTabColor=#C8A2E0\r\nColors.BackgroundColor=#5B3F8C\r\n"
                               "[Splitter]\r\nArrowColor=#FF00FF\r\n[History]\r\ncolor=#F3EEF8\r\n"));
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    ASSERT_TRUE(WaitUntil([&] { return Main->StartDone(); }));
    TSideBar& Bar = Main->Frame().SideBar();
    for (TCustomFlatTabControl* Row : {static_cast<TCustomFlatTabControl*>(Bar.SideTabs()),
                                       static_cast<TCustomFlatTabControl*>(Bar.Pages())}) {
        EXPECT_EQ(Row->Colors()->ActiveTabColor(), TColor(0xE0A2C8)) << Row->objectName().toStdString();
        EXPECT_EQ(Row->Colors()->BackgroundColor(), TColor(0x8C3F5B)) << Row->objectName().toStdString();
    }
    // The page row as the user sees it: the theme's background behind the tabs.
    const QImage Shot = Bar.Pages()->grab().toImage();
    const int Y = Bar.Pages()->GetTabRect(0).Bottom - 2;
    EXPECT_EQ(Shot.pixelColor(Shot.width() - 3, std::max(0, Y)).rgb() & 0xFFFFFF, 0x5B3F8Cu);
    EXPECT_EQ(Bar.Splitter()->ArrowColor(), TColor(0xFF00FF));
    EXPECT_EQ(Main->Frame().History().View()->palette().color(QPalette::Base), QColor(0xF3, 0xEE, 0xF8));

    Bar.SetRightSide(true);
    Main->Actions().Action(u"actionThemeReload")->trigger();
    EXPECT_EQ(Bar.Splitter()->ArrowColor(), TColor(0xFF00FF));
    Main->Terminate();
}

}  // namespace
