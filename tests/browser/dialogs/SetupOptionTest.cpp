#include "browser/dialogs/SetupOption.h"

#include "browser/commands/CommandTable.h"

#include "Common/IniTrees.h"
#include "browser/dialogs/SetupOptionLists.h"
#include "browser/dialogs/SetupOptionTable.h"
#include "browser/plugins/PluginHost.h"
#include "settings/SideFiles.h"
#include "settings/WendlarixOptions.h"
#include "support/WhenShown.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <map>

namespace {

// Runs Step on the options dialog once it is shown modally.
void WhenShown(const std::function<void(TformSetupOption&)>& Step)
{
    ::WhenShown<TformSetupOption>(Step);
}

// Options of a data folder of their own, read from and written to Wendlarix.ini there.
class TOptionsFolder {
public:
    TOptionsFolder()
    {
        SetDefaultFilesDir(FDir.path() + QStringLiteral("/none/"));
        File = FDir.path() + QStringLiteral("/Wendlarix.ini");
        Actions = std::make_unique<QObject>();
        // The window's commands with their own captions, which the mouse lists show.
        for (const QString& Name : MouseCommandNames()) {
            QString Caption = Name.mid(6) + QStringLiteral("(&X)");
            for (const TCommandDef& Def : CommandTable())
                if (Name == QString::fromUtf16(Def.Name))
                    Caption = QString::fromUtf16(Def.Caption);
            auto* A = new QAction(Caption, Actions.get());
            A->setObjectName(Name);
        }
        auto* Other = new QAction(QStringLiteral("別の(&O)"), Actions.get());
        Other->setObjectName(QStringLiteral("actionOther"));
    }
    ~TOptionsFolder() { SetDefaultFilesDir(QString()); }

    std::unique_ptr<TWendlarixOptions> Load() const
    {
        auto O = std::make_unique<TWendlarixOptions>();
        O->IsDefaultBrowser = [] { return false; };
        O->Browser->Mouse->FindAction = [this](const QString& Name) { return Actions->findChild<QAction*>(Name); };
        O->Browser->FormDatas->SetKeyProvider(std::make_shared<TFixedFormDataKey>(QByteArray(32, 'k')));
        O->LoadFromFile(File);
        return O;
    }
    // Every file of the folder with its bytes.
    std::map<QString, QByteArray> Snapshot() const
    {
        std::map<QString, QByteArray> Files;
        for (const QString& Name : QDir(FDir.path()).entryList(QDir::Files)) {
            QFile F(FDir.path() + u'/' + Name);
            F.open(QIODevice::ReadOnly);
            Files[Name] = F.readAll();
        }
        return Files;
    }
    QString Read(const QString& Name) const
    {
        QFile F(FDir.path() + u'/' + Name);
        F.open(QIODevice::ReadOnly);
        return QString::fromUtf8(F.readAll());
    }

    QString File;
    std::unique_ptr<QObject> Actions;

private:
    QTemporaryDir FDir;
};

QString ValueOf(TWendlarixOptions& O, const TOptionBinding& B)
{
    if (B.Kind == TBindKind::Lines) {
        QStringList L;
        const TWideStringList* List = OptionSideList(O, QString::fromUtf16(B.Section));
        for (int I = 0; I < List->Count(); ++I)
            L << List->Strings(I);
        return L.join(u'|');
    }
    O.Tree()->SelectSection(QString::fromUtf16(B.Section));
    TIniNode* N = O.Tree()->GetKey(QString::fromUtf16(B.Key));
    return N ? N->Value : QStringLiteral("<missing>");
}

// A value of the binding's kind different from what a fresh option set holds, and the value
// the file then holds.
struct TEdit {
    std::function<void(QWidget*)> Set;
    QString Stored;
};
TEdit EditFor(TWendlarixOptions& Fresh, const TOptionBinding& B)
{
    const QString Key = B.Key ? QString::fromUtf16(B.Key) : QString::fromLatin1(B.Control);
    switch (B.Kind) {
    case TBindKind::Check: {
        const bool Now = ValueOf(Fresh, B).compare(u"True", Qt::CaseInsensitive) == 0;
        return {[Now](QWidget* W) { static_cast<QCheckBox*>(W)->setChecked(!Now); },
                Now ? QStringLiteral("False") : QStringLiteral("True")};
    }
    case TBindKind::Integer: {
        const int N = B.Max != INT_MAX ? B.Max : 77;
        return {[N](QWidget* W) { static_cast<QLineEdit*>(W)->setText(QStringLiteral(" %1 ").arg(N)); },
                QString::number(N)};
    }
    case TBindKind::Text:
        return {[Key](QWidget* W) { static_cast<QLineEdit*>(W)->setText(u"v- "_qs + Key); }, u"v- "_qs + Key};
    case TBindKind::Path:
        return {[Key](QWidget* W) { static_cast<QLineEdit*>(W)->setText(u"  /opt/"_qs + Key + u"  "_qs); },
                u"/opt/"_qs + Key};
    case TBindKind::Choice:
        return {[](QWidget* W) {
                    auto* C = static_cast<QComboBox*>(W);
                    C->setCurrentIndex(C->count() - 1);
                },
                QString::number(B.Max)};
    case TBindKind::Lines:
        return {
            [](QWidget* W) { static_cast<QPlainTextEdit*>(W)->setPlainText(u"a.example\nb.example\n\nc.example"_qs); },
            u"a.example|b.example|c.example"_qs};
    }
    return {};
}

}  // namespace

TEST(SetupOptionTest, PagesStandInTreeOrderAndTheStripNamesThePath)
{
    TWendlarixOptions O;
    O.IsDefaultBrowser = [] { return false; };
    TformSetupOption D;
    D.IsDefaultBrowser = [] { return false; };
    int Index = 0;
    for (QTreeWidgetItemIterator It(D.vtPages); *It; ++It, ++Index) {
        EXPECT_EQ((*It)->text(0), QString::fromUtf16(OptionPages()[size_t(Index)].Caption));
        EXPECT_TRUE((*It)->isExpanded() || (*It)->childCount() == 0);
    }
    EXPECT_EQ(Index, int(OptionPages().size()));
    for (int I = 0; I < Index; ++I) {
        D.SetActivePageIndex(I);
        EXPECT_EQ(D.GetActivePageIndex(), I);
        EXPECT_EQ(D.panelWorkArea->currentWidget()->objectName(), QString::fromLatin1(OptionPages()[size_t(I)].Name));
    }
    D.SetActivePageIndex(15);
    EXPECT_EQ(D.CaptionPath(), u"ブラウザ > セキュリティ > 禁止 URL");
    D.SetActivePageIndex(99);
    EXPECT_EQ(D.GetActivePageIndex(), 0);
    EXPECT_EQ(D.CaptionPath(), u"全般");
}

// Every bound control exists once, of its kind, and names a key the option set declares (or a
// side list it holds).
TEST(SetupOptionTest, EveryBindingNamesAKeyOfTheOptionSet)
{
    TWendlarixOptions O;
    TformSetupOption D;
    std::set<std::string> Names;
    for (const TOptionBinding& B : OptionBindings()) {
        SCOPED_TRACE(B.Control);
        EXPECT_TRUE(Names.insert(B.Control).second);
        QWidget* W = D.Control(QString::fromLatin1(B.Control));
        ASSERT_NE(W, nullptr);
        // A control of a group stands in the group's box on its page.
        QWidget* Holder = OptionGroupOf(QString::fromLatin1(B.Control)) ? W->parentWidget()->parentWidget() : W->parentWidget();
        EXPECT_EQ(Holder, D.Page(B.Page));
        if (B.Kind == TBindKind::Lines) {
            EXPECT_NE(OptionSideList(O, QString::fromUtf16(B.Section)), nullptr);
            continue;
        }
        TIniNode* Section = nullptr;
        ASSERT_TRUE(O.Tree()->FindSection(QString::fromUtf16(B.Section), Section));
        TIniNode* Key = nullptr;
        EXPECT_TRUE(O.Tree()->FindIniChild(Section, QString::fromUtf16(B.Key), Key))
            << QString::fromUtf16(B.Key).toStdString();
        if (B.Kind == TBindKind::Choice) {
            EXPECT_EQ(static_cast<QComboBox*>(W)->count(), B.Max + 1);
        }
    }
}

// Each control, changed and confirmed with OK, reaches its key in Wendlarix.ini; the page shown
// last comes back.
TEST(SetupOptionTest, OkWritesEveryBoundControlToTheOptionsFile)
{
    TOptionsFolder F;
    auto Live = F.Load();
    TWendlarixOptions Fresh;
    std::vector<TEdit> Edits;
    for (const TOptionBinding& B : OptionBindings())
        Edits.push_back(EditFor(Fresh, B));
    WhenShown([&](TformSetupOption& D) {
        EXPECT_EQ(D.GetActivePageIndex(), 15);
        for (size_t I = 0; I < Edits.size(); ++I)
            Edits[I].Set(D.Control(QString::fromLatin1(OptionBindings()[I].Control)));
        D.SetActivePageIndex(11);
        D.btnOK->click();
    });
    int Page = 15;
    ASSERT_TRUE(ShowOptionsDialog(nullptr, *Live, Page));
    EXPECT_EQ(Page, 11);
    Live->SaveToFile(F.File);
    auto Read = F.Load();
    for (size_t I = 0; I < Edits.size(); ++I) {
        const TOptionBinding& B = OptionBindings()[I];
        EXPECT_EQ(ValueOf(*Read, B), Edits[I].Stored) << B.Control;
    }
    // The indexed accessors of the rest of the program read the same values.
    EXPECT_EQ(Read->Browser->GetString(OptionIndex::Browser::HomePage), u"/opt/HomePage");
    EXPECT_EQ(Read->Browser->Mouse->GetInteger(OptionIndex::BrowserMouse::GestureThreshold), 256);
}

// Edits on every page, list editors included, then Cancel: the live options are as they were,
// so writing them again gives every file byte for byte.
TEST(SetupOptionTest, CancelAfterEditsOnEveryPageLeavesEveryFileAlone)
{
    TOptionsFolder F;
    {
        auto O = F.Load();
        O->Browser->IgnoreURLs.Add(u"ads.example"_qs);
        O->Browser->IgnoreURLs.Add(u"track.example"_qs);
        O->Browser->IgnoreTitles.Add(u"spam"_qs);
        O->Browser->Security->SecurityGroups.AddRecord(u"A"_qs, u"a"_qs, 0x01);
        O->Browser->Security->SecurityGroups.AddRecord(u"B"_qs, u"b"_qs, 0x11);
        O->Browser->UserAgents.Add(u"Agent/1"_qs);
        O->Startup->StartupURLs.Add(u"https://start.example/"_qs);
        O->SaveToFile(F.File);
    }
    auto Live = F.Load();
    Live->SaveToFile(F.File);
    const auto Before = F.Snapshot();
    TWendlarixOptions Fresh;
    WhenShown([&](TformSetupOption& D) {
        for (const TOptionBinding& B : OptionBindings())
            EditFor(Fresh, B).Set(D.Control(QString::fromLatin1(B.Control)));
        TOptionListEditors& L = *D.ListEditors();
        L.vtIgnore[0]->setCurrentRow(0);
        L.IgnoreDelete(0);
        L.IgnoreAdd(1);
        L.IgnoreEdited(1, 1, u"new title"_qs);
        L.vtSecurityGroups->DropRow(0, 1, true);
        L.vtSecurityGroupsDblClick(0, 7);
        L.btnSecurityGroupAddClick();
        L.comboBrowserUserAgent->setEditText(u"Other/2"_qs);
        L.btnBrowserUserAgentAddClick();
        L.MouseLists[0]->setCurrentIndex(3);
        D.btnCancel->click();
    });
    int Page = 3;
    EXPECT_FALSE(ShowOptionsDialog(nullptr, *Live, Page));
    EXPECT_EQ(Page, 3);
    Live->SaveToFile(F.File);
    EXPECT_EQ(F.Snapshot(), Before);
}

namespace {

// The binding of a control by its name.
const TOptionBinding& BindingOf(const char* Control)
{
    return *std::find_if(OptionBindings().begin(), OptionBindings().end(),
                         [&](const TOptionBinding& B) { return std::string(B.Control) == Control; });
}

// Writes Value under the key of Control's binding.
void WriteBound(TWendlarixOptions& O, const char* Control, const QString& Value)
{
    const TOptionBinding& B = BindingOf(Control);
    O.Tree()->SelectSection(QString::fromUtf16(B.Section));
    O.Tree()->WriteValue(QString::fromUtf16(B.Key), Value);
}

// A data folder whose files hold values of their own on every page: lists, side files, a mouse
// command, an unusual tab width.
void FillOptionsFolder(const TOptionsFolder& F)
{
    auto O = F.Load();
    O->Browser->IgnoreURLs.Add(u"ads.example"_qs);
    O->Browser->IgnoreTitles.Add(u"spam"_qs);
    O->Browser->Security->SecurityGroups.AddRecord(u"A"_qs, u"a"_qs, 0x11);
    O->Browser->UserAgents.Add(u"Agent/1"_qs);
    O->Browser->UserAgents.Add(u"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Other/1.0"_qs);
    O->Browser->SetString(OptionIndex::Browser::UserAgent, u"Agent/1"_qs);
    O->Browser->Mouse->SetAction(maWheelClick, F.Actions->findChild<QAction*>(u"actionBrowserRefresh"_qs));
    O->Startup->StartupURLs.Add(u"https://start.example/"_qs);
    WriteBound(*O, "editTabWidth", u"123"_qs);
    WriteBound(*O, "editBrowserHomePage", u"https://home.example/"_qs);
    O->SaveToFile(F.File);
}

}  // namespace

// Whichever page the dialog opens on (and so builds first), it asks for one size and keeps it on
// every page: no page, filled from the options, makes the dialog wider or taller when built.
// (The size asked for, not the window's: the offscreen screen is too small for some dialogs.)
TEST(SetupOptionTest, TheDialogKeepsOneSizeOnEveryPage)
{
    TOptionsFolder F;
    FillOptionsFolder(F);
    QSize First;
    for (const int Open : {0, 9, 11, 12, 18}) {
        SCOPED_TRACE(Open);
        auto Live = F.Load();
        WhenShown([&](TformSetupOption& D) {
            const QSize Opened = D.sizeHint();
            if (First.isEmpty())
                First = Opened;
            EXPECT_EQ(Opened, First);
            for (QTreeWidgetItemIterator It(D.vtPages); *It; ++It) {
                D.vtPages->setCurrentItem(*It);
                EXPECT_EQ(D.sizeHint(), Opened) << (*It)->text(0).toStdString();
            }
            D.btnCancel->click();
        });
        int Page = Open;
        EXPECT_FALSE(ShowOptionsDialog(nullptr, *Live, Page));
    }
}

// The dialog opens with the controls of its own page only; OK then leaves what the other pages
// stand for as the files hold it, a value that the page would refuse included.
TEST(SetupOptionTest, OkKeepsWhatThePagesNeverShownStandFor)
{
    for (const int Open : {0, 12, 15}) {
        SCOPED_TRACE(Open);
        TOptionsFolder F;
        FillOptionsFolder(F);
        {
            auto O = F.Load();
            WriteBound(*O, "editTabWidth", u"wide"_qs);
            O->SaveToFile(F.File);
        }
        auto Live = F.Load();
        Live->SaveToFile(F.File);
        const auto Before = F.Snapshot();
        bool Refused = false;
        WhenShown([&](TformSetupOption& D) {
            for (int I = 0; I < int(OptionPages().size()); ++I) {
                const bool Built = !D.Page(I)->findChildren<QWidget*>().isEmpty();
                EXPECT_EQ(Built, I == Open) << OptionPages()[size_t(I)].Name;
            }
            D.ShowError = [&](const QString&) { Refused = true; };
            D.btnOK->click();
            if (D.isVisible())
                D.btnCancel->click();
        });
        int Page = Open;
        EXPECT_TRUE(ShowOptionsDialog(nullptr, *Live, Page));
        EXPECT_FALSE(Refused);
        EXPECT_EQ(Page, Open);
        Live->SaveToFile(F.File);
        EXPECT_EQ(F.Snapshot(), Before);
    }
}

// Pages built on their first visit through the tree show the options as the dialog was handed
// them, list editors included, and OK writes them back as they were.
TEST(SetupOptionTest, PagesBuiltOnTheirFirstVisitShowTheOptions)
{
    TOptionsFolder F;
    FillOptionsFolder(F);
    auto Live = F.Load();
    Live->SaveToFile(F.File);
    const auto Before = F.Snapshot();
    WhenShown([&](TformSetupOption& D) {
        for (QTreeWidgetItemIterator It(D.vtPages); *It; ++It)
            D.vtPages->setCurrentItem(*It);
        EXPECT_EQ(static_cast<QLineEdit*>(D.Control(u"editTabWidth"_qs))->text(), u"123");
        EXPECT_EQ(static_cast<QLineEdit*>(D.Control(u"editBrowserHomePage"_qs))->text(), u"https://home.example/");
        TOptionListEditors& L = *D.ListEditors();
        EXPECT_EQ(L.vtIgnore[0]->count(), 1);
        EXPECT_EQ(L.vtSecurityGroups->rowCount(), 1);
        EXPECT_EQ(L.comboBrowserUserAgent->currentText(), u"Agent/1");
        EXPECT_EQ(L.MouseLists[3]->currentData().toString(), u"actionBrowserRefresh");
        D.btnOK->click();
    });
    int Page = 0;
    EXPECT_TRUE(ShowOptionsDialog(nullptr, *Live, Page));
    Live->SaveToFile(F.File);
    EXPECT_EQ(F.Snapshot(), Before);
}

// The 終了 page keeps the engine's three stores in a box of their own, so its two "履歴を削除する"
// boxes read apart, and a box inside the group still stands for its option.
TEST(SetupOptionTest, TheEngineDataOfTheEndPageStandsInItsGroup)
{
    TOptionsFolder F;
    auto Live = F.Load();
    WhenShown([&](TformSetupOption& D) {
        for (QTreeWidgetItemIterator It(D.vtPages); *It; ++It)
            if ((*It)->text(0) == u"終了")
                D.vtPages->setCurrentItem(*It);
        for (const auto& [Name, InGroup] : std::map<QString, bool>{{u"checkFinallyDeleteIETemporary"_qs, true},
                                                                   {u"checkFinallyDeleteIEHistory"_qs, true},
                                                                   {u"checkFinallyDeleteIECookie"_qs, true},
                                                                   {u"checkFinallyDeleteHistory"_qs, false},
                                                                   {u"checkFinallyDeleteRecentry"_qs, false}}) {
            QWidget* C = D.Control(Name);
            ASSERT_TRUE(C) << Name.toStdString();
            auto* Box = qobject_cast<QGroupBox*>(C->parentWidget());
            EXPECT_EQ(Box != nullptr, InGroup) << Name.toStdString();
            if (Box) {
                EXPECT_EQ(Box->title(), u"ウェブエンジンのデータ"_qs);
            }
            EXPECT_TRUE(C->isVisible()) << Name.toStdString();
        }
        static_cast<QCheckBox*>(D.Control(u"checkFinallyDeleteIEHistory"_qs))->setChecked(true);
        D.btnOK->click();
    });
    int Page = 0;
    ASSERT_TRUE(ShowOptionsDialog(nullptr, *Live, Page));
    EXPECT_TRUE(Live->Finally->GetBoolean(OptionIndex::Finally::DeleteIEHistory));
}

// A typed value outside its range or no number keeps the dialog open on its page with a message.
TEST(SetupOptionTest, BadValuesKeepTheDialogOpenOnTheirPage)
{
    struct TCase {
        const char* Control;
        const char16_t* Text;
        int Page;
        const char16_t* Message;
    };
    const TCase Cases[] = {
        {"editMouseGestureThreshold", u"3", 12, u"4 から 256"},
        {"editMouseDoubleClickScrollThreshold", u"257", 12, u"4 から 256"},
        {"editMaxRecentryCount", u"-1", 0, u"「[最近閉じたページ] の最大履歴数」には 0 から 1000000"},
        {"editTabWidth", u"wide", 11, u"整数"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Control);
        TOptionsFolder F;
        auto Live = F.Load();
        QStringList Shown;
        WhenShown([&](TformSetupOption& D) {
            D.ShowError = [&](const QString& Text) { Shown << Text; };
            auto* Edit = static_cast<QLineEdit*>(D.Control(QString::fromLatin1(C.Control)));
            Edit->setText(QString::fromUtf16(C.Text));
            D.SetActivePageIndex(17);
            D.btnOK->click();
            EXPECT_TRUE(D.isVisible());
            EXPECT_EQ(D.GetActivePageIndex(), C.Page);
            ASSERT_EQ(Shown.size(), 1);
            EXPECT_TRUE(Shown[0].contains(QString::fromUtf16(C.Message))) << Shown[0].toStdString();
            Edit->setText(QStringLiteral("20"));
            D.btnOK->click();
        });
        int Page = 0;
        EXPECT_TRUE(ShowOptionsDialog(nullptr, *Live, Page));
        EXPECT_EQ(ValueOf(*Live, BindingOf(C.Control)), u"20");
    }
}

// The default-browser box registers or removes the program only when it differs from what the
// desktop says at the moment of OK.
TEST(SetupOptionTest, DefaultBrowserChangesOnlyOnARealChange)
{
    struct TCase {
        bool ShownDefault, Ticked, DefaultAtOk;
        int Registers, Removes;
    };
    const TCase Cases[] = {
        {false, false, false, 0, 0}, {false, true, false, 1, 0}, {true, true, true, 0, 0},
        {true, false, true, 0, 1},   {false, true, true, 0, 0},  {true, true, false, 1, 0},
    };
    for (const TCase& C : Cases) {
        TWendlarixOptions O;
        TformSetupOption D;
        bool Default = C.ShownDefault;
        int Registers = 0, Removes = 0, Asked = 0;
        D.IsDefaultBrowser = [&] {
            ++Asked;
            return Default;
        };
        D.SetDefaultBrowser = [&](bool Register) { ++(Register ? Registers : Removes); };
        QTimer::singleShot(0, &D, [&] {
            // The desktop is asked once the dialog is on screen.
            ASSERT_TRUE(QTest::qWaitFor([&] { return Asked > 0; }));
            EXPECT_EQ(D.checkBrowserSetDefaultBrowser->isChecked(), C.ShownDefault);
            D.checkBrowserSetDefaultBrowser->setChecked(C.Ticked);
            Default = C.DefaultAtOk;
            D.btnOK->click();
        });
        int Page = 0;
        EXPECT_TRUE(D.Execute(O, Page));
        EXPECT_EQ(Registers, C.Registers);
        EXPECT_EQ(Removes, C.Removes);
    }
}

TEST(SetupOptionTest, HomePageButtonsAndProgramChooser)
{
    TWendlarixOptions O;
    TformSetupOption D;
    D.IsDefaultBrowser = [] { return false; };
    QString Address;
    D.CurrentAddress = [&] { return Address; };
    QString AskedTitle, AskedStart;
    D.ChooseProgram = [&](const QString& Title, const QString& Start) {
        AskedTitle = Title;
        AskedStart = Start;
        return u"/usr/bin/other"_qs;
    };
    QTimer::singleShot(0, &D, [&] {
        auto* Home = static_cast<QLineEdit*>(D.Control(u"editBrowserHomePage"_qs));
        Home->setText(u"x"_qs);
        D.findChild<QPushButton*>(u"btnBrowserSetHomePageCurrent"_qs)->click();
        EXPECT_EQ(Home->text(), u"x");  // no page open: nothing
        Address = u"https://page.example/"_qs;
        D.findChild<QPushButton*>(u"btnBrowserSetHomePageCurrent"_qs)->click();
        EXPECT_EQ(Home->text(), u"https://page.example/");
        D.findChild<QPushButton*>(u"btnBrowserSetHomePageBlank"_qs)->click();
        EXPECT_EQ(Home->text(), u"about:blank");
        auto* External = static_cast<QLineEdit*>(D.Control(u"editBrowserExternalBrowser"_qs));
        External->setText(u"  /opt/b/browser  "_qs);
        D.findChild<QPushButton*>(u"editBrowserExternalBrowserButton"_qs)->click();
        EXPECT_EQ(AskedTitle, u"外部ブラウザを指定する");
        EXPECT_EQ(AskedStart, u"/opt/b/browser");
        EXPECT_EQ(External->text(), u"/usr/bin/other");
        D.btnCancel->click();
    });
    int Page = 9;
    EXPECT_FALSE(D.Execute(O, Page));
}

// The first page lists the plug-ins found with a tick each; OK writes the ticked ones into
// General.Plugins, and a listed plug-in that is not there keeps its place.
TEST(SetupOptionTest, ThePluginsFoundAreTickedOnTheFirstPage)
{
    TOptionsFolder F;
    {
        QFile Ini(F.File);
        ASSERT_TRUE(Ini.open(QIODevice::WriteOnly));
        Ini.write("<General.Plugins>\na.so\nmissing.so\n");
    }
    auto Live = F.Load();
    TformSetupOption Dialog;
    Dialog.FoundPlugins = [] { return QStringList{QStringLiteral("a.so"), QStringLiteral("b.so")}; };
    QStringList Shown;
    WhenShown([&](TformSetupOption& D) {
        QListWidget* List = D.listGeneralPlugins;
        EXPECT_EQ(List->parentWidget()->parentWidget(), D.Page(0));
        for (int I = 0; I < List->count(); ++I)
            Shown << List->item(I)->text() + (List->item(I)->checkState() == Qt::Checked ? u"+"_qs : u"-"_qs);
        List->item(0)->setCheckState(Qt::Unchecked);
        List->item(1)->setCheckState(Qt::Checked);
        D.btnOK->click();
    });
    int Page = 0;
    ASSERT_TRUE(Dialog.Execute(*Live, Page));
    EXPECT_EQ(Shown, (QStringList{u"a.so+"_qs, u"b.so-"_qs, u"missing.so+"_qs}));
    Live->SaveToFile(F.File);
    EXPECT_EQ(EnabledPluginNames(*F.Load()), (QStringList{u"b.so"_qs, u"missing.so"_qs}));
}
