/*
 * Checks the alias table in both directions, from alias to path and from path to aliases, plus how
 * the table is built and some small path helpers. The alias tests share one table that the fixture
 * installs with SetAliasTable and empties again, so their results don't depend on the machine. The
 * table-building test works the other way: it points the environment at a temporary home folder,
 * writes a folder configuration there and then lets BuildAliasTable read it. TScopedEnv puts the
 * environment back when that test ends.
 */
#include "RUV/RuvPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sets environment variables for one test and restores them afterwards.
class TScopedEnv {
public:
    // The old state is saved before it is overwritten. WasSet is kept beside the value because
    // qgetenv gives an empty array both for an unset variable and for an empty one. Name is stored
    // as a pointer, so it has to outlive this object; string literals do.
    void Set(const char* Name, const QByteArray& Value)
    {
        FSaved.push_back({Name, qEnvironmentVariableIsSet(Name), qgetenv(Name)});
        qputenv(Name, Value);
    }
    ~TScopedEnv()
    {
        // Restoring runs backwards so that a variable set twice ends with its oldest saved value,
        // not the one in between.
        for (auto It = FSaved.rbegin(); It != FSaved.rend(); ++It) {
            if (It->WasSet)
                qputenv(It->Name, It->Value);
            else
                qunsetenv(It->Name);
        }
    }

private:
    struct Saved { const char* Name; bool WasSet; QByteArray Value; };
    std::vector<Saved> FSaved;
};

class RuvPathsAliases : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The desktop folder lies inside the profile folder, so one path can match two entries;
        // the PathToAliases test relies on that and on this order.
        SetAliasTable({
            {CSIDL_DESKTOP, QStringLiteral("$(DESKTOP)"), QStringLiteral("/home/u/Desktop")},
            {CSIDL_WINDOWS, QStringLiteral("$(WINDOWS)"), QStringLiteral("/win")},
            {CSIDL_PROFILE, QStringLiteral("$(PROFILE)"), QStringLiteral("/home/u")},
            {CSIDL_EXEPATH, QStringLiteral("$(EXEPATH)"), QStringLiteral("/opt/wlx")},
        });
    }
    void TearDown() override { SetAliasTable({}); }
};

TEST_F(RuvPathsAliases, ExpandPathAlias)
{
    struct Case { const char* In; const char* Out; };
    // Backslashes become slashes only once a known alias has been replaced; an unknown or unclosed
    // alias leaves the text as it was. A separator with nothing after it is dropped, so
    // "$(WINDOWS)\" gives "/win".
    const Case Cases[] = {
        {" $(desktop)\\a.txt", "/home/u/Desktop/a.txt"},
        {"$(DESKTOP)/sub\\b.txt ", "/home/u/Desktop/sub/b.txt"},
        {"$(NOSUCH)\\x", "$(NOSUCH)\\x"},
        {"$(WINDOWS)\\", "/win"},
        {"$(EXEPATH)", "/opt/wlx"},
        {"$()", "$()"},
        {"$(DESKTOP", "$(DESKTOP"},
        {"plain\\path", "plain\\path"},
        {"  ", ""},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ExpandPathAlias(QString::fromUtf8(C.In)), QString::fromUtf8(C.Out)) << C.In;
}

TEST_F(RuvPathsAliases, AliasToPathUpperCasesAndMatchesExactly)
{
    EXPECT_EQ(AliasToPath(QStringLiteral("$(Profile)")), QStringLiteral("/home/u"));
    // The bare name without "$(" and ")" doesn't match, and "$(SYSTEM)" has no entry in the
    // fixture's table; both answer an empty string.
    EXPECT_TRUE(AliasToPath(QStringLiteral("PROFILE")).isEmpty());
    EXPECT_TRUE(AliasToPath(QStringLiteral("$(SYSTEM)")).isEmpty());
}

TEST_F(RuvPathsAliases, PathToAliasesGivesEveryFormInTableOrderAndKeepsTheList)
{
    TWideStringList L;
    L.Add(QStringLiteral("kept"));
    // "/HOME/u" matches "/home/u" without regard to case, and the backslash comes back as a slash.
    // New forms are appended after "kept".
    EXPECT_TRUE(PathToAliases(QStringLiteral("/HOME/u/Desktop\\ファイル.txt"), L));
    EXPECT_EQ(L.ToStringList(), (QStringList{QStringLiteral("kept"),
                                             QStringLiteral("$(DESKTOP)/ファイル.txt"),
                                             QStringLiteral("$(PROFILE)/Desktop/ファイル.txt")}));
    TWideStringList Empty;
    EXPECT_FALSE(PathToAliases(QStringLiteral("/elsewhere/x"), Empty));
    EXPECT_EQ(Empty.Count(), 0);
}

TEST(RuvPaths, TableFollowsTheUserFolders)
{
    QTemporaryDir Home;
    ASSERT_TRUE(Home.isValid());
    // Declared after Home, so the environment is restored before the temporary folder is removed.
    TScopedEnv Env;
    Env.Set("HOME", QFile::encodeName(Home.path()));
    Env.Set("XDG_CONFIG_HOME", QFile::encodeName(Home.path() + QStringLiteral("/.config")));
    Env.Set("XDG_DATA_HOME", QFile::encodeName(Home.path() + QStringLiteral("/data")));
    QDir(Home.path()).mkpath(QStringLiteral(".config"));
    QFile Dirs(Home.path() + QStringLiteral("/.config/user-dirs.dirs"));
    ASSERT_TRUE(Dirs.open(QIODevice::WriteOnly));
    // The folder names differ from the English defaults, so a fallback to those would fail the
    // test. Neither folder is created, so the table must list them without requiring that they
    // exist.
    Dirs.write("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n");
    // Closing writes out the buffered text, which must be on disk before BuildAliasTable runs.
    Dirs.close();

    const std::vector<TAliasAndPath> T = BuildAliasTable();
    // The marker "<absent>" tells a missing entry from an entry with an empty path.
    auto PathOf = [&T](const char* Alias) {
        for (const TAliasAndPath& E : T)
            if (E.Alias == QLatin1String(Alias))
                return E.Path;
        return QStringLiteral("<absent>");
    };
    EXPECT_EQ(PathOf("$(DESKTOP)"), Home.path() + QStringLiteral("/Schreibtisch"));
    EXPECT_EQ(PathOf("$(DESKTOPDIRECTORY)"), Home.path() + QStringLiteral("/Schreibtisch"));
    EXPECT_EQ(PathOf("$(PROFILE)"), Home.path());
    EXPECT_EQ(PathOf("$(TEMPLATES)"), Home.path() + QStringLiteral("/Vorlagen"));
    EXPECT_EQ(PathOf("$(APPDATA)"), Home.path() + QStringLiteral("/.config"));
    EXPECT_EQ(PathOf("$(STARTUP)"), Home.path() + QStringLiteral("/.config/autostart"));
    EXPECT_EQ(PathOf("$(WINDOWS)"), QStringLiteral("<absent>"));
    EXPECT_EQ(PathOf("$(SYSTEM)"), QStringLiteral("<absent>"));
    EXPECT_EQ(PathOf("$(EXEPATH)") + u'/', GetExePath());
    EXPECT_EQ(PathOf("$(TEMP)") + u'/', GetTempDir());
    // The special aliases come last, in table order; nothing ends in a separator.
    ASSERT_GE(T.size(), 2u);
    // The size check above matters here, since the unsigned T.size() - 2 would wrap around for a
    // shorter table.
    EXPECT_EQ(T[T.size() - 2].CSIDL, CSIDL_EXEPATH);
    EXPECT_EQ(T.back().CSIDL, CSIDL_TEMP);
    for (const TAliasAndPath& E : T)
        EXPECT_FALSE(E.Path.endsWith(u'/')) << qPrintable(E.Alias);

    EXPECT_EQ(MakeUserDataPath(QStringLiteral("Quendrel"), QStringLiteral("Wendlarix")),
              Home.path() + QStringLiteral("/data/Quendrel/Wendlarix/"));
    // Takes no names, yet expects the path that MakeUserDataPath was just given, so the order of
    // these two calls matters.
    EXPECT_EQ(GetUserDataPath(), Home.path() + QStringLiteral("/data/Quendrel/Wendlarix/"));
    // Unlike the table's paths, this result ends in a separator, but a folder that isn't known
    // stays empty and doesn't become "/".
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_PROFILE), Home.path() + u'/');
    EXPECT_TRUE(GetSpecialFolderPath(CSIDL_COOKIES).isEmpty());
}

TEST(RuvPaths, SmallTextHelpers)
{
    // Positions count from 1, so 0 can mean that no invalid character was found. They count
    // characters, not bytes: the bar after two Japanese characters is at 3.
    EXPECT_EQ(InvalidFileNameCharPos(QStringLiteral("a+b")), 2);
    EXPECT_EQ(InvalidFileNameCharPos(QStringLiteral("ab")), 0);
    EXPECT_EQ(InvalidFileNameCharPos(QStringLiteral("日本|")), 3);
    for (QChar C : QStringLiteral("\\/:,;*?\"<>|+"))
        EXPECT_EQ(InvalidFileNameCharPos(QString(C)), 1) << int(C.unicode());
    EXPECT_EQ(ExtractFileExtLower(QStringLiteral("/a/B.TXT")), QStringLiteral(".txt"));
    // A dot in a folder name is no extension, whether the folder ends in a slash or a backslash.
    EXPECT_EQ(ExtractFileExtLower(QStringLiteral("/a.d/file")), QString());
    EXPECT_EQ(ExtractFileExtLower(QStringLiteral("C:\\a.d\\file")), QString());
    EXPECT_TRUE(GetExePath().endsWith(u'/'));
    EXPECT_TRUE(GetWindowsDir().isEmpty());
    EXPECT_TRUE(GetSystemDir().isEmpty());
}

}  // namespace
