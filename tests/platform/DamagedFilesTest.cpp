#include "platform/DamagedFiles.h"

#include "platform/Classes.h"
#include "platform/WideStrings.h"

#include "support/StoreTesting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray Read(const QString& Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<unreadable>");
}

}  // namespace

TEST(DamagedFiles, TextDamageTellsWholeTextFromDamagedBytes)
{
    const QByteArray List = Utf16File(QStringLiteral("http://a.example/\r\n広告\r\n"));
    QByteArray Random(512, '\0');
    for (int I = 0; I < Random.size(); ++I)
        Random[I] = char((I * 197 + 89) % 251);
    const struct {
        const char* Name;
        QByteArray Bytes;
        bool Damaged;
    } Cases[] = {
        {"empty", QByteArray(), false},
        {"byte-order mark alone", QByteArray("\xFF\xFE", 2), false},
        {"UTF-16 list", List, false},
        {"UTF-16 big-endian", QByteArray("\xFE\xFF\x00" "a\x00\r\x00\n", 8), false},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF[S]\r\nk=\xE3\x81\x82\r\n"), false},
        {"code page 932", QByteArray("[S]\r\nk=\x82\xA0\r\n"), false},
        {"ASCII lines", QByteArray("a\nb\n"), false},
        {"cut at an odd byte", List.left(List.size() - 1), true},
        {"cut inside a line", List.left(List.size() - 6), true},
        {"ASCII cut inside a line", QByteArray("a\nb"), true},
        {"NUL inside UTF-16", Utf16File(QStringLiteral("a")) + QByteArray("\0\0\r\0\n\0", 6), true},
        {"NUL inside bytes", QByteArray("a\0b\n", 4), true},
        {"lone surrogate", Utf16File(QString(QChar(0xD800)) + QStringLiteral("\r\n")), true},
        {"UTF-8 mark then other bytes", QByteArray("\xEF\xBB\xBF\xFF\xFE\n"), true},
        {"random bytes", Random, true},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(!TextFileDamage(C.Bytes).isEmpty(), C.Damaged) << C.Name << ": " << TextFileDamage(C.Bytes).toStdString();
}

// A damaged file is copied aside once before the first save over it; a copy of the same bytes
// is not made again, other bytes get a copy of their own, and an empty file needs none.
TEST(DamagedFiles, DamagedFileIsKeptOnceBeforeTheSave)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("List.ini"));
    const QByteArray Cut = Utf16File(QStringLiteral("one\r\ntwo\r\nthr"));
    EXPECT_TRUE(WriteFileBytes(Name, Cut));
    TWideStringList L;
    L.LoadFromFile(Name);
    CheckTextFile(Name);  // as the loader of a side file does
    EXPECT_TRUE(IsNotedDamaged(Name));
    L.Add(QStringLiteral("new"));
    L.SaveToFile(Name);
    EXPECT_EQ(Read(Name + QStringLiteral(".bad")), Cut);
    EXPECT_FALSE(IsNotedDamaged(Name));
    EXPECT_TRUE(TextFileDamage(Read(Name)).isEmpty());
    L.SaveToFile(Name);  // its damage was handled by the first save
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).size(), 2);

    // The same damage again (the user put the old file back): no second copy.
    EXPECT_TRUE(WriteFileBytes(Name, Cut));
    L.LoadFromFile(Name);
    CheckTextFile(Name);  // as the loader of a side file does
    L.SaveToFile(Name);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).size(), 2);

    // Other damaged bytes: a copy of their own; a folder in the way is passed over.
    const QByteArray Nul = Utf16File(QStringLiteral("x")) + QByteArray("\0\0\r\0\n\0", 6);
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("List.ini-2.bad")));
    EXPECT_TRUE(WriteFileBytes(Name, Nul));
    L.LoadFromFile(Name);
    CheckTextFile(Name);  // as the loader of a side file does
    L.SaveToFile(Name);
    EXPECT_EQ(Read(Name + QStringLiteral(".bad")), Cut);
    EXPECT_EQ(Read(Name + QStringLiteral("-3.bad")), Nul);

    // Empty: nothing to keep.
    const QString Empty = Dir.filePath(QStringLiteral("Empty.ini"));
    EXPECT_TRUE(WriteFileBytes(Empty, QByteArray()));
    NoteDamagedFile(Empty, QStringLiteral("test"));
    EXPECT_TRUE(KeepDamagedFile(Empty).isEmpty());
    EXPECT_FALSE(QFile::exists(Empty + QStringLiteral(".bad")));
}

// A note ends with a later read that finds the file whole (the user mended it, or a save wrote
// it anew): the save after that keeps no copy of the good bytes. A read of damaged bytes again
// notes it again.
TEST(DamagedFiles, LaterWholeReadClearsTheNote)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("theme.ini"));
    const QByteArray Damaged = QByteArray("[Main]\r\nworkArea.Color=#01") + '\0' + "203\r\n";
    const QByteArray Whole("; Ajisai\r\n[Main]\r\nworkArea.Color=#010203\r\n");
    EXPECT_TRUE(WriteFileBytes(Name, Damaged));
    EXPECT_TRUE(CheckTextBytes(Name, Read(Name)));
    EXPECT_TRUE(WriteFileBytes(Name, Whole));
    EXPECT_FALSE(CheckTextBytes(Name, Read(Name)));
    EXPECT_FALSE(IsNotedDamaged(Name));
    EXPECT_TRUE(KeepDamagedFile(Name).isEmpty());
    EXPECT_FALSE(QFile::exists(Name + QStringLiteral(".bad")));

    EXPECT_TRUE(WriteFileBytes(Name, Damaged));
    EXPECT_TRUE(CheckTextBytes(Name, Read(Name)));
    EXPECT_EQ(KeepDamagedFile(Name), Name + QStringLiteral(".bad"));
    EXPECT_EQ(Read(Name + QStringLiteral(".bad")), Damaged);
}

// When no copy can be made the save raises and the damaged file stays as it is.
TEST(DamagedFiles, SaveWithoutACopyLeavesTheFile)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("List.ini"));
    const QByteArray Cut = Utf16File(QStringLiteral("one\r\ntw"));
    EXPECT_TRUE(WriteFileBytes(Name, Cut));
    for (int I = 1; I <= 100; ++I)
        EXPECT_TRUE(WriteFileBytes(I == 1 ? Name + QStringLiteral(".bad") : Name + QStringLiteral("-%1.bad").arg(I), "other"));
    TWideStringList L;
    L.LoadFromFile(Name);
    CheckTextFile(Name);  // as the loader of a side file does
    L.Add(QStringLiteral("new"));
    EXPECT_THROW(L.SaveToFile(Name), EFCreateError);
    EXPECT_EQ(Read(Name), Cut);
    QFile::remove(Name + QStringLiteral("-100.bad"));
    L.SaveToFile(Name);
    EXPECT_EQ(Read(Name + QStringLiteral("-100.bad")), Cut);
}

// A save over a file that another program changed since this process read or wrote it keeps
// the other program's bytes beside it as "<name>.theirs" (numbered like the damaged copies,
// each version once); a file the process read or wrote itself and nobody touched gets no copy.
TEST(DamagedFiles, FileChangedSinceItWasReadIsKeptBesideBeforeTheSave)
{
    const QByteArray Theirs = Utf16File(QStringLiteral("theirs\r\n"));
    const struct {
        const char* Name;
        // What the other program does between the read (or the first save) and the save.
        std::function<bool(const QString& File)> Change;
        bool Kept;
    } Cases[] = {
        {"rewritten in place", [&](const QString& F) { return WriteFileBytes(F, Theirs); }, true},
        {"replaced by a rename",
         [&](const QString& F) { return WriteFileBytes(F + QStringLiteral(".new"), Theirs) && ::rename(QFile::encodeName(F + ".new"), QFile::encodeName(F)) == 0; },
         true},
        {"removed", [](const QString& F) { return QFile::remove(F); }, false},
        {"left alone", [](const QString&) { return true; }, false},
    };
    for (const bool AfterOwnSave : {false, true}) {
        for (const auto& C : Cases) {
            SCOPED_TRACE(C.Name);
            SCOPED_TRACE(AfterOwnSave);
            QTemporaryDir Dir;
            const QString Name = Dir.filePath(QStringLiteral("List.ini"));
            ASSERT_TRUE(WriteFileBytes(Name, Utf16File(QStringLiteral("mine\r\n"))));
            TWideStringList L;
            L.LoadFromFile(Name);
            L.Add(QStringLiteral("more"));
            if (AfterOwnSave)
                L.SaveToFile(Name);
            ASSERT_TRUE(C.Change(Name));
            L.SaveToFile(Name);
            EXPECT_EQ(QFile::exists(Name + QStringLiteral(".theirs")), C.Kept);
            if (C.Kept) {
                EXPECT_EQ(Read(Name + QStringLiteral(".theirs")), Theirs);
            }
            EXPECT_NE(Read(Name), Theirs);
            // The save's own file is what the process knows from now on: no copy of it.
            L.SaveToFile(Name);
            EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).size(), C.Kept ? 2 : 1);
        }
    }

    // A file the loader found missing, created by another program before the save; and a second
    // other version of a file kept once already gets a copy of its own.
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("Other.ini"));
    TWideStringList L;
    NoteFileRead(Name);
    ASSERT_TRUE(WriteFileBytes(Name, Theirs));
    L.SaveToFile(Name);
    EXPECT_EQ(Read(Name + QStringLiteral(".theirs")), Theirs);
    const QByteArray Second = Utf16File(QStringLiteral("second\r\n"));
    ASSERT_TRUE(WriteFileBytes(Name, Second));
    L.SaveToFile(Name);
    EXPECT_EQ(Read(Name + QStringLiteral(".theirs")), Theirs);
    EXPECT_EQ(Read(Name + QStringLiteral("-2.theirs")), Second);
}
