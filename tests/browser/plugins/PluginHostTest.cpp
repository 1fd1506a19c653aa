// The plug-in host: which files load, what the sample plug-in sees of the host, and a window
// that starts with its plug-ins.
#include "browser/plugins/PluginHost.h"
#include "browser/automation/AutomationServer.h"
#include "browser/pages/BrowserStates.h"
#include "browser/window/MainOptionIndexes.h"
#include "settings/WendlarixOptions.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/PrivateBus.h"
#include "support/StoreTesting.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <set>
#include <thread>

namespace {

// WLX_BROWSER_PLUGINS is a string literal set by the build, and the compiler joins it with the
// file name that follows.
const QString SamplePlugin = QStringLiteral(WLX_BROWSER_PLUGINS "/sample.so");
const QString NoEntryPlugin = QStringLiteral(WLX_BROWSER_PLUGINS "/no-entry.so");
const QString ThrowsPlugin = QStringLiteral(WLX_BROWSER_PLUGINS "/throws.so");
const QString CrashesPlugin = QStringLiteral(WLX_BROWSER_PLUGINS "/crashes.so");
const QString OpensPagesPlugin = QStringLiteral(WLX_BROWSER_PLUGINS "/opens-pages.so");
const QString ThreadCallsPlugin = QStringLiteral(WLX_BROWSER_PLUGINS "/thread-calls.so");
const QString SlowPlugin = QStringLiteral(WLX_BROWSER_PLUGINS "/slow.so");
// The file a plug-in writes into the data folder once it has run. Its presence shows that plug-in
// code was executed, which a count of loaded modules alone would not.
const QString Marker = QStringLiteral("plugin-marker.txt");

// Stands in for the window behind the plug-in host and records what it is asked to do. OpenURLs
// and NewBrowser add to the same list, so a test sees the addresses of both in the order of the
// calls.
class TFakeServices : public TPluginHostServices {
public:
    void OpenURLs(const QStringList& URLs) override { Opened += URLs; }
    int32_t NewBrowser(const QString& URL) override
    {
        Opened.append(URL);
        // A fixed ID that a test can look for in the host function's out-parameter.
        return 42;
    }
    QString DataFolder() const override { return Folder; }
    // Its own address serves as the form, so that a test can compare HostForm with the services
    // object.
    void* Form() override { return this; }
    void ShowBalloonHint(const QString& Title, const QString& Text, int IconKind, int Seconds) override
    {
        // The four values become one line, such as T|日本|2|5, so that one comparison checks them
        // all.
        Balloons.append(QStringLiteral("%1|%2|%3|%4").arg(Title, Text).arg(IconKind).arg(Seconds));
    }
    QString Folder;
    QStringList Opened, Balloons;
};

// Gives each test a data folder of its own with an empty plugin folder in it. The module lists are
// locals of the test bodies, so they are gone before the Services object they were built on.
class PluginHostTest : public ::testing::Test {
protected:
    PluginHostTest()
    {
        // The closing slash belongs to the folder's name as plug-ins receive it, and it counts in
        // the length GetDataFolder returns.
        Services.Folder = Dir.path() + u'/';
        QDir().mkpath(PluginFolder());
    }
    QString PluginFolder() const { return Dir.filePath(QStringLiteral("plugin")); }
    // A copy of Source as Name in the plugin folder, with the permissions Perms.
    QString Install(const QString& Source, const QString& Name, QFile::Permissions Perms = QFile::Permissions(0x7755))
    {
        const QString To = PluginFolder() + u'/' + Name;
        // QFile::copy does not overwrite, so an older file of that name has to go first.
        QFile::remove(To);
        EXPECT_TRUE(QFile::copy(Source, To));
        // The hex digits of QFile::Permissions stand for owner, current user, group and others.
        // 0x7755 lets the owner alone write, 0x7775 adds the group and 0x7757 adds everyone else.
        QFile::setPermissions(To, Perms);
        return To;
    }
    QString MarkerText() const
    {
        // A marker that is not there reads as an empty string, so tests that need its absence ask
        // QFile::exists.
        QFile F(Dir.filePath(Marker));
        return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
    }
    QTemporaryDir Dir;
    TFakeServices Services;
};

// Runs the sample plug-in against the fake services and compares its whole report, so a changed
// code, text or order of lines shows up here.
TEST_F(PluginHostTest, AnEnabledPluginGetsTheHostAndTheFourMissingFunctionsAnswerTheirTexts)
{
    Install(SamplePlugin, QStringLiteral("sample.so"));
    {
        // The list has a block of its own, so the plug-in is already unloaded when its marker is
        // read.
        TPluginInterfaceModuleList List(Services);
        List.LoadPluginPackages(PluginFolder(), {QStringLiteral("sample.so")});
        ASSERT_EQ(List.Count(), 1);
    }
    const QString Text = MarkerText();
    // A call is reported as its name, its result code and the error text after it. 2 is the code
    // for a function that is not implemented. HostIgnoreText succeeds with 0 and leaves an empty
    // text, although a failed call came just before it.
    EXPECT_EQ(Text, QStringLiteral("folder=%1\n"
                                   "AddLogPage=2:AddLogPage: no implement yet\n"
                                   "RequestDock=2:RequestDock: no implement yet\n"
                                   "RegisterActionUnion=2:RegisterActionUnion: 未実装\n"
                                   "UnregisterActionUnion=2:UnregisterActionUnion: 未実装\n"
                                   "HostIgnoreText=0:\n"
                                   "zero=0\n"
                                   "forms=same\n")
                        .arg(Services.Folder));
}

// Puts one file for each reason of refusal beside two good ones. Most of them are copies of the
// same working library, so what differs is the name, the permissions, the link or the enabled
// list.
TEST_F(PluginHostTest, OnlyEnabledPrivateLoadableFilesLoadInTheOrderOfTheirNames)
{
    Install(SamplePlugin, QStringLiteral("b-sample.so"));
    Install(SamplePlugin, QStringLiteral("a-sample.so"));
    // A working library that the group may write is refused, and so is the next one, which
    // everyone may write.
    Install(SamplePlugin, QStringLiteral("shared.so"), QFile::Permissions(0x7775));
    Install(SamplePlugin, QStringLiteral("world.so"), QFile::Permissions(0x7757));
    Install(NoEntryPlugin, QStringLiteral("no-entry.so"));
    // Installed but left out of the enabled list below. missing.so is the opposite case, enabled
    // without a file.
    Install(SamplePlugin, QStringLiteral("disabled.so"));
    {
        QFile Corrupt(PluginFolder() + QStringLiteral("/0-corrupt.so"));
        ASSERT_TRUE(Corrupt.open(QIODevice::WriteOnly));
        // The literal is split because E is a hex digit: written in one piece, the escape would
        // swallow it.
        Corrupt.write("\x7f" "ELF but nothing of it");
    }
    // Nobody but the owner may write this file, so it is its content that keeps it from loading
    // and not its permissions.
    QFile::setPermissions(PluginFolder() + QStringLiteral("/0-corrupt.so"), QFile::Permissions(0x7644));
    // The link leads to a file that loads under its own name, so being a link is the one thing
    // against it.
    ASSERT_TRUE(QFile::link(PluginFolder() + QStringLiteral("/a-sample.so"), PluginFolder() + QStringLiteral("/link.so")));

    TPluginInterfaceModuleList List(Services);
    // The enabled list names b before a, while the checks below expect a first: the load order
    // follows the file names and not the options.
    List.LoadPluginPackages(PluginFolder(), {QStringLiteral("b-sample.so"), QStringLiteral("a-sample.so"),
                                             QStringLiteral("shared.so"), QStringLiteral("world.so"),
                                             QStringLiteral("no-entry.so"), QStringLiteral("0-corrupt.so"),
                                             QStringLiteral("link.so"), QStringLiteral("missing.so")});
    ASSERT_EQ(List.Count(), 2) << "the corrupt file, the shared ones, the link and the library without entry are skipped";
    EXPECT_EQ(List.Name(0), PluginFolder() + QStringLiteral("/a-sample.so"));
    EXPECT_EQ(List.Name(1), PluginFolder() + QStringLiteral("/b-sample.so"));
    // Each sample that runs adds a report of its own to the marker, so two of these lines mean
    // that two plug-ins ran.
    EXPECT_EQ(MarkerText().count(QStringLiteral("zero=0")), 2);
}

// Covers the two conditions that stop all loading, an empty enabled list and a plugin folder that
// others may write, and checks each time that no plug-in code ran.
TEST_F(PluginHostTest, NothingLoadsWhenNothingIsEnabledOrTheFolderIsShared)
{
    Install(SamplePlugin, QStringLiteral("sample.so"));
    {
        TPluginInterfaceModuleList List(Services);
        List.LoadPluginPackages(PluginFolder(), {});
        EXPECT_EQ(List.Count(), 0);
    }
    EXPECT_FALSE(QFile::exists(Dir.filePath(Marker)));
    // The file keeps its own good permissions. The folder alone is opened to the group, whose
    // members could then replace the file in it.
    QFile::setPermissions(PluginFolder(), QFile::Permissions(0x7775));
    {
        TPluginInterfaceModuleList List(Services);
        List.LoadPluginPackages(PluginFolder(), {QStringLiteral("sample.so")});
        EXPECT_EQ(List.Count(), 0);
    }
    EXPECT_FALSE(QFile::exists(Dir.filePath(Marker)));
    // The refusal is asked for by file, yet it takes the file's folder into account.
    EXPECT_FALSE(PluginFileRefusal(PluginFolder() + QStringLiteral("/sample.so")).isEmpty());
}

// The plugin folder may be a link to a folder elsewhere: the folder it leads to is checked, and
// a refusal names the true reason.
TEST_F(PluginHostTest, APluginFolderThatIsALinkIsTheFolderItLeadsTo)
{
    // Reason is a part of the expected message and stays unused where Loads is true.
    struct Case { const char* Name; QFile::Permissions Perms; bool Dangling; bool Loads; const char* Reason; };
    const Case Cases[] = {
        {"the user's own 0700 folder", QFile::Permissions(0x7700), false, true, ""},
        {"a group-writable folder", QFile::Permissions(0x7770), false, false, "its folder may be written by others"},
        {"a link to nothing", QFile::Permissions(0x7700), true, false, "its folder cannot be read ("},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        QTemporaryDir Elsewhere;
        const QString Real = Elsewhere.filePath(QStringLiteral("plugins"));
        ASSERT_TRUE(QDir().mkpath(Real));
        ASSERT_TRUE(QFile::copy(SamplePlugin, Real + QStringLiteral("/sample.so")));
        QFile::setPermissions(Real + QStringLiteral("/sample.so"), QFile::Permissions(0x7755));
        QFile::setPermissions(Real, C.Perms);
        // The fixture made a real folder here, which has to go before the link can take its name.
        ASSERT_TRUE(QDir(PluginFolder()).removeRecursively());
        ASSERT_TRUE(QFile::link(Real, PluginFolder()));
        // The target is removed after the link is made, which leaves a link that leads nowhere.
        if (C.Dangling) {
            ASSERT_TRUE(QDir(Real).removeRecursively());
        }
        TPluginInterfaceModuleList List(Services);
        // Loads one file directly, without an enabled list, so the outcome depends on the file and
        // its folder.
        List.LoadPlugin(PluginFolder() + QStringLiteral("/sample.so"));
        EXPECT_EQ(List.Count(), C.Loads ? 1 : 0);
        if (!C.Loads) {
            ASSERT_EQ(List.Problems().size(), 1);
            // Looks for a part of the message, because the reason for the link to nothing goes on
            // after its opening bracket.
            EXPECT_TRUE(List.Problems().first().contains(QLatin1String(C.Reason))) << List.Problems().first().toStdString();
        }
        // This removes the link and not the folder behind it. With a real folder in its place, the
        // next case starts as the first one did.
        QFile::remove(PluginFolder());
        QDir().mkpath(PluginFolder());
    }
}

// Calls the host's function table the way a plug-in would, with its Context as the first argument,
// and checks both the returned codes and what reached the fake services.
TEST_F(PluginHostTest, TheLiveHostFunctions)
{
    TPluginInterfaceModuleList List(Services);
    const TWendlarixPluginHost& H = List.Host();
    EXPECT_EQ(H.Size, sizeof(TWendlarixPluginHost));
    // The list is split at line ends of both kinds and empty lines are dropped, so this text gives
    // two addresses.
    EXPECT_EQ(H.OpenURLs(H.Context, u"http://a/\r\nhttp://b/\n\n"), WLX_PLUGIN_OK);
    int32_t ID = 0;
    EXPECT_EQ(H.NewBrowser(H.Context, u"http://c/", &ID), WLX_PLUGIN_OK);
    EXPECT_EQ(ID, 42);
    EXPECT_EQ(Services.Opened, (QStringList{QStringLiteral("http://a/"), QStringLiteral("http://b/"), QStringLiteral("http://c/")}));
    // A null list is an argument error and is not treated as an empty list.
    EXPECT_EQ(H.OpenURLs(H.Context, nullptr), WLX_PLUGIN_E_ARGUMENT);
    // Of the timeout 0x1205 the low byte 0x05 is passed on, which gives the 5 at the end of the
    // recorded line. The 0x12 above it is dropped.
    EXPECT_EQ(H.ShowBalloonHint(H.Context, u"T", u"日本", 2, 0x1205), WLX_PLUGIN_OK);
    EXPECT_EQ(Services.Balloons, QStringList{QStringLiteral("T|日本|2|5")}) << "the low byte of the timeout";
    char16_t Small[2];
    // The count includes the closing zero, hence the + 1. A caller can use it to make a buffer of
    // the right size and ask again.
    EXPECT_EQ(H.GetDataFolder(H.Context, Small, 2), size_t(Services.Folder.size() + 1)) << "too small: only the count";
    EXPECT_EQ(H.HostForm(H.Context), &Services);
}

// Every failed call leaves its own text, whatever failed before it; a call that works leaves none.
TEST_F(PluginHostTest, LastErrorIsTheTextOfTheLastCall)
{
    TPluginInterfaceModuleList List(Services);
    const TWendlarixPluginHost& H = List.Host();
    const auto Last = [&] { return QString::fromUtf16(H.LastError(H.Context)); };
    ASSERT_EQ(H.AddLogPage(H.Context, u"x"), WLX_PLUGIN_E_NOTIMPL);
    EXPECT_EQ(Last(), QStringLiteral("AddLogPage: no implement yet"));
    // A failure of another kind follows at once, and its text has to replace the one AddLogPage
    // left.
    EXPECT_EQ(H.OpenURLs(H.Context, nullptr), WLX_PLUGIN_E_ARGUMENT);
    EXPECT_EQ(Last(), QStringLiteral("OpenURLs: no list"));
    // This failure's text is not read. It stands between the others so that NewBrowser has an
    // older text to replace.
    EXPECT_EQ(H.RequestDock(H.Context, nullptr, 0), WLX_PLUGIN_E_NOTIMPL);
    EXPECT_EQ(H.NewBrowser(H.Context, nullptr, nullptr), WLX_PLUGIN_E_ARGUMENT);
    EXPECT_EQ(Last(), QStringLiteral("NewBrowser: no address"));
    // A successful call clears the text, so an old error is not taken for a new one.
    EXPECT_EQ(H.HostIgnoreText(H.Context, u"x"), WLX_PLUGIN_OK);
    EXPECT_EQ(Last(), QString());
}

// A plug-in that lets an exception out of its entry point is let go; the ones after it load,
// it is named for the user, and no loading mark stays behind.
TEST_F(PluginHostTest, APluginThatRaisesIsSkippedAndNamed)
{
    // Loading follows the file names, so the prefixes put the plug-in that throws between two good
    // ones and show that neither neighbour suffers.
    Install(SamplePlugin, QStringLiteral("a-sample.so"));
    Install(ThrowsPlugin, QStringLiteral("b-throws.so"));
    Install(SamplePlugin, QStringLiteral("c-sample.so"));
    const QString Mark = Dir.filePath(QStringLiteral("mark"));
    TPluginInterfaceModuleList List(Services);
    // The mark is a file that names the plug-in being loaded. It has to be set before the loading
    // starts, and it is gone again after a load that ends without a crash, even one that raised.
    List.SetLoadingMark(Mark);
    List.LoadPluginPackages(PluginFolder(), {QStringLiteral("a-sample.so"), QStringLiteral("b-throws.so"),
                                             QStringLiteral("c-sample.so")});
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List.Name(1), PluginFolder() + QStringLiteral("/c-sample.so"));
    EXPECT_EQ(MarkerText().count(QStringLiteral("zero=0")), 2);
    ASSERT_EQ(List.Problems().size(), 1);
    // The problem text starts with the bare file name, without the folder, and carries the message
    // of the exception.
    EXPECT_TRUE(List.Problems().first().startsWith(QStringLiteral("b-throws.so: ")));
    EXPECT_TRUE(List.Problems().first().contains(QStringLiteral("broken on purpose"))) << List.Problems().first().toStdString();
    EXPECT_FALSE(QFile::exists(Mark));
}

// The window's creation step loads what its options enable; a corrupt file does not keep the
// window from starting.
class PluginWindowTest : public MainWindowFixture {
protected:
    // The program itself on the data folder of the test (XDG_DATA_HOME), with Home for the rest.
    static void StartProgram(QProcess& Program, const QTemporaryDir& Home)
    {
        QDir(Home.path()).mkpath(QStringLiteral("runtime"));
        // XDG_RUNTIME_DIR has to belong to the user alone, with access for nobody else.
        QFile::setPermissions(Home.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("HOME"), Home.path());
        Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Home.filePath(QStringLiteral("runtime")));
        // The data folder is passed on from the test's own environment, so the program and the
        // windows of this process work on the same options, mark and marker files. The folders set
        // around it keep the rest apart under Home.
        Env.insert(QStringLiteral("XDG_DATA_HOME"), qEnvironmentVariable("XDG_DATA_HOME"));
        Env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home.filePath(QStringLiteral("config")));
        Env.insert(QStringLiteral("XDG_CACHE_HOME"), Home.filePath(QStringLiteral("cache")));
        Program.setProcessEnvironment(Env);
        // The program's output goes straight to that of the test and cannot be read from Program.
        Program.setProcessChannelMode(QProcess::ForwardedChannels);
        // start returns before the program runs, so callers wait for it with waitForStarted.
        Program.start(QStringLiteral(WLX_WENDLARIX_EXE), QStringList());
    }
    // Source as Name in the plugin folder of Data, and Options as the options file.
    static void InstallInData(const TDataFolder& Data, const QString& Source, const QString& Name, const QByteArray& Options)
    {
        const QString Folder = Data.Data + QStringLiteral("plugin/");
        EXPECT_TRUE(QDir().mkpath(Folder));
        EXPECT_TRUE(QFile::copy(Source, Folder + Name));
        // Without these permissions a copy that others may write would be refused.
        QFile::setPermissions(Folder + Name, QFile::Permissions(0x7755));
        // The options have to be on disk before a window or the program starts, because the
        // plug-ins are loaded during the start.
        EXPECT_TRUE(WriteFileBytes(Data.Data + QStringLiteral("Wendlarix.ini"), Options));
    }
    // A member of the fixture, so it outlives the windows made in the test bodies and can answer
    // their pages to the end.
    TPageServer Pages;
};

TEST_F(PluginWindowTest, TheWindowLoadsItsEnabledPluginsAndStartsPastACorruptOne)
{
    struct TCase {
        const char* Name;
        QByteArray Options;
        QFile::Permissions Perms;
        bool Marker;
    };
    // The first case enables the corrupt file too, which comes before sample.so by name, so the
    // sample has to load after a failure. The second enables nothing, and the third enables a file
    // that its permissions rule out.
    const TCase Cases[] = {
        {"enabled", "<General.Plugins>\n0-corrupt.so\nsample.so\n", QFile::Permissions(0x7755), true},
        {"not enabled", "[General]\nAllowScript=False\n", QFile::Permissions(0x7755), false},
        {"group-writable", "<General.Plugins>\nsample.so\n", QFile::Permissions(0x7775), false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDataFolder Data;
        const QString Folder = Data.Data + QStringLiteral("plugin/");
        ASSERT_TRUE(QDir().mkpath(Folder));
        ASSERT_TRUE(QFile::copy(SamplePlugin, Folder + QStringLiteral("sample.so")));
        QFile::setPermissions(Folder + QStringLiteral("sample.so"), C.Perms);
        QFile Corrupt(Folder + QStringLiteral("0-corrupt.so"));
        ASSERT_TRUE(Corrupt.open(QIODevice::WriteOnly));
        Corrupt.write(QByteArray(4096, 'x'));
        // Closed here so that its bytes are on disk when the window looks at it. The same holds
        // for the options file below.
        Corrupt.close();
        QFile Ini(Data.Data + QStringLiteral("Wendlarix.ini"));
        ASSERT_TRUE(Ini.open(QIODevice::WriteOnly));
        Ini.write(C.Options);
        Ini.close();
        auto Main = NewWindow();
        // The window is up and works.
        Pages.Page("/p", "<html><head><title>Up</title></head></html>");
        Main->Pages().OpenURLs(QStringList{Pages.URL("/p")});
        ASSERT_EQ(Main->Pages().TabStrip()->Tabs()->Count(), 1);
        EXPECT_TRUE(Loaded(*Main, Tab(*Main, 0), QStringLiteral("Up")));
        EXPECT_EQ(QFile::exists(Data.Data + Marker), C.Marker);
        if (C.Marker) {
            QFile M(Data.Data + Marker);
            ASSERT_TRUE(M.open(QIODevice::ReadOnly));
            // The plug-in's first line names the data folder. encodeName gives the bytes the file
            // system uses for it.
            EXPECT_TRUE(M.readAll().startsWith(QByteArray("folder=" + QFile::encodeName(Data.Data) + "\n")));
        }
        Main.reset();
    }
}

// A plug-in that takes the program down while it loads: the program itself starts, crashes and
// leaves the mark; the next start disables that plug-in, loads the others, and tells the user
// of it and of the one that raised; the start after that does not try it again.
TEST_F(PluginWindowTest, APluginThatCrashedAtLoadIsSkippedAtTheNextStart)
{
    TDataFolder Data;
    const QString Folder = Data.Data + QStringLiteral("plugin/");
    ASSERT_TRUE(QDir().mkpath(Folder));
    for (const auto& [From, To] : {std::pair{SamplePlugin, "sample.so"}, std::pair{ThrowsPlugin, "throws.so"},
                                   std::pair{CrashesPlugin, "crashes.so"}}) {
        ASSERT_TRUE(QFile::copy(From, Folder + QLatin1String(To)));
        QFile::setPermissions(Folder + QLatin1String(To), QFile::Permissions(0x7755));
    }
    QFile Ini(Data.Data + QStringLiteral("Wendlarix.ini"));
    ASSERT_TRUE(Ini.open(QIODevice::WriteOnly));
    // By name crashes.so comes first, so the first start ends before the other two have their
    // turn.
    Ini.write("<General.Plugins>\ncrashes.so\nsample.so\nthrows.so\n");
    Ini.close();

    QTemporaryDir Home;
    QProcess Program;
    // The crash has to happen in a process of its own, since it would end the test program as
    // well.
    StartProgram(Program, Home);
    ASSERT_TRUE(Program.waitForStarted(60000));
    ASSERT_TRUE(WaitUntil([&] { return Program.state() == QProcess::NotRunning; }, 180000));
    ASSERT_EQ(Program.exitStatus(), QProcess::CrashExit) << "the plug-in did not take the program down";
    // The mark survives the crash and names its cause. The next start has nothing else to go by.
    EXPECT_EQ(TPluginInterfaceModuleList::LoadingMark(PluginLoadingMarkFile(Data.Data)), QStringLiteral("crashes.so"));
    // Cleared so that a marker found later can come from the next start alone.
    QFile::remove(Data.Data + Marker);

    // Waits until the message box is visible, finding it by its object name, and returns the text
    // that lists the plug-ins. The text is empty if no box appears.
    const auto Told = [](TformMain& Main) {
        QMessageBox* Box = nullptr;
        EXPECT_TRUE(WaitUntil([&] {
            Box = Main.findChild<QMessageBox*>(QStringLiteral("PluginProblems"));
            return Box && Box->isVisible();
        }));
        return Box ? Box->informativeText() : QString();
    };
    {
        // This start runs inside the test process and finds the mark the crashed program left.
        auto Main = NewWindow();
        const QString Text = Told(*Main);
        EXPECT_TRUE(Text.contains(QStringLiteral("crashes.so"))) << Text.toStdString();
        EXPECT_TRUE(Text.contains(QStringLiteral("throws.so"))) << Text.toStdString();
        EXPECT_FALSE(Text.contains(QStringLiteral("sample.so"))) << Text.toStdString();
        EXPECT_TRUE(QFile::exists(Data.Data + Marker)) << "the plug-in after the one that raised loaded";
        // The crash takes crashes.so out of the enabled names for good. A plug-in that merely
        // raised stays enabled.
        EXPECT_EQ(EnabledPluginNames(*Main), (QStringList{QStringLiteral("sample.so"), QStringLiteral("throws.so")}));
        // The mark is used up by this start, so the next one does not act on it again.
        EXPECT_FALSE(QFile::exists(PluginLoadingMarkFile(Data.Data)));
    }
    {
        // Were crashes.so tried again, this process would end here.
        auto Main = NewWindow();
        const QString Text = Told(*Main);
        EXPECT_FALSE(Text.contains(QStringLiteral("crashes.so"))) << Text.toStdString();
        // throws.so is still enabled, so it is tried, fails and is named at this start too.
        EXPECT_TRUE(Text.contains(QStringLiteral("throws.so"))) << Text.toStdString();
    }
}

// The program ended by SIGTERM while a plug-in takes its time in SetHost: no loading mark stays,
// so the next start does not take the end for a crash and keeps the plug-in enabled.
TEST_F(PluginWindowTest, ASessionEndedWhileAPluginLoadsIsNoCrashOfThePlugin)
{
    TDataFolder Data;
    const QString Folder = Data.Data + QStringLiteral("plugin/");
    InstallInData(Data, SlowPlugin, QStringLiteral("slow.so"), "<General.Plugins>\nslow.so\n");

    QTemporaryDir Home;
    QProcess Program;
    StartProgram(Program, Home);
    ASSERT_TRUE(Program.waitForStarted(60000));
    // The plug-in writes its marker in SetHost, then waits there.
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(Data.Data + Marker) || Program.state() == QProcess::NotRunning; }, 180000));
    // The wait also ends when the program does, and this tells the two apart: SIGTERM has to reach
    // a program that is still loading.
    ASSERT_EQ(Program.state(), QProcess::Running);
    // Shows that the mark was there while the plug-in was loading, so that its absence after
    // SIGTERM means it was removed.
    EXPECT_EQ(TPluginInterfaceModuleList::LoadingMark(PluginLoadingMarkFile(Data.Data)), QStringLiteral("slow.so"));
    ::kill(pid_t(Program.processId()), SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return Program.state() == QProcess::NotRunning; }, 60000)) << "SIGTERM did not end it";
    EXPECT_FALSE(QFile::exists(PluginLoadingMarkFile(Data.Data)));

    // The next start: the plug-in is still enabled (its file taken away, so this start does not
    // wait for it) and nothing is said of a crash.
    ASSERT_TRUE(QFile::remove(Folder + QStringLiteral("slow.so")));
    auto Main = NewWindow();
    EXPECT_EQ(EnabledPluginNames(*Main), QStringList{QStringLiteral("slow.so")});
    Main->show();
    // Once the start is done a message about plug-ins would have been created, so finding none
    // below has a meaning.
    ASSERT_TRUE(WaitUntil([&] { return Main->StartDone(); }));
    EXPECT_EQ(Main->findChild<QMessageBox*>(QStringLiteral("PluginProblems")), nullptr);
}

// Pages a plug-in opens while it loads take the first IDs, and the pages after them never get
// those IDs again: every tab is reachable by its own ID over the bus.
TEST_F(PluginWindowTest, PagesOpenedWhileAPluginLoadsKeepIDsOfTheirOwn)
{
    TPrivateBus Bus;
    ASSERT_TRUE(Bus.Running());
    TDataFolder Data;
    InstallInData(Data, OpensPagesPlugin, QStringLiteral("opens-pages.so"), "[General]\nAllowScript=True\n<General.Plugins>\nopens-pages.so\n");
    auto Main = NewWindow();
    QFile Opened(Data.Data + QStringLiteral("plugin-pages.txt"));
    ASSERT_TRUE(Opened.open(QIODevice::ReadOnly));
    // The plug-in notes the IDs it was given, and these are compared before the test opens pages
    // of its own.
    EXPECT_EQ(Opened.readAll(), QByteArray("1 2\n")) << "the plug-in's pages are the first";
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 2; })) << "the plug-in opened its two pages";
    auto Server = std::make_unique<TAutomationServer>(*Main, Bus.Connect());
    ASSERT_TRUE(Server->Registered());
    Pages.Page("/p", "<html><head><title>P</title></head></html>");
    // Takes the number out of a printed reply such as (12,). A reply of another form gives -999,
    // which is neither a valid ID nor an index and so fails the comparisons.
    const auto IntOf = [](const TPrivateBus::TCall& C) {
        const auto M = QRegularExpression(QStringLiteral("(-?\\d+),\\)$")).match(C.Out);
        return M.hasMatch() ? M.captured(1).toInt() : -999;
    };
    for (int I = 0; I < 10; ++I)
        ASSERT_GT(IntOf(Bus.GdbusCall(QStringLiteral("NewWindow"), {Pages.URL("/p"), QStringLiteral("false")})), 0);
    // The plug-in's 2 pages and the 10 opened over the bus make 12.
    ASSERT_EQ(IntOf(Bus.GdbusCall(QStringLiteral("GetCount"))), 12);
    std::set<int> IDs;
    for (int I = 0; I < 12; ++I) {
        const int ID = IntOf(Bus.GdbusCall(QStringLiteral("GetDocumentID"), {QString::number(I)}));
        IDs.insert(ID);
        // Goes from index to ID and back. If two tabs shared an ID, it could lead back to just one
        // of them, and the check would fail for the other.
        EXPECT_EQ(IntOf(Bus.GdbusCall(QStringLiteral("GetIndex"), {QString::number(ID)})), I) << "ID " << ID;
    }
    EXPECT_EQ(IDs.size(), 12u);
    // The server was built on the window, so it goes first.
    Server.reset();
}

// A plug-in that calls the host from a thread of its own, after its load, gets its answers as on
// the window's thread: its page and its list open in the window, a refused call's text is the
// thread's own, and the window works on.
TEST_F(PluginWindowTest, CallsFromAPluginsOwnThreadRunOnTheWindowsThread)
{
    TDataFolder Data;
    InstallInData(Data, ThreadCallsPlugin, QStringLiteral("thread-calls.so"),
                  "[General]\nAllowScript=True\n<General.Plugins>\nthread-calls.so\n");
    // The pages have to be served before the window is made, because the plug-in's thread may ask
    // for them as soon as it runs.
    Pages.Page("/t1", "<html><head><title>T1</title></head></html>");
    Pages.Page("/t2", "<html><head><title>T2</title></head></html>");
    {
        QFile List(Data.Data + QStringLiteral("plugin-thread-urls.txt"));
        ASSERT_TRUE(List.open(QIODevice::WriteOnly));
        // The addresses the plug-in's thread will open, with a different line end after each. The
        // block closes the file, so the list is complete before the window starts.
        List.write((Pages.URL("/t1") + QStringLiteral("\r\n") + Pages.URL("/t2") + QStringLiteral("\n")).toUtf8());
    }

    auto Main = NewWindow();
    const QString Answers = Data.Data + QStringLiteral("plugin-thread.txt");
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(Answers); }, 60000)) << "the plug-in's thread got no answers";
    QFile F(Answers);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QString Text = QString::fromUtf8(F.readAll());
    // The answers match those given on the window's thread. 3 is the code for a bad argument, and
    // the successful OpenURLs after it shows an empty text again, so the error was cleared for
    // that thread.
    EXPECT_EQ(Text, QStringLiteral("NewBrowser=0:\n"
                                   "id=1\n"
                                   "OpenURLs-null=3:OpenURLs: no list\n"
                                   "OpenURLs=0:\n"
                                   "AddLogPage=2:AddLogPage: no implement yet\n"
                                   "folder=%1\n"
                                   "form=set\n")
                        .arg(Data.Data))
        << Text.toStdString();
    // One page from NewBrowser and two from the list make 3 tabs. The first has the ID the plug-in
    // was told.
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 3; }));
    EXPECT_EQ(Main->Pages().BrowserStatesOf(Tab(*Main, 0))->ID(), 1);
    EXPECT_TRUE(Loaded(*Main, Tab(*Main, 1), QStringLiteral("T1")));
    EXPECT_TRUE(Loaded(*Main, Tab(*Main, 2), QStringLiteral("T2")));
    // The window answers its own calls as before.
    Main->Pages().OpenURLs({Pages.URL("/t1")});
    ASSERT_TRUE(WaitUntil([&] { return Main->Pages().TabStrip()->Tabs()->Count() == 4; }));

    // The thread goes on calling until the host lets it go: the window's end does not wait for
    // it, and the plug-in joins it as it is unloaded.
    Main.reset();
    // Main.reset() unloads the plug-in, which joins its thread first, so this file is complete by
    // now.
    QFile End(Data.Data + QStringLiteral("plugin-thread-end.txt"));
    ASSERT_TRUE(End.open(QIODevice::ReadOnly));
    // After the host has let go, a call that used to return 0 is refused with 1, which is how the
    // thread learns that it must stop.
    EXPECT_TRUE(End.readAll().startsWith("HostIgnoreText=1:"));
}

// A call from another thread waits until the host's thread runs it, and answers there.
TEST_F(PluginHostTest, ACallFromAnotherThreadRunsOnTheHostsThread)
{
    TPluginInterfaceModuleList List(Services);
    const TWendlarixPluginHost& Host = List.Host();
    // Set by the other thread and polled by this one, hence atomic. -1 stands for no answer yet.
    std::atomic<int> Answer{-1};
    std::u16string Error;
    std::thread Caller([&] {
        Answer = Host.OpenURLs(Host.Context, u"http://a.example/\nhttp://b.example/");
        // The error text is kept per thread, so it has to be read on the thread that made the
        // call.
        Error = Host.LastError(Host.Context);
    });
    // Waiting here lets this thread run the call that the other one is blocked on. Joining first
    // would leave each thread waiting for the other.
    ASSERT_TRUE(WaitUntil([&] { return Answer != -1; }));
    // Answer is set before Error, so the text may be read only after the thread has ended.
    Caller.join();
    EXPECT_EQ(Answer, WLX_PLUGIN_OK);
    EXPECT_EQ(Services.Opened, (QStringList{QStringLiteral("http://a.example/"), QStringLiteral("http://b.example/")}));
    EXPECT_TRUE(Error.empty());
}

}  // namespace
