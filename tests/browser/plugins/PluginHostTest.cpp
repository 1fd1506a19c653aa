// The plug-in host: which files load, what the sample plug-in sees of the host, and a window
// that starts with its plug-ins.
#include "browser/plugins/PluginHost.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString SamplePlugin = QStringLiteral(WLX_BROWSER_PLUGINS "/sample.so");
const QString NoEntryPlugin = QStringLiteral(WLX_BROWSER_PLUGINS "/no-entry.so");
const QString Marker = QStringLiteral("plugin-marker.txt");

class TFakeServices : public TPluginHostServices {
public:
    void OpenURLs(const QStringList& URLs) override { Opened += URLs; }
    int32_t NewBrowser(const QString& URL) override
    {
        Opened.append(URL);
        return 42;
    }
    QString DataFolder() const override { return Folder; }
    void* Form() override { return this; }
    void ShowBalloonHint(const QString& Title, const QString& Text, int IconKind, int Seconds) override
    {
        Balloons.append(QStringLiteral("%1|%2|%3|%4").arg(Title, Text).arg(IconKind).arg(Seconds));
    }
    QString Folder;
    QStringList Opened, Balloons;
};

class PluginHostTest : public ::testing::Test {
protected:
    PluginHostTest()
    {
        Services.Folder = Dir.path() + u'/';
        QDir().mkpath(PluginFolder());
    }
    QString PluginFolder() const { return Dir.filePath(QStringLiteral("plugin")); }
    // A copy of Source as Name in the plugin folder, with the permissions Perms.
    QString Install(const QString& Source, const QString& Name, QFile::Permissions Perms = QFile::Permissions(0x7755))
    {
        const QString To = PluginFolder() + u'/' + Name;
        QFile::remove(To);
        EXPECT_TRUE(QFile::copy(Source, To));
        QFile::setPermissions(To, Perms);
        return To;
    }
    QString MarkerText() const
    {
        QFile F(Dir.filePath(Marker));
        return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
    }
    QTemporaryDir Dir;
    TFakeServices Services;
};

TEST_F(PluginHostTest, AnEnabledPluginGetsTheHostAndTheFourMissingFunctionsAnswerTheirTexts)
{
    Install(SamplePlugin, QStringLiteral("sample.so"));
    {
        TPluginInterfaceModuleList List(Services);
        List.LoadPluginPackages(PluginFolder(), {QStringLiteral("sample.so")});
        ASSERT_EQ(List.Count(), 1);
    }
    const QString Text = MarkerText();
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

TEST_F(PluginHostTest, OnlyEnabledPrivateLoadableFilesLoadInTheOrderOfTheirNames)
{
    Install(SamplePlugin, QStringLiteral("b-sample.so"));
    Install(SamplePlugin, QStringLiteral("a-sample.so"));
    Install(SamplePlugin, QStringLiteral("shared.so"), QFile::Permissions(0x7775));
    Install(SamplePlugin, QStringLiteral("world.so"), QFile::Permissions(0x7757));
    Install(NoEntryPlugin, QStringLiteral("no-entry.so"));
    Install(SamplePlugin, QStringLiteral("disabled.so"));
    {
        QFile Corrupt(PluginFolder() + QStringLiteral("/0-corrupt.so"));
        ASSERT_TRUE(Corrupt.open(QIODevice::WriteOnly));
        Corrupt.write("\x7f" "ELF but nothing of it");
    }
    QFile::setPermissions(PluginFolder() + QStringLiteral("/0-corrupt.so"), QFile::Permissions(0x7644));
    ASSERT_TRUE(QFile::link(PluginFolder() + QStringLiteral("/a-sample.so"), PluginFolder() + QStringLiteral("/link.so")));

    TPluginInterfaceModuleList List(Services);
    List.LoadPluginPackages(PluginFolder(), {QStringLiteral("b-sample.so"), QStringLiteral("a-sample.so"),
                                             QStringLiteral("shared.so"), QStringLiteral("world.so"),
                                             QStringLiteral("no-entry.so"), QStringLiteral("0-corrupt.so"),
                                             QStringLiteral("link.so"), QStringLiteral("missing.so")});
    ASSERT_EQ(List.Count(), 2) << "the corrupt file, the shared ones, the link and the library without entry are skipped";
    EXPECT_EQ(List.Name(0), PluginFolder() + QStringLiteral("/a-sample.so"));
    EXPECT_EQ(List.Name(1), PluginFolder() + QStringLiteral("/b-sample.so"));
    EXPECT_EQ(MarkerText().count(QStringLiteral("zero=0")), 2);
}

TEST_F(PluginHostTest, NothingLoadsWhenNothingIsEnabledOrTheFolderIsShared)
{
    Install(SamplePlugin, QStringLiteral("sample.so"));
    {
        TPluginInterfaceModuleList List(Services);
        List.LoadPluginPackages(PluginFolder(), {});
        EXPECT_EQ(List.Count(), 0);
    }
    EXPECT_FALSE(QFile::exists(Dir.filePath(Marker)));
    QFile::setPermissions(PluginFolder(), QFile::Permissions(0x7775));
    {
        TPluginInterfaceModuleList List(Services);
        List.LoadPluginPackages(PluginFolder(), {QStringLiteral("sample.so")});
        EXPECT_EQ(List.Count(), 0);
    }
    EXPECT_FALSE(QFile::exists(Dir.filePath(Marker)));
    EXPECT_FALSE(PluginFileRefusal(PluginFolder() + QStringLiteral("/sample.so")).isEmpty());
}

TEST_F(PluginHostTest, TheLiveHostFunctions)
{
    TPluginInterfaceModuleList List(Services);
    const TWendlarixPluginHost& H = List.Host();
    EXPECT_EQ(H.Size, sizeof(TWendlarixPluginHost));
    EXPECT_EQ(H.OpenURLs(H.Context, u"http://a/\r\nhttp://b/\n\n"), WLX_PLUGIN_OK);
    int32_t ID = 0;
    EXPECT_EQ(H.NewBrowser(H.Context, u"http://c/", &ID), WLX_PLUGIN_OK);
    EXPECT_EQ(ID, 42);
    EXPECT_EQ(Services.Opened, (QStringList{QStringLiteral("http://a/"), QStringLiteral("http://b/"), QStringLiteral("http://c/")}));
    EXPECT_EQ(H.OpenURLs(H.Context, nullptr), WLX_PLUGIN_E_ARGUMENT);
    EXPECT_EQ(H.ShowBalloonHint(H.Context, u"T", u"日本", 2, 0x1205), WLX_PLUGIN_OK);
    EXPECT_EQ(Services.Balloons, QStringList{QStringLiteral("T|日本|2|5")}) << "the low byte of the timeout";
    char16_t Small[2];
    EXPECT_EQ(H.GetDataFolder(H.Context, Small, 2), size_t(Services.Folder.size() + 1)) << "too small: only the count";
    EXPECT_EQ(H.HostForm(H.Context), &Services);
}

// The window's creation step loads what its options enable; a corrupt file does not keep the
// window from starting.
class PluginWindowTest : public MainWindowFixture {
protected:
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
            EXPECT_TRUE(M.readAll().startsWith(QByteArray("folder=" + QFile::encodeName(Data.Data) + "\n")));
        }
        Main.reset();
    }
}

}  // namespace
