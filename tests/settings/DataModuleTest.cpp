#include "settings/DataModule.h"

#include "settings/SelectDataPathForm.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

namespace {

// Presses Key in the modal dialog as soon as it shows.
void PressInModal(Qt::Key Key)
{
    auto* Timer = new QTimer(qApp);
    QObject::connect(Timer, &QTimer::timeout, Timer, [Timer, Key] {
        if (QWidget* W = QApplication::activeModalWidget()) {
            QTest::keyClick(W, Key);
            Timer->deleteLater();
        }
    });
    Timer->start(20);
}

}  // namespace

// The portable folder is the user's only when nobody else can put another folder in its place:
// a link (which its maker can point anywhere and re-point later) is refused, and so is a folder
// whose parent others may write to, sticky or not.
TEST(DataModuleTest, PortableFolderRefusesLinksAndParentsOthersMayWrite)
{
    QTemporaryDir Tmp;
    const QString Root = Tmp.path();
    auto Folder = [&](const QString& Rel, mode_t Mode) {
        const QString P = Root + u'/' + Rel;
        EXPECT_TRUE(QDir().mkpath(P));
        EXPECT_EQ(::chmod(QFile::encodeName(P).constData(), Mode), 0);
        return P;
    };
    Folder(u"private"_qs, 0755);
    const QString Victim = Folder(u"private/victim"_qs, 0700);
    Folder(u"open"_qs, 0777);
    Folder(u"sticky"_qs, 01777);
    Folder(u"group"_qs, 0775);
    Folder(u"links"_qs, 0755);
    ASSERT_TRUE(QFile::link(Victim, Root + u"/links/taro"_qs));
    const struct {
        QString Path;
        bool Private;
    } Cases[] = {
        {Victim, true},
        {Victim + u'/', true},
        {Folder(u"private/shared"_qs, 0770), false},
        {Root + u"/links/taro"_qs, false},
        {Root + u"/links/taro/"_qs, false},
        {Folder(u"open/taro"_qs, 0700), false},
        {Folder(u"sticky/taro"_qs, 0700), false},
        {Folder(u"group/taro"_qs, 0700), false},
        {Root + u"/private/missing"_qs, false},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(IsOwnedPrivateFolder(C.Path), C.Private) << C.Path.toStdString();

    // A link in the portable folder's place is not used without asking, nor accepted when chosen.
    int Shown = 0;
    QStringList Errors;
    auto Select = [&](const QString&, const QString& ExeUser, const QString& Error, QString& Path) {
        Errors << Error;
        Path = ExeUser;
        return ++Shown < 2;
    };
    EXPECT_EQ(ChooseDataPath(Root + u"/app/"_qs, Root + u"/links/"_qs, u"taro"_qs, Select), u"");
    EXPECT_EQ(Shown, 2);
    EXPECT_TRUE(Errors.value(1).contains(u"links/taro"_qs)) << Errors.join(u'|').toStdString();
    // One made fresh inside a folder others may write to is refused too.
    Shown = 0;
    Errors.clear();
    EXPECT_EQ(ChooseDataPath(Root + u"/app/"_qs, Root + u"/open/"_qs, u"jiro"_qs, Select), u"");
    EXPECT_TRUE(Errors.value(1).contains(u"open/jiro"_qs)) << Errors.join(u'|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(Root + u"/open/jiro"_qs));
}

TEST(DataModuleTest, UserNamesThatCannotBeFolders)
{
    for (const char* Bad : {"", "a/b", "..", "x..y"})
        EXPECT_FALSE(IsSafeUserName(QString::fromLatin1(Bad))) << Bad;
    EXPECT_TRUE(IsSafeUserName(u"taro"_qs));
    EXPECT_EQ(ExeUserPath(u"/p/user/"_qs, u"../etc"_qs), u"");
}

TEST(DataModuleTest, ChoiceOfFolder)
{
    QTemporaryDir Tmp;
    const QString A = Tmp.path() + u"/app/Quendrel/Wendlarix/"_qs;
    const QString Base = Tmp.path() + u"/prog/user/"_qs;
    const QString U = Base + u"taro/"_qs;
    int Shown = 0;
    QString Answer;
    QStringList Errors;
    auto Select = [&](const QString& AppData, const QString& ExeUser, const QString& Error, QString& Path) {
        ++Shown;
        Errors << Error;
        EXPECT_EQ(AppData, A);
        EXPECT_EQ(ExeUser, U);
        if (Answer.isEmpty())
            return false;
        Path = Answer;
        Answer = U;  // a second showing picks the portable folder
        return true;
    };

    // Neither exists and the user cancels: nothing is made.
    EXPECT_EQ(ChooseDataPath(A, Base, u"taro"_qs, Select), u"");
    EXPECT_EQ(Shown, 1);
    EXPECT_FALSE(QFileInfo::exists(Tmp.path() + u"/prog"_qs));
    EXPECT_FALSE(QFileInfo::exists(Tmp.path() + u"/app"_qs));

    // A folder that cannot be made is reported and the choice offered again.
    QFile Blocker(Tmp.path() + u"/file"_qs);
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    Answer = Tmp.path() + u"/file/sub/"_qs;
    Shown = 0;
    Errors.clear();
    EXPECT_EQ(ChooseDataPath(A, Base, u"taro"_qs, Select), U);
    EXPECT_EQ(Shown, 2);
    EXPECT_TRUE(Errors[0].isEmpty());
    EXPECT_TRUE(Errors[1].contains(u"/file/sub/"_qs));
    EXPECT_TRUE(QFileInfo(U).isDir());
    EXPECT_TRUE(IsOwnedPrivateFolder(U));

    // An existing private portable folder is used without asking.
    Shown = 0;
    ASSERT_EQ(::chmod(QFile::encodeName(U).constData(), 0700), 0);
    EXPECT_EQ(ChooseDataPath(A, Base, u"taro"_qs, Select), U);
    EXPECT_EQ(Shown, 0);
    // One that others may write to is not.
    ASSERT_EQ(::chmod(QFile::encodeName(U).constData(), 0777), 0);
    Answer.clear();
    EXPECT_EQ(ChooseDataPath(A, Base, u"taro"_qs, Select), u"");
    EXPECT_EQ(Shown, 1);
    ::chmod(QFile::encodeName(U).constData(), 0700);

    // The data folder comes first, also when the portable one exists.
    ASSERT_TRUE(QDir().mkpath(A));
    Shown = 0;
    EXPECT_EQ(ChooseDataPath(A, Base, u"taro"_qs, Select), A);
    EXPECT_EQ(Shown, 0);
}

TEST(DataModuleTest, DialogOffscreen)
{
    TformSelectDataPath Form;
    EXPECT_EQ(Form.windowTitle(), u"データフォルダの決定");
    // The per-user folder comes first and is preselected; the portable one is the second.
    EXPECT_TRUE(Form.checkDataPath->isChecked());
    EXPECT_FALSE(Form.checkExePath->isChecked());
    EXPECT_LT(Form.layout()->indexOf(Form.checkDataPath), Form.layout()->indexOf(Form.checkExePath));
    EXPECT_FALSE(Form.checkDataPath->text().contains(u"Documents and Settings"_qs));
    EXPECT_TRUE(Form.checkDataPath->text().contains(u".local/share"_qs));
    EXPECT_TRUE(Form.labelExePath->isReadOnly());
    QString Path = u"unchanged"_qs;
    PressInModal(Qt::Key_Escape);
    EXPECT_FALSE(SelectDataPath(&Form, u"/a/"_qs, u"/p/user/taro/"_qs, Path));
    EXPECT_EQ(Path, u"unchanged");
    EXPECT_EQ(Form.labelDataPath->text(), u"/a/");

    TformSelectDataPath Second;
    PressInModal(Qt::Key_Return);
    EXPECT_TRUE(SelectDataPath(&Second, u"/a/"_qs, u"/p/user/taro/"_qs, Path));
    EXPECT_EQ(Path, u"/a/");

    TformSelectDataPath Third;
    Third.checkExePath->setChecked(true);
    PressInModal(Qt::Key_Return);
    EXPECT_TRUE(SelectDataPath(&Third, u"/a/"_qs, u"/p/user/taro/"_qs, Path));
    EXPECT_EQ(Path, u"/p/user/taro/");
}

// Escape in the dialog of a first start ends the program with exit code 100 and creates nothing.
TEST(DataModuleDeathTest, EscapeEndsWithExitCode100)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from the start: it takes the parent's folder from the
    // environment instead of making one of its own.
    std::optional<QTemporaryDir> Own;
    QString Root = qEnvironmentVariable("WLX_DEATH_TEST_DIR");
    if (Root.isEmpty()) {
        Own.emplace();
        Root = Own->path();
        qputenv("WLX_DEATH_TEST_DIR", QFile::encodeName(Root));
    }
    auto Unset = qScopeGuard([] { qunsetenv("WLX_DEATH_TEST_DIR"); });
    const QByteArray OldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(Root + u"/share"_qs));
    const QString Prog = Root + u"/prog/"_qs;
    // The child ends through exit() with the application still alive; its leaks are not ours.
    const QByteArray OldAsan = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", OldAsan + ":detect_leaks=0");
    EXPECT_EXIT(
        {
            TDataModule1 M;
            PressInModal(Qt::Key_Escape);
            M.DataModuleCreate(Prog);
        },
        ::testing::ExitedWithCode(100), "");
    qputenv("ASAN_OPTIONS", OldAsan);
    EXPECT_TRUE(QDir(Root).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // An existing data folder: no dialog, and that folder is used.
    ASSERT_TRUE(QDir().mkpath(Root + u"/share/Quendrel/Wendlarix"_qs));
    TDataModule1 M;
    M.DataModuleCreate(Prog);
    EXPECT_EQ(M.DataPath, Root + u"/share/Quendrel/Wendlarix/"_qs);
    EXPECT_EQ(TDataModule1::Instance(), &M);
    if (OldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", OldData);
}
