/*
 * Runs StringsFileOperation and FileOperation on real files and judges each call twice: by its
 * result and by what is on disk afterwards. Every test gets its own temporary folder; Write and
 * Read take names relative to it, and P turns such a name into the full path the calls receive.
 * Refused calls are followed by a check that the files are still as they were. Two tests also
 * change the working folder, one of them the environment too, and put them back because both
 * belong to the whole process.
 */
#include "RUV/uShFileOperation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class ShFileOperation : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test builds paths on a
    // folder that could not be created.
    void SetUp() override { ASSERT_TRUE(Tmp.isValid()); }
    QString P(const QString& Rel) const { return Tmp.filePath(Rel); }
    void Write(const QString& Rel, const QByteArray& Data)
    {
        // Opening a file for writing does not create the folders above it, so a name such as
        // "tree/sub/f" needs them made first.
        QDir().mkpath(QFileInfo(P(Rel)).path());
        QFile F(P(Rel));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Data);
    }
    QByteArray Read(const QString& Rel) const
    {
        QFile F(P(Rel));
        // The marker tells an absent file from an empty one; both would otherwise read as an empty
        // array.
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<missing>");
    }
    static TWideStringList List(const QStringList& L) { return TWideStringList::FromStringList(L); }
    QTemporaryDir Tmp;
};

TEST_F(ShFileOperation, CopyTwoFilesIntoAMissingFolder)
{
    Write(QStringLiteral("a.txt"), "A");
    Write(QStringLiteral("b.txt"), "B");
    // One destination serves both sources, so it is taken as a folder, and both of its missing
    // levels are created.
    EXPECT_TRUE(StringsFileOperation(List({P(QStringLiteral("a.txt")), P(QStringLiteral("b.txt"))}),
                                     List({P(QStringLiteral("new/deep"))}), FO_COPY, 0,
                                     FOF_SILENT | FOF_NOCONFIRMATION, nullptr, true));
    EXPECT_EQ(Read(QStringLiteral("new/deep/a.txt")), "A");
    EXPECT_EQ(Read(QStringLiteral("new/deep/b.txt")), "B");
    EXPECT_EQ(Read(QStringLiteral("a.txt")), "A");
}

TEST_F(ShFileOperation, InvalidParameterCountsRaise)
{
    const TWideStringList One = List({P(QStringLiteral("a"))});
    const TWideStringList Two = List({P(QStringLiteral("a")), P(QStringLiteral("b"))});
    const TWideStringList Three = List({P(QStringLiteral("a")), P(QStringLiteral("b")), P(QStringLiteral("c"))});
    const TWideStringList None;
    struct Case { const TWideStringList* S; const TWideStringList* D; };
    // No source, no destination, and two sources against three destinations.
    for (const Case& C : {Case{&None, &One}, Case{&One, &None}, Case{&Two, &Three}}) {
        try {
            StringsFileOperation(*C.S, *C.D, FO_COPY, 0, 0, nullptr, true);
            // Reached only if the call did not raise. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << C.S->Count() << " to " << C.D->Count();
        } catch (const EAssertionFailed& E) {
            EXPECT_EQ(E.Message(), QStringLiteral("StringsFileOperation: invalid parameters!"));
        }
    }
    // "c" is named only as the third destination, so its absence shows that the refused call
    // created nothing there.
    EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("c"))));
}

TEST_F(ShFileOperation, CollisionsAreReplacedRenamedOrRefused)
{
    Write(QStringLiteral("src/x.txt"), "new");
    Write(QStringLiteral("dst/x.txt"), "old");
    const TWideStringList S = List({P(QStringLiteral("src/*.txt"))});
    const TWideStringList D = List({P(QStringLiteral("dst"))});

    // Nobody to ask: the old file stays.
    EXPECT_FALSE(StringsFileOperation(S, D, FO_COPY, 0, FOF_SILENT, nullptr, true));
    EXPECT_EQ(Read(QStringLiteral("dst/x.txt")), "old");

    TWideStringList Map;
    // The three calls share one folder and their order matters: this one must leave "old" in place
    // so that the last can show a real replacement. The map gets the source name followed by the
    // name it was given, two entries for one renamed file.
    EXPECT_TRUE(StringsFileOperation(S, D, FO_COPY, 0, FOF_RENAMEONCOLLISION, &Map, true));
    EXPECT_EQ(Read(QStringLiteral("dst/x.txt")), "old");
    EXPECT_EQ(Read(QStringLiteral("dst/x (2).txt")), "new");
    EXPECT_EQ(Map.ToStringList(), (QStringList{P(QStringLiteral("src/x.txt")), P(QStringLiteral("dst/x (2).txt"))}));

    EXPECT_TRUE(StringsFileOperation(S, D, FO_COPY, 0, FOF_NOCONFIRMATION, nullptr, true));
    EXPECT_EQ(Read(QStringLiteral("dst/x.txt")), "new");
}

TEST_F(ShFileOperation, CopyKeepsFilesNamedLikeATemporaryCopy)
{
    // A copy goes through a temporary file in the target folder; files of the user that carry
    // names a temporary copy might use are none of its business, replaced target or not.
    Write(QStringLiteral("src/x.txt"), "new");
    Write(QStringLiteral("dst/x.txt"), "old");
    const QStringList Users{QStringLiteral("x.txt.wlxcopy"), QStringLiteral("x.txt.tmp"), QStringLiteral("x.txt~"),
                            QStringLiteral(".x.txt.wlxcopy")};
    for (const QString& U : Users)
        Write(QStringLiteral("dst/") + U, "mine");
    // The first pass replaces dst/x.txt. The second then finds that name taken and writes "x
    // (2).txt", so both end up holding "new".
    for (uint32_t Flags : {uint32_t(FOF_NOCONFIRMATION), uint32_t(FOF_RENAMEONCOLLISION)})
        EXPECT_TRUE(StringsFileOperation(List({P(QStringLiteral("src/x.txt"))}), List({P(QStringLiteral("dst"))}),
                                         FO_COPY, 0, Flags, nullptr, true)) << Flags;
    EXPECT_EQ(Read(QStringLiteral("dst/x.txt")), "new");
    EXPECT_EQ(Read(QStringLiteral("dst/x (2).txt")), "new");
    for (const QString& U : Users)
        EXPECT_EQ(Read(QStringLiteral("dst/") + U), "mine") << U.toStdString();
    // Nothing else is left behind.
    QStringList Expected = Users;
    Expected << QStringLiteral("x.txt") << QStringLiteral("x (2).txt");
    Expected.sort();
    // QDir::Hidden is needed because ".x.txt.wlxcopy" starts with a dot and would otherwise be
    // missing from the listing.
    const QStringList Left =
        QDir(P(QStringLiteral("dst"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(Left.join(u'|').toStdString(), Expected.join(u'|').toStdString());
}

TEST_F(ShFileOperation, MoveAndRename)
{
    Write(QStringLiteral("tree/sub/f"), "F");
    // The destination does not exist yet and still counts as a folder to move into: the tree
    // arrives as moved/tree, not as moved itself. The slash at the end of the source does not
    // change its name.
    EXPECT_TRUE(FileOperation(P(QStringLiteral("tree/")), P(QStringLiteral("moved")), FO_MOVE, 0, FOF_SILENT));
    EXPECT_EQ(Read(QStringLiteral("moved/tree/sub/f")), "F");
    EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("tree"))));

    // For a rename the destination is the complete new name, not a folder to put the file into.
    EXPECT_TRUE(FileOperation(P(QStringLiteral("moved/tree/sub/f")), P(QStringLiteral("moved/tree/sub/g")), FO_RENAME, 0, 0));
    EXPECT_EQ(Read(QStringLiteral("moved/tree/sub/g")), "F");
    // Renaming creates no folders.
    EXPECT_FALSE(FileOperation(P(QStringLiteral("moved/tree/sub/g")), P(QStringLiteral("nowhere/g")), FO_RENAME, 0, 0));
    EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("nowhere"))));
    // A folder cannot move into itself.
    EXPECT_FALSE(FileOperation(P(QStringLiteral("moved")), P(QStringLiteral("moved/inner")), FO_MOVE, 0, FOF_NOCONFIRMATION));
    EXPECT_EQ(Read(QStringLiteral("moved/tree/sub/g")), "F");
}

TEST_F(ShFileOperation, DeleteRefusesUnsafePaths)
{
    Write(QStringLiteral("keep"), "K");
    // This relative path really leads to the existing file, so its refusal comes from the form of
    // the path and not from a missing file.
    const QString Rel = QDir::current().relativeFilePath(P(QStringLiteral("keep")));
    // The empty name, the root in both slash forms, a path that reduces to the root ("/tmp/.."),
    // everything in the root, and two relative names.
    for (const QString& Bad : {QString(), QStringLiteral("/"), QStringLiteral("\\"), QStringLiteral("/tmp/.."),
                               QStringLiteral("/*"), QStringLiteral("keep"), Rel}) {
        EXPECT_FALSE(FileOperation(Bad, QString(), FO_DELETE, 0, FOF_NOCONFIRMATION)) << Bad.toStdString();
        // A refused name in a list stops the whole list.
        EXPECT_FALSE(StringsFileOperation(List({P(QStringLiteral("keep")), Bad}), List({QString()}), FO_DELETE, 0,
                                          FOF_NOCONFIRMATION, nullptr, true));
    }
    // "keep" stood first in every refused list and is still there, so no entry was deleted before
    // the bad one was noticed.
    EXPECT_EQ(Read(QStringLiteral("keep")), "K");
    // The same file goes with the same flags once its full path is given alone, which ties the
    // refusals above to the bad names.
    EXPECT_TRUE(FileOperation(P(QStringLiteral("keep")), QString(), FO_DELETE, 0, FOF_NOCONFIRMATION));
    EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("keep"))));
}

TEST_F(ShFileOperation, DeleteTreatsLeadingBlanksAsARelativeName)
{
    // " /sub/keep" looks absolute once trimmed, but names the folder " " of the working folder.
    Write(QStringLiteral(" /sub/keep"), "K");
    const QString OldCwd = QDir::currentPath();
    // With the working folder moved here, the untrimmed name leads to the file just written, so a
    // deletion by relative name would really hit it.
    ASSERT_TRUE(QDir::setCurrent(Tmp.path()));
    const bool Deleted = FileOperation(QStringLiteral(" /sub/keep"), QString(), FO_DELETE, 0, FOF_NOCONFIRMATION);
    // Put back before the checks, so the later tests start from the usual working folder whatever
    // the outcome.
    QDir::setCurrent(OldCwd);
    EXPECT_FALSE(Deleted);
    EXPECT_EQ(Read(QStringLiteral(" /sub/keep")), "K");
}

TEST_F(ShFileOperation, EmptyDestinationIsRefused)
{
    // An empty destination must not turn into the root folder.
    const QString Name = QStringLiteral("wlx-shfileop-%1.txt").arg(::getpid());
    // The process id makes it unlikely that the root folder already holds a file of this name,
    // which the check below relies on.
    Write(Name, "A");
    for (uint32_t Func : {FO_COPY, FO_MOVE, FO_RENAME}) {
        EXPECT_FALSE(FileOperation(P(Name), QString(), Func, 0, FOF_SILENT | FOF_NOCONFIRMATION)) << Func;
        // A destination of one blank must be refused like the empty one.
        EXPECT_FALSE(StringsFileOperation(List({P(Name)}), List({QStringLiteral(" ")}), Func, 0, FOF_NOCONFIRMATION,
                                          nullptr, false)) << Func;
        // An empty folder name joined with "/" and the file name would give a path directly in the
        // root.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/") + Name)) << Func;
        EXPECT_EQ(Read(Name), "A") << Func;
    }
    // Clears up if a copy did land in the root; normally there is nothing to remove.
    QFile::remove(QStringLiteral("/") + Name);
}

TEST_F(ShFileOperation, DeleteWithUndoGoesToTheTrash)
{
    // The trash is looked up from the home folder, the data folder and the mount point of the
    // file; all of them, and the working folder, lie in the temporary folder here, so nothing
    // of this run can land anywhere else.
    std::vector<std::pair<const char*, QByteArray>> Saved;
    for (const char* Var : {"HOME", "XDG_DATA_HOME"})
        Saved.emplace_back(Var, qEnvironmentVariableIsSet(Var) ? qgetenv(Var) : QByteArray());
    const QString OldCwd = QDir::currentPath();
    // The guard also runs when an ASSERT leaves the test early. A null value stands for a variable
    // that was not set, which is removed again and not left behind empty.
    const auto Restore = qScopeGuard([&] {
        for (const auto& [Var, Value] : Saved)
            Value.isNull() ? qunsetenv(Var) : qputenv(Var, Value);
        QDir::setCurrent(OldCwd);
    });
    // This also creates "home" itself, which must exist before it can become the working folder.
    QDir().mkpath(P(QStringLiteral("home/.local/share")));
    qputenv("HOME", QFile::encodeName(P(QStringLiteral("home"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(P(QStringLiteral("home/.local/share"))));
    ASSERT_TRUE(QDir::setCurrent(P(QStringLiteral("home"))));
    Write(QStringLiteral("theme/old/theme.ini"), "[x]");
    ASSERT_TRUE(FileOperation(P(QStringLiteral("theme/old")), QString(), FO_DELETE, 0, FOF_ALLOWUNDO));
    EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("theme/old"))));
    // The folder is moved whole, contents included, under its last name component. The trash keeps
    // the item in "files" and a record of the same name plus ".trashinfo" in "info".
    EXPECT_EQ(Read(QStringLiteral("home/.local/share/Trash/files/old/theme.ini")), "[x]");
    EXPECT_TRUE(QFileInfo::exists(P(QStringLiteral("home/.local/share/Trash/info/old.trashinfo"))));
}

}  // namespace
