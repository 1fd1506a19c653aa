#include "RUV/RuvFileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

void Touch(const QString& Path, const QByteArray& Data = "x")
{
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Data);
}

TEST(RuvFileUtils, ForceDirectoriesKeepsTheRootOfAnAbsolutePath)
{
    QTemporaryDir Tmp;
    ASSERT_TRUE(Tmp.isValid());
    const QString Deep = Tmp.path() + QStringLiteral("/x//y\\z/");
    // The relative form of the same chain must not appear in the working folder.
    const QString Rel = QDir::current().filePath(Tmp.path().mid(1));
    EXPECT_TRUE(ForceDirectoriesW(Deep));
    EXPECT_TRUE(QFileInfo(Tmp.path() + QStringLiteral("/x/y/z")).isDir());
    EXPECT_FALSE(QFileInfo::exists(Rel));
    // An existing chain is fine and creates nothing new.
    EXPECT_TRUE(ForceDirectoriesW(Tmp.path() + QStringLiteral("/x/y")));
    EXPECT_EQ(QDir(Tmp.path() + QStringLiteral("/x/y")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("z")});
}

TEST(RuvFileUtils, ForceDirectoriesFailsBelowAFile)
{
    QTemporaryDir Tmp;
    Touch(Tmp.filePath(QStringLiteral("f")));
    EXPECT_FALSE(ForceDirectoriesW(Tmp.filePath(QStringLiteral("f/sub"))));
}

TEST(RuvFileUtils, FindFileDataMatchesWildcardsAndReportsKind)
{
    QTemporaryDir Tmp;
    Touch(Tmp.filePath(QStringLiteral("b.txt")), "hello");
    Touch(Tmp.filePath(QStringLiteral("a.dat")));
    QDir(Tmp.path()).mkdir(QStringLiteral("sub"));

    TFindData D;
    ASSERT_TRUE(FindFileData(Tmp.path() + QStringLiteral("\\*.txt"), D));
    EXPECT_EQ(D.cFileName, QStringLiteral("b.txt"));
    EXPECT_EQ(D.FileSize, 5);
    EXPECT_FALSE(IsDirectoryData(D));

    ASSERT_TRUE(GetFileFindData(Tmp.filePath(QStringLiteral("sub/")), D));  // trailing separator dropped
    EXPECT_TRUE(IsDirectoryData(D));
    EXPECT_EQ(D.cFileName, QStringLiteral("sub"));

    EXPECT_FALSE(FindFileData(Tmp.filePath(QStringLiteral("*.none")), D));
    EXPECT_FALSE(FindFileData(Tmp.filePath(QStringLiteral("missing")), D));
    EXPECT_FALSE(FindFileData(QString(), D));
}

TEST(RuvFileUtils, ReadOnlyIsTheOwnersMissingWriteBit)
{
    // The attribute of the file, not what the caller may do: root may write to anything, but a
    // file without its owner's write bit is still read-only.
    QTemporaryDir Tmp;
    const QString F = Tmp.filePath(QStringLiteral("f"));
    Touch(F);
    struct Case { mode_t Mode; bool ReadOnly; };
    for (const Case& C : {Case{0644, false}, Case{0444, true}, Case{0400, true}, Case{0200, false},
                          Case{0466, true}, Case{0000, true}, Case{0755, false}}) {
        ASSERT_EQ(::chmod(QFile::encodeName(F).constData(), C.Mode), 0);
        EXPECT_EQ(IsReadOnlyFile(F), C.ReadOnly) << std::oct << C.Mode;
    }
    const QString D = Tmp.filePath(QStringLiteral("d"));
    ASSERT_TRUE(QDir().mkdir(D));
    ::chmod(QFile::encodeName(D).constData(), 0555);
    EXPECT_TRUE(IsReadOnlyFile(D));
    TFindData Data;
    ASSERT_TRUE(FindFileData(D, Data));
    EXPECT_TRUE(Data.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    ::chmod(QFile::encodeName(D).constData(), 0755);
    EXPECT_FALSE(IsReadOnlyFile(D));
    EXPECT_FALSE(IsReadOnlyFile(Tmp.filePath(QStringLiteral("missing"))));
}

TEST(RuvFileUtils, Volumes)
{
    EXPECT_TRUE(VolumeExists(QStringLiteral("/")));
    EXPECT_FALSE(VolumeExists(QStringLiteral("/no/such/volume")));
    EXPECT_FALSE(VolumeExists(QString()));
}

TEST(RuvFileUtils, TrailingSeparators)
{
    struct Case { const char* In; const char* Include; const char* Exclude; };
    const Case Cases[] = {
        {"", "", ""},
        {"/a", "/a/", "/a"},
        {"/a/", "/a/", "/a"},
        {"C:\\a\\", "C:\\a\\", "C:\\a"},
        {"/a//", "/a//", "/a/"},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(IncludeTrailingBackslashW(QString::fromUtf8(C.In)), QString::fromUtf8(C.Include)) << C.In;
        EXPECT_EQ(ExcludeTrailingBackslashW(QString::fromUtf8(C.In)), QString::fromUtf8(C.Exclude)) << C.In;
    }
}

TEST(RuvFileUtils, FileTypeTextTable)
{
    struct Case { uint32_t Type, Sub; const char* Text; };
    const Case Cases[] = {
        {0, 0, "Unknown"}, {1, 0, "Application"}, {2, 0, "DLL"},
        {3, 0, "Unknown Driver"}, {3, 8, "InstallableDriver"}, {3, 10, "Communications Driver"},
        {3, 11, ""}, {4, 3, "Truetype Font"}, {4, 4, ""},
        {5, 0x2A, "Virtual Defice Identifier = 0000002A"}, {6, 0, ""}, {7, 0, "Static-link Library"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FileTypeText(C.Type, C.Sub), QString::fromUtf8(C.Text)) << C.Type << "/" << C.Sub;
}

TEST(RuvFileUtils, VersionFlagsNeedBothMaskAndFlag)
{
    TFixedFileInfo F;
    F.dwFileFlagsMask = VS_FF_DEBUG | VS_FF_PATCHED | VS_FF_SPECIALBUILD;
    F.dwFileFlags = VS_FF_DEBUG | VS_FF_PRERELEASE | VS_FF_SPECIALBUILD;
    F.dwFileType = 2;
    TFileVersionInfo I;
    FillVersionFlags(I, F);
    EXPECT_TRUE(I.Debug);
    EXPECT_FALSE(I.PreRelease);  // not in the mask
    EXPECT_FALSE(I.Patched);     // not in the flags
    EXPECT_TRUE(I.SpecialBuildFlag);
    EXPECT_FALSE(I.PrivateBuildFlag);
    EXPECT_FALSE(I.InfoInferred);
    EXPECT_EQ(I.FileTypeText, QStringLiteral("DLL"));
}

TEST(RuvFileUtils, VersionInfoOfAPlainFileHasOnlyTheTypeName)
{
    QTemporaryDir Tmp;
    const QString F = Tmp.filePath(QStringLiteral("note.txt"));
    Touch(F, "plain text\n");
    TFileVersionInfo I;
    I.CompanyName = QStringLiteral("stale");
    GetFileVersionInfoRec(F, I);
    EXPECT_FALSE(I.TypeName.isEmpty());
    EXPECT_TRUE(I.CompanyName.isEmpty());
    EXPECT_TRUE(I.FileTypeText.isEmpty());
    TFixedFileInfo Fixed;
    EXPECT_FALSE(GetFixedFileInfo(F, Fixed));
}

TEST(RuvFileUtils, OwnProgramAnswersItsRegisteredVersion)
{
    TModuleVersion V;
    V.Info.ProductName = QStringLiteral("Wendlarix");
    V.Info.FileVersion = QStringLiteral("1.2.3.4");
    V.Fixed.dwFileVersionMS = 0x00010002;
    V.Fixed.dwFileType = 1;
    RegisterModuleVersion(V);
    const QString Exe = ModuleFileName();
    ASSERT_TRUE(QFileInfo(Exe).isExecutable());
    TFileVersionInfo I;
    GetFileVersionInfoRec(Exe, I);
    EXPECT_EQ(I.ProductName, QStringLiteral("Wendlarix"));
    EXPECT_EQ(I.FileVersion, QStringLiteral("1.2.3.4"));
    EXPECT_EQ(I.FileTypeText, QStringLiteral("Application"));
    TFixedFileInfo Fixed;
    ASSERT_TRUE(GetFixedFileInfo(Exe, Fixed));
    EXPECT_EQ(Fixed.dwFileVersionMS, 0x00010002u);
    EXPECT_TRUE(ModuleFileName(1).isEmpty());
}

}  // namespace
