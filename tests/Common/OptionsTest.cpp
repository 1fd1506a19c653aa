/*
 * Checks option sets that keep their values in an ini tree, and groups that work on the tree of
 * their set. Two small classes serve index 0 of some accessors and pass other indexes to their
 * base, which raises EOptions. Their constructors write defaults into the tree, and a loaded file
 * is laid over them. Set and group share one tree, and so its open section, which is why their
 * accessors open their own section before reading or writing. The tests cover error texts, copying
 * between sets, and saving and loading.
 */
#include "Common/Options.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A group that serves Boolean 0 and String 0 of its section.
class TTestGroup : public TSubOptions {
public:
    // The error texts expected from the base begin with this name, as in "TTestGroup.GetBoolean".
    WLX_CLASSNAME(TTestGroup)
    explicit TTestGroup(TIniTree* Tree) : TSubOptions(Tree)
    {
        Tree->OpenSection(QStringLiteral("Group"));
        Tree->WriteBool(QStringLiteral("Flag"), true);
        Tree->WriteString(QStringLiteral("Name"), QStringLiteral("default"));
    }
    bool GetBoolean(int Index) override
    {
        if (Index != 0)
            return TSubOptions::GetBoolean(Index);
        // The section must be reopened on each call, since an accessor of the owning set may have
        // left "Browser" open on the same tree.
        Tree()->OpenSection(QStringLiteral("Group"));
        return Tree()->ReadBool(QStringLiteral("Flag"), true);
    }
    QString GetString(int Index) override
    {
        if (Index != 0)
            return TSubOptions::GetString(Index);
        Tree()->OpenSection(QStringLiteral("Group"));
        // The fallback is an empty string, so a test that reads "default" shows that the value
        // written by the constructor is still in the tree.
        return Tree()->ReadString(QStringLiteral("Name"), QString());
    }
    void SetString(int Index, const QString& Value) override
    {
        if (Index != 0)
            return TSubOptions::SetString(Index, Value);
        Tree()->OpenSection(QStringLiteral("Group"));
        Tree()->WriteString(QStringLiteral("Name"), Value);
    }
};

// An option set that serves Integer 0 and owns one group.
class TBrowserOptions : public TOptions {
public:
    WLX_CLASSNAME(TBrowserOptions)
    TBrowserOptions() : Group(Tree())
    {
        // Group is constructed before this body runs and leaves its own section open, so without
        // this call the key would land in "Group".
        Tree()->OpenSection(QStringLiteral("Browser"));
        Tree()->WriteInteger(QStringLiteral("MaxBrowserCount"), 32);
    }
    int32_t GetInteger(int Index) override
    {
        if (Index != 0)
            return TOptions::GetInteger(Index);
        Tree()->OpenSection(QStringLiteral("Browser"));
        return Tree()->ReadInteger(QStringLiteral("MaxBrowserCount"), 32);
    }
    void SetInteger(int Index, int32_t Value) override
    {
        if (Index != 0)
            return TOptions::SetInteger(Index, Value);
        Tree()->OpenSection(QStringLiteral("Browser"));
        Tree()->WriteInteger(QStringLiteral("MaxBrowserCount"), Value);
    }
    // Being a member, it is built after the TOptions base that supplies its tree and destroyed
    // before it.
    TTestGroup Group;
};

// Runs the call and turns its EOptions into text for comparison. When nothing is thrown, the
// placeholder matches none of the expected texts, so a missing error shows up as a mismatch.
// Exceptions of other types pass through to the test framework.
QString ErrorOf(const std::function<void()>& Call)
{
    try {
        Call();
    } catch (const EOptions& E) {
        return E.Message();
    }
    return QStringLiteral("(no EOptions)");
}

}  // namespace

TEST(Options, UnservedIndexesNameClassAccessorAndIndex)
{
    TBrowserOptions O;
    // A bare group, to show that the base reports its own name when no derived class supplies one.
    TSubOptions Plain(O.Tree());
    struct Case {
        std::function<void()> Call;
        const char16_t* Text;
    };
    // Getters and setters word the error differently. Serving a getter does not serve its setter:
    // TTestGroup answers GetBoolean(0), yet SetBoolean(0) is expected to fail because only the
    // getter is overridden.
    const Case Cases[] = {
        {[&] { O.GetBoolean(3); }, u"TBrowserOptions.GetBoolean:\r\ninvalid index\r\n3"},
        {[&] { O.GetInteger(1); }, u"TBrowserOptions.GetInteger:\r\ninvalid index\r\n1"},
        {[&] { O.GetString(-2); }, u"TBrowserOptions.GetString:\r\ninvalid index\r\n-2"},
        {[&] { O.GetFloat(0); }, u"TBrowserOptions.GetFloat:\r\ninvalid index\r\n0"},
        {[&] { O.SetBoolean(0, true); }, u"TBrowserOptions.SetBoolean:\r\nNo implements index\r\n0"},
        {[&] { O.SetFloat(7, 1.5); }, u"TBrowserOptions.SetFloat:\r\nNo implements index\r\n7"},
        {[&] { O.SetInteger(2, 1); }, u"TBrowserOptions.SetInteger:\r\nNo implements index\r\n2"},
        {[&] { O.SetString(0, {}); }, u"TBrowserOptions.SetString:\r\nNo implements index\r\n0"},
        {[&] { O.Group.GetBoolean(1); }, u"TTestGroup.GetBoolean:\r\ninvalid index\r\n1"},
        {[&] { O.Group.GetInteger(0); }, u"TTestGroup.GetInteger:\r\ninvalid index\r\n0"},
        {[&] { O.Group.GetFloat(0); }, u"TTestGroup.GetFloat:\r\ninvalid index\r\n0"},
        {[&] { O.Group.SetFloat(0, 0); }, u"TTestGroup.SetFloat:\r\nNo implements index\r\n0"},
        {[&] { O.Group.SetBoolean(0, false); }, u"TTestGroup.SetBoolean:\r\nNo implements index\r\n0"},
        {[&] { Plain.GetString(5); }, u"TSubOptions.GetString:\r\ninvalid index\r\n5"},
        {[&] { Plain.SetInteger(5, 0); }, u"TSubOptions.SetInteger:\r\nNo implements index\r\n5"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ErrorOf(C.Call), QString::fromUtf16(C.Text));
}

TEST(Options, AssignOptionsCopiesDeeply)
{
    TBrowserOptions A;
    A.SetInteger(0, 8);
    A.Group.SetString(0, QStringLiteral("from A"));
    TBrowserOptions B;
    B.AssignOptions(&A);
    EXPECT_EQ(B.GetInteger(0), 8);
    EXPECT_EQ(B.Group.GetString(0), QStringLiteral("from A"));
    // If the two sets shared a tree after the copy, these writes would also change A, which must
    // still read 8 and "from A".
    B.SetInteger(0, 9);
    B.Group.SetString(0, QStringLiteral("from B"));
    EXPECT_EQ(A.GetInteger(0), 8);
    EXPECT_EQ(A.Group.GetString(0), QStringLiteral("from A"));

    // Something that is no option set: an error, nothing copied.
    TSubOptions NotASet(A.Tree());
    try {
        B.AssignOptions(&NotASet);
        FAIL();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Source must be TOption."));
    }
    EXPECT_THROW(B.AssignOptions(nullptr), Exception);
    // NotASet sits on A's tree, where the value is 8, so reading 9 shows that the refused calls
    // left B's value alone.
    EXPECT_EQ(B.GetInteger(0), 9);
    // Assigning a set to itself must not empty the tree before it is copied.
    B.AssignOptions(&B);
    EXPECT_EQ(B.GetInteger(0), 9);
}

TEST(Options, FilesKeepDefaultsAndCreateFolders)
{
    QTemporaryDir Dir;
    TBrowserOptions O;
    // A missing file is not an error; the values written by the constructors stay in place.
    O.LoadFromFile(Dir.filePath(QStringLiteral("absent.ini")));
    EXPECT_EQ(O.GetInteger(0), 32);
    EXPECT_TRUE(O.Group.GetBoolean(0));
    EXPECT_EQ(O.Group.GetString(0), QStringLiteral("default"));

    // None of the folders a, b and c exists yet, so SaveToFile has to create the whole chain.
    const QString Name = Dir.filePath(QStringLiteral("a/b/c/Options.ini"));
    O.SetInteger(0, 4);
    O.SaveToFile(Name);
    ASSERT_TRUE(QFile::exists(Name));

    // The file overlays the declared defaults; keys it lacks keep them.
    QFile F(Name);
    // WriteOnly truncates the file, so the 4 saved above is gone and only the text below is
    // loaded.
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    const QString Text = QStringLiteral("[Browser]\r\nMaxBrowserCount=6\r\n");
    // These two bytes are the UTF-16 little-endian byte order mark. The text follows as raw 16-bit
    // units, hence the size times two.
    F.write("\xFF\xFE", 2);
    F.write(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
    F.close();
    // A fresh set starts at 32, so the 6 read back can only come from the file.
    TBrowserOptions Back;
    Back.LoadFromFile(Name);
    EXPECT_EQ(Back.GetInteger(0), 6);
    EXPECT_EQ(Back.Group.GetString(0), QStringLiteral("default"));

    // The group's side-file hooks do nothing in the base.
    Back.Group.SaveToFile(Dir.path() + u'/');
    Back.Group.LoadFromFile(Dir.path() + u'/');
    Back.Group.Assign(&O.Group);
    // QDir::Files lists only files directly in the folder. Options.ini lies three levels down and
    // does not count, so an empty list means the group wrote nothing here.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList());
}
