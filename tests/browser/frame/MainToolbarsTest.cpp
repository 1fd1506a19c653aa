// The main window's toolbar side: the command filter, Toolbar.ini and presets in the data
// folder, the visibility toggles of user toolbars, a damaged Toolbar.ini that is not written
// over, the question before a preset is replaced, and the customizer run between snapshot and
// restore.
#include "browser/window/Main.h"

#include "Common/IniTrees.h"
#include "RUV/RuvClasses.h"
#include "controls/TBXToolbarCustomizer.h"
#include "controls/uToolbarCustomizer.h"
#include "settings/SideFiles.h"
#include "support/CustomizerRun.h"
#include "support/DataFolder.h"
#include "support/StoreTesting.h"
#include "support/MainWindowFixture.h"
#include "support/Pictures.h"
#include "support/WaitUntil.h"
#include "themes/uNamingSaveDialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineProfile>

#include <algorithm>

namespace {

class TLaunchers : public ITBLaunchers {
public:
    int Folder = 0, Separator = 0;
    bool Describe(TTBLauncherRef Node, TNodeInfo& Info) const override
    {
        if (Node != &Folder && Node != &Separator)
            return false;
        Info = TNodeInfo();
        Info.Type = Node == &Folder ? ltFolder : ltSeparator;
        Info.Caption = Node == &Folder ? QStringLiteral("ツール") : QString();
        return true;
    }
    std::vector<TTBLauncherRef> Nodes() const override { return {&Folder, &Separator}; }
};

class MainToolbarsTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // No shipped arrangement: these tests see the toolbar they design.
        SetDefaultFilesDir(NoDefaults.path());
        Main = KeepStartQuiet(std::make_unique<TformMain>(Profile, QStringList(), nullptr, QStringLiteral("wlx-toolbars-test.appinst")));
        Main->Toolbars().SetToolbarDataPath(Data.path());
        // A menu of a few commands (in a block of ids no menu of the window uses), and the designed
        // standard toolbar.
        auto* Go = new QMenu(QStringLiteral("移動(&G)"), Main.get());
        SetItemTag(Go->menuAction(), TTBCommandKey{19000});
        for (auto [Id, Caption] : {std::pair{19030, "前に戻る(&B)"}, {19031, "次に進む(&O)"}, {19032, "ホーム(&H)"}}) {
            QAction* A = Go->addAction(QString::fromUtf8(Caption));
            SetItemTag(A, TTBCommandKey{Id});
        }
        Main->Toolbars().MainMenuBar()->addAction(Go->menuAction());
        auto Tree = TCustomTree::New<TTBItemTree>();
        Tree->BuildFromToolbar(Main->Toolbars().MainMenuBar());
        for (int32_t Id : {19030, 19031}) {
            int Index;
            ASSERT_TRUE(Tree->ItemList()->Find(TTBCommandKey{Id}, Index));
            Main->Toolbars().StandardToolbar()->addAction(CreateToolbarItem(Main.get(), Tree->ItemNodes(Index), 0));
        }
    }

    QByteArray Arrangement()
    {
        auto Tree = TCustomTree::New<TIniTree>();
        Main->SaveToolbarsTo(QString(), Tree.get());
        TMemoryStream M;
        Tree->SaveToStream(&M);
        return M.Bytes();
    }

    QStringList Captions(QToolBar* T)
    {
        QStringList R;
        for (QAction* A : T->actions())
            R << (A->isSeparator() ? QStringLiteral("-") : A->text());
        return R;
    }


    void TearDown() override { SetDefaultFilesDir(QString()); }

    QTemporaryDir Data;
    QTemporaryDir NoDefaults;
    std::unique_ptr<TformMain> Main;
};

} // namespace

TEST_F(MainToolbarsTest, AcceptToolbarCommandTakesCommandsAndLauncherNodes)
{
    TLaunchers L;
    auto Accept = [&](const TTBCommandKey& Key, bool Generated = false) {
        QAction A;
        SetItemTag(&A, Key);
        A.setProperty("GeneratedMenuItem", Generated);
        bool R = false;
        Main->Toolbars().AcceptToolbarCommand(nullptr, &A, R);
        return R;
    };
    EXPECT_FALSE(Accept(TTBCommandKey{9999}));
    EXPECT_TRUE(Accept(TTBCommandKey{10000}));
    EXPECT_FALSE(Accept(TTBCommandKey{19030}, true));
    EXPECT_FALSE(Accept(TTBCommandKey{0, &L.Folder}));  // no launcher menu yet
    Main->Toolbars().SetLaunchMenu(&L);
    EXPECT_TRUE(Accept(TTBCommandKey{0, &L.Folder}));
    EXPECT_FALSE(Accept(TTBCommandKey{0, &L.Separator}));
    int Stranger = 0;
    EXPECT_FALSE(Accept(TTBCommandKey{0, &Stranger}));
}

TEST_F(MainToolbarsTest, ToolbarIniAndPresetsLiveInTheDataFolder)
{
    // No Toolbar.ini: the designed toolbar stays.
    Main->LoadToolbars(QString(), nullptr);
    EXPECT_EQ(Captions(Main->Toolbars().StandardToolbar()), (QStringList{QStringLiteral("前に戻る(&B)"), QStringLiteral("次に進む(&O)")}));

    Main->SaveToolbarsTo(QString(), nullptr);
    ASSERT_TRUE(QFile::exists(Data.filePath(QStringLiteral("Toolbar.ini"))));

    // Save as a preset; names that are no file of the data folder are refused.
    QStringList Offered;
    QString Answer = QStringLiteral(" Mine ");
    Main->Toolbars().SetOnToolbarPresetNameQuery([&](const QStringList& Presets, QString& Name) {
        Offered = Presets;
        Name = Answer;
        return true;
    });
    Main->Toolbars().actionToolbarSaveAsExecute();
    EXPECT_TRUE(QFile::exists(Data.filePath(QStringLiteral("Mine.tbp"))));
    for (const char* Bad : {"../Outside", "a/b", ".."}) {
        Answer = QString::fromLatin1(Bad);
        Main->Toolbars().actionToolbarSaveAsExecute();
    }
    Answer = QStringLiteral("Other");
    Main->Toolbars().actionToolbarSaveAsExecute();
    EXPECT_EQ(Offered, (QStringList{QStringLiteral("Mine")}));
    EXPECT_EQ(QDir(Data.path()).entryList({QStringLiteral("*.tbp")}, QDir::Files),
              (QStringList{QStringLiteral("Mine.tbp"), QStringLiteral("Other.tbp")}));
    EXPECT_FALSE(QFile::exists(Data.filePath(QStringLiteral("../Outside.tbp"))));

    // A preset with a user toolbar; the menu lists the presets and loads the chosen one.
    QFile Preset(Data.filePath(QStringLiteral("B&W.tbp")));
    ASSERT_TRUE(Preset.open(QIODevice::WriteOnly));
    Preset.write("<toolbarBrowser.Items>\r\n19032: h\r\n<toolbarCustom1.Items>\r\n19030: b\r\n---\r\n"
                 "[toolbarCustom1]\r\nName=Zeta\r\n[toolbarCustom2]\r\nName=Alpha\r\n");
    Preset.close();
    QDir(Data.path()).mkdir(QStringLiteral("folder.tbp"));
    EXPECT_EQ(TMainToolbars::ListPresetNames(Data.filePath(QStringLiteral("*.tbp"))),
              (QStringList{QStringLiteral("B&W"), QStringLiteral("Mine"), QStringLiteral("Other")}));
    Main->Toolbars().mitemToolbarPresetListPopup();
    const QList<QAction*> Items = Main->Toolbars().PresetMenu()->actions();
    ASSERT_EQ(Items.size(), 3);
    EXPECT_EQ(Items[0]->text(), QStringLiteral("B&&W"));
    Items[0]->trigger();
    EXPECT_EQ(Captions(Main->Toolbars().StandardToolbar()), (QStringList{QStringLiteral("ホーム(&H)")}));
    const auto Toolbars = Main->GetCustomizableToolbars();
    ASSERT_EQ(Toolbars.size(), 3u);
    EXPECT_EQ(Captions(Toolbars[1]), (QStringList{QStringLiteral("前に戻る(&B)"), "-"}));

    // The toggles of the user toolbars, sorted by caption.
    QStringList Toggles;
    for (QAction* A : Main->Toolbars().UserToolbarToggles()->actions())
        Toggles << A->text();
    EXPECT_EQ(Toggles, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Zeta")}));
    EXPECT_TRUE(Main->Toolbars().UserToolbarToggles()->menuAction()->isVisible());

    // Mine.tbp holds the first arrangement again.
    Items[1]->trigger();
    EXPECT_EQ(Captions(Main->Toolbars().StandardToolbar()), (QStringList{QStringLiteral("前に戻る(&B)"), QStringLiteral("次に進む(&O)")}));
    EXPECT_EQ(Main->GetCustomizableToolbars().size(), 1u);
    EXPECT_FALSE(Main->Toolbars().UserToolbarToggles()->menuAction()->isVisible());
}

// A Toolbar.ini that could not be applied is kept: the close-time save skips it, while an
// explicit save still writes.
TEST_F(MainToolbarsTest, FailedLoadIsNotWrittenOverAtClose)
{
    QFile File(Data.filePath(QStringLiteral("Toolbar.ini")));
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write("<toolbarBrowser.Items>\r\n19032: h\r\n");
    File.close();
    auto* Stray = new QAction(QStringLiteral("stray"), Main.get());
    SetItemTag(Stray, TTBCommandKey{77777});
    Main->Toolbars().StandardToolbar()->addAction(Stray);
    EXPECT_THROW(Main->LoadToolbars(QString(), nullptr), ETBItemTree);
    EXPECT_EQ(Main->Toolbars().StandardToolbar()->actions().size(), 3);
    Main->SaveToolbarsTo(QString(), nullptr);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    EXPECT_EQ(File.readAll(), QByteArray("<toolbarBrowser.Items>\r\n19032: h\r\n"));
    File.close();
    Main->SaveToolbarsTo(QStringLiteral("Copy.ini"), nullptr);
    EXPECT_TRUE(QFile::exists(Data.filePath(QStringLiteral("Copy.ini"))));
}

TEST_F(MainToolbarsTest, CustomizerCancelRestoresTheSnapshotAndOKKeeps)
{
    const QByteArray Before = Arrangement();
    // Cancelled after changes: the arrangement comes back exactly.
    RunCustomizer(*Main, [](TformToolbarCustomizer* D) {
        D->comboCategories->setCurrentIndex(0);
        D->SelectCommandRow(2);  // Home
        D->actionAddExecute();
        D->reject();
    });
    EXPECT_EQ(Arrangement(), Before);

    // The toolbar the popup menu was opened on comes first; OK keeps the changes.
    Main->Toolbars().StandardToolbar()->customContextMenuRequested(QPoint(1, 1));
    Main->Toolbars().ToolbarMenu()->hide();
    QToolBar* Shown = nullptr;
    RunCustomizer(*Main, [&](TformToolbarCustomizer* D) {
        Shown = D->CurrentToolbar();
        D->InputQuery = [](const QString&, const QString&, QString& Value) {
            Value = QStringLiteral("Mine");
            return true;
        };
        D->actionToolbarAddExecute();
        D->accept();
    });
    EXPECT_EQ(Shown, Main->Toolbars().StandardToolbar());
    EXPECT_EQ(Main->GetCustomizableToolbars().size(), 2u);
    ASSERT_EQ(Main->Toolbars().UserToolbarToggles()->actions().size(), 1);
    EXPECT_EQ(Main->Toolbars().UserToolbarToggles()->actions().at(0)->text(), QStringLiteral("Mine"));
}

// Toolbar.ini and a preset go through the window unchanged: a new window reads what the last
// one wrote and writes it again byte for byte, a preset saved from it holds the same bytes, and
// loading the preset after a change brings them back.
TEST_F(MainToolbarsTest, ToolbarIniAndPresetRoundTripByteExactly)
{
    QFile Preset(Data.filePath(QStringLiteral("Start.tbp")));
    ASSERT_TRUE(Preset.open(QIODevice::WriteOnly));
    Preset.write("[All]\r\nShowLabel=True\r\n[dockLeft]\r\nAllowDrag=False\r\n"
                 "<toolbarBrowser.Items>\r\n19032: h\r\n---\r\n19030: b\r\n[toolbarBrowser]\r\nLayout=1\r\n"
                 "<toolbarCustom1.Items>\r\n19031: o\r\n[toolbarCustom1]\r\nName=よく使うもの\r\n"
                 "[toolbarCustom2]\r\n");
    Preset.close();
    Main->LoadToolbars(Preset.fileName(), nullptr);
    ASSERT_EQ(Main->GetCustomizableToolbars().size(), 3u);
    auto Read = [&](const QString& Name) {
        QFile F(Data.filePath(Name));
        EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << Name.toStdString();
        return F.readAll();
    };
    Main->SaveToolbarsTo(QString(), nullptr);
    const QByteArray Written = Read(QStringLiteral("Toolbar.ini"));
    ASSERT_FALSE(Written.isEmpty());
    Main->SaveToolbarsTo(QString(), nullptr);
    EXPECT_EQ(Read(QStringLiteral("Toolbar.ini")), Written);

    // The next run.
    Main.reset();
    SetUp();
    Main->LoadToolbars(QString(), nullptr);
    EXPECT_EQ(Captions(Main->Toolbars().StandardToolbar()), (QStringList{QStringLiteral("ホーム(&H)"), "-", QStringLiteral("前に戻る(&B)")}));
    EXPECT_TRUE(Main->Toolbars().ShowLabelAction()->isChecked());
    Main->SaveToolbarsTo(QString(), nullptr);
    EXPECT_EQ(Read(QStringLiteral("Toolbar.ini")), Written);

    Main->Toolbars().SetOnToolbarPresetNameQuery([](const QStringList&, QString& Name) {
        Name = QStringLiteral("Saved");
        return true;
    });
    Main->Toolbars().actionToolbarSaveAsExecute();
    EXPECT_EQ(Read(QStringLiteral("Saved.tbp")), Written);

    // Another arrangement, then the preset again.
    QFile Other(Data.filePath(QStringLiteral("Other.tbp")));
    ASSERT_TRUE(Other.open(QIODevice::WriteOnly));
    Other.write("[All]\r\nShowLabel=False\r\n<toolbarBrowser.Items>\r\n19031: o\r\n");
    Other.close();
    Main->LoadToolbars(QStringLiteral("Other.tbp"), nullptr);
    EXPECT_EQ(Main->GetCustomizableToolbars().size(), 1u);
    Main->LoadToolbars(QStringLiteral("Saved.tbp"), nullptr);
    Main->SaveToolbarsTo(QStringLiteral("Again.tbp"), nullptr);
    EXPECT_EQ(Read(QStringLiteral("Again.tbp")), Written);
}

// The label command shows and hides the three bar labels together, each taking the opposite of
// the link-bar label's state.
TEST_F(MainToolbarsTest, ShowLabelSwitchesTheThreeLabelsTogether)
{
    std::vector<QWidget*> Labels;
    for (const char* Name : {"labelAddress", "labelSearchText", "labelLinkBar"}) {
        auto* L = new QWidget(Main.get());
        L->setObjectName(QLatin1String(Name));
        Labels.push_back(L);
    }
    Labels[0]->hide();
    ASSERT_TRUE(Main->CommandHandlers().Run(QStringLiteral("actionToolbarShowLabel")));
    for (QWidget* L : Labels)
        EXPECT_TRUE(L->isHidden()) << L->objectName().toStdString();
    ASSERT_TRUE(Main->CommandHandlers().Run(QStringLiteral("actionToolbarShowLabel")));
    for (QWidget* L : Labels)
        EXPECT_FALSE(L->isHidden()) << L->objectName().toStdString();
}

namespace {

// A first start of the real window from the shipped defaults, without a Toolbar.ini of the user's.
class MainToolbarsFirstStartTest : public MainWindowFixture {
protected:
    // The command a toolbar item stands for: the submenu of a drop-down button, else the
    // main-menu command of the same id (a page item by the command it mirrors).
    static QString CommandOf(TformMain& Main, QAction* Item)
    {
        if (Item->isSeparator())
            return QStringLiteral("-");
        if (Item->menu())
            return Item->menu()->objectName();
        for (QAction* S : Main.findChildren<QAction*>()) {
            if (S == Item || GetItemTag(S) != GetItemTag(Item))
                continue;
            const QList<QObject*> In = S->associatedObjects();
            if (std::none_of(In.begin(), In.end(), [](QObject* O) { return qobject_cast<QMenu*>(O); }))
                continue;
            const QString Command = S->property("Command").toString();
            return Command.isEmpty() ? S->objectName() : Command;
        }
        return QStringLiteral("?") + Item->text();
    }
    static QStringList Commands(TformMain& Main)
    {
        QStringList R;
        for (QAction* A : Main.Toolbars().StandardToolbar()->actions())
            R << CommandOf(Main, A);
        return R;
    }
    static QAction* Preset(TformMain& Main, const QString& Name)
    {
        Main.Toolbars().mitemToolbarPresetListPopup();
        for (QAction* A : Main.Toolbars().PresetMenu()->actions())
            if (A->text() == Name)
                return A;
        return nullptr;
    }
    const QStringList Standard{QStringLiteral("mitemBrowserBack"),      QStringLiteral("mitemBrowserForward"),
                               QStringLiteral("actionBrowserRefresh"),  QStringLiteral("actionBrowserStop"),
                               QStringLiteral("actionBrowserHomePage"), QStringLiteral("-"),
                               QStringLiteral("actionBrowserCreateNew"), QStringLiteral("actionVisibilityToggleSideBar"),
                               QStringLiteral("actionBrowserPrint")};
};

}  // namespace

TEST_F(MainToolbarsFirstStartTest, ShowsTheStandardToolbarWithPictures)
{
    TDataFolder D;
    CopyShippedDefaults(D.Defaults);
    ASSERT_TRUE(QFile::exists(D.Defaults + QStringLiteral("Toolbar.ini")));
    ASSERT_FALSE(QFile::exists(D.Data + QStringLiteral("Toolbar.ini")));
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    QToolBar* Bar = Main->Toolbars().StandardToolbar();
    EXPECT_EQ(Commands(*Main), Standard);
    EXPECT_EQ(Bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    ASSERT_TRUE(WaitUntil([&] { return Bar->isVisible(); }));
    for (QAction* A : Bar->actions()) {
        if (A->isSeparator())
            continue;
        EXPECT_FALSE(A->icon().isNull()) << CommandOf(*Main, A).toStdString();
        auto* Button = qobject_cast<QToolButton*>(Bar->widgetForAction(A));
        ASSERT_TRUE(Button) << CommandOf(*Main, A).toStdString();
        EXPECT_TRUE(Button->isVisible()) << CommandOf(*Main, A).toStdString();
        // Back and Forward run their command and drop their list down.
        if (A->menu()) {
            EXPECT_EQ(Button->popupMode(), QToolButton::MenuButtonPopup) << CommandOf(*Main, A).toStdString();
        }
    }

    // The shipped presets: the same arrangement again after another one, and the one with labels.
    QFile Other(D.Data + QStringLiteral("Other.tbp"));
    ASSERT_TRUE(Other.open(QIODevice::WriteOnly));
    Other.write("<toolbarBrowser.Items>\r\n");
    Other.close();
    QAction* OtherPreset = Preset(*Main, QStringLiteral("Other"));
    ASSERT_TRUE(OtherPreset);
    OtherPreset->trigger();
    EXPECT_TRUE(Bar->actions().isEmpty());
    QAction* StandardPreset = Preset(*Main, QStringLiteral("標準"));
    ASSERT_TRUE(StandardPreset);
    StandardPreset->trigger();
    EXPECT_EQ(Commands(*Main), Standard);
    EXPECT_EQ(Bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QAction* Labels = Preset(*Main, QStringLiteral("ラベル付き"));
    ASSERT_TRUE(Labels);
    Labels->trigger();
    EXPECT_EQ(Commands(*Main), Standard);
    EXPECT_EQ(Bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    Main->Terminate();
}

// A user's Toolbar.ini, as the customizer wrote it before, shows the same buttons: among them the
// rows after a command each menu leaves out (the search bar's web search, the side bar's two
// toggles, the window menu's three tab-strip commands).
TEST_F(MainToolbarsFirstStartTest, StoredToolbarKeepsItsButtons)
{
    TDataFolder D;
    CopyShippedDefaults(D.Defaults);
    ASSERT_TRUE(WriteFileBytes(D.Data + "Toolbar.ini",
                               "<toolbarBrowser.Items>\r\n"
                               "11018: ページの日英翻訳(&E)\r\n"
                               "12013: サイドバーを右側に表示\r\n"
                               "12037: 更新(&W)\r\n"
                               "12035: 中止(&T)\r\n"
                               "12031: ホームページ(&H)\r\n"
                               "16012: グループ(&G)\r\n"
                               "16013: 新しいグループを作成する(&N)\r\n"
                               "[toolbarBrowser]\r\nLayout=0\r\nName=標準ツールバー\r\n"));
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    EXPECT_EQ(Commands(*Main), (QStringList{u"actionBrowserTranslationJtoE"_qs, u"actionVisualToggleAlignSideBar"_qs,
                                            u"actionBrowserRefresh"_qs, u"actionBrowserStop"_qs,
                                            u"actionBrowserHomePage"_qs, u"mitemGroups"_qs, u"actionGroupCreate"_qs}));
    Main->Terminate();
}

// A Toolbar.ini that cannot be read (a NUL inside a caption) is set aside: the window starts
// with the shipped standard toolbar and tells the user, and the file is not written at close.
TEST_F(MainToolbarsFirstStartTest, DamagedToolbarFileStartsWithTheShippedButtonsAndANotice)
{
    TDataFolder D;
    CopyShippedDefaults(D.Defaults);
    const QByteArray Damaged = QByteArray("<toolbarBrowser.Items>\r\n12037: 更新") + '\0' + "(&W)\r\n";
    ASSERT_TRUE(WriteFileBytes(D.Data + "Toolbar.ini", Damaged));
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    EXPECT_EQ(Commands(*Main), Standard);
    QMessageBox* Notice = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        Notice = Main->findChild<QMessageBox*>(QStringLiteral("FileNoticeBox"));
        return Notice && Notice->isVisible();
    }));
    EXPECT_TRUE(Notice->text().contains(QDir::toNativeSeparators(D.Data + "Toolbar.ini"))) << Notice->text().toStdString();
    EXPECT_FALSE(Notice->isModal());
    Notice->accept();
    Main->Terminate();
    EXPECT_EQ(ReadFileBytes(D.Data + "Toolbar.ini"), Damaged);
}

// Saving a preset over an existing name asks first: いいえ leaves the preset as it was, はい
// writes it.
TEST_F(MainToolbarsFirstStartTest, SavingOverAPresetAsksFirst)
{
    TDataFolder D;
    CopyShippedDefaults(D.Defaults);
    const QByteArray Mine("; my own note\r\n<toolbarBrowser.Items>\r\n12037: 更新(&W)\r\n");
    ASSERT_TRUE(WriteFileBytes(D.Data + "P1.tbp", Mine));
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());

    for (const QMessageBox::StandardButton Answer : {QMessageBox::No, QMessageBox::Yes}) {
        QStringList Asked, Offered;
        bool Closed = false;
        // The naming dialog and its question, each answered inside its own event loop.
        QTimer Answers;
        QObject::connect(&Answers, &QTimer::timeout, [&] {
            if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Asked << Box->text();
                Box->button(Answer)->click();
                return;
            }
            auto* Dialog = dynamic_cast<TformNamingSaveDialog*>(QApplication::activeModalWidget());
            if (!Dialog)
                return;
            if (!Asked.isEmpty()) {
                if (Answer == QMessageBox::No) {
                    EXPECT_EQ(Dialog->editPresetName->currentText(), QStringLiteral("P1"));
                    Dialog->btnCancel->click();
                }
                Closed = true;
                return;
            }
            if (Offered.isEmpty()) {
                for (int I = 0; I < Dialog->editPresetName->count(); ++I)
                    Offered << Dialog->editPresetName->itemText(I);
                EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("ツールバー設定の保存"));
                Dialog->editPresetName->setEditText(QStringLiteral("P1"));
                // Clicked later: the question it raises runs its own loop, which this timer must serve.
                QMetaObject::invokeMethod(Dialog->btnOK, &QPushButton::click, Qt::QueuedConnection);
            }
        });
        Answers.start(0);
        Main->Toolbars().SaveAsAction()->trigger();
        Answers.stop();
        EXPECT_EQ(Offered, QStringList{QStringLiteral("P1")});
        ASSERT_EQ(Asked, QStringList{QStringLiteral("P1は存在します。置き換えますか？")}) << Answer;
        if (Answer == QMessageBox::No) {
            EXPECT_TRUE(Closed);
            EXPECT_EQ(ReadFileBytes(D.Data + "P1.tbp"), Mine);
        } else {
            EXPECT_NE(ReadFileBytes(D.Data + "P1.tbp"), Mine);
            EXPECT_TRUE(Utf16Text(ReadFileBytes(D.Data + "P1.tbp")).contains(QStringLiteral("ShowLabel=")));
        }
    }
    Main->Terminate();
}
