/*
 * Checks the menu of recently used files through three views of the same list: the stored names in
 * Files, the actions built into a QMenu, and the saved stream. The fixture connects menu and
 * target and opens it, after which each change to the list shows up in the target's actions. The
 * newest entry comes first, so the tests add files in the reverse of the order they expect to see.
 */
#include "bookmarks/BookmarkFileHistoryMenus.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include "support/MenuItems.h"

#include <gtest/gtest.h>

namespace {

struct THistoryFixture : testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Menu.SetTargetMenuItem(&Target);
        Menu.Open();
    }
    // A file that exists, so AutoReduction keeps it.
    QString Make(const QString& Name)
    {
        const QString Path = Dir.filePath(Name);
        QFile F(Path);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        return Path;
    }
    QStringList Texts() const { return ItemTexts(&Target); }
    QTemporaryDir Dir;
    QMenu Target;
    // Declared after Target, so it is destroyed first and never outlives the menu it points to.
    TTBHistoryMenu Menu;
};

}  // namespace

TEST_F(THistoryFixture, ListRules)
{
    // One file more than the list holds: f32, added last, is at 0 and f1 at 31.
    for (int I = 0; I < 33; ++I)
        Menu.AddHistory(Make(QStringLiteral("f%1.xml").arg(I)));
    ASSERT_EQ(Menu.Files().Count(), 32);
    EXPECT_EQ(Menu.Files()[0], Dir.filePath(QStringLiteral("f32.xml")));
    EXPECT_EQ(Menu.Files()[31], Dir.filePath(QStringLiteral("f1.xml")));  // f0 dropped

    // The top entry again (in other letters, padded): nothing changes, nothing is rebuilt.
    const QPointer<QAction> First = Target.actions().value(0);
    Menu.AddHistory(QStringLiteral("  ") + Dir.filePath(QStringLiteral("F32.XML")) + QStringLiteral("\t"));
    // A rebuild would have replaced the action, so the same pointer shows that none took place.
    EXPECT_EQ(Target.actions().value(0), First.data());
    EXPECT_EQ(Menu.Files().Count(), 32);

    // The third moves to the top, the others keep their order.
    Menu.AddHistory(Dir.filePath(QStringLiteral("f30.xml")));
    // The list began f32, f31, f30; taking out f30 and putting it in front gives f30, f32, f31.
    EXPECT_EQ(Menu.Files()[0], Dir.filePath(QStringLiteral("f30.xml")));
    EXPECT_EQ(Menu.Files()[1], Dir.filePath(QStringLiteral("f32.xml")));
    EXPECT_EQ(Menu.Files()[2], Dir.filePath(QStringLiteral("f31.xml")));
    Menu.AddHistory(QStringLiteral(" \r\n"));
    EXPECT_EQ(Menu.Files().Count(), 32);

    // The name differs in case from the stored one and is still found.
    Menu.RemoveHistory(Dir.filePath(QStringLiteral("F30.xml")));
    EXPECT_EQ(Menu.Files()[0], Dir.filePath(QStringLiteral("f32.xml")));
    EXPECT_EQ(Menu.HistoryTree()->IndexOfFileName(Dir.filePath(QStringLiteral("f30.xml"))), -1);
    EXPECT_EQ(Menu.HistoryTree()->IndexOfFileName(Dir.filePath(QStringLiteral("F32.XML"))), 0);
}

TEST_F(THistoryFixture, CaptionsAndCount)
{
    // Counting down makes f0 the newest, so each file's number equals its position in the menu.
    for (int I = 11; I >= 0; --I)
        Menu.AddHistory(Make(QStringLiteral("f%1 & co.xml").arg(I)));
    // HistoryNum 8: eight items numbered 0 to 7 with the digit as accelerator; "&" doubled.
    ASSERT_EQ(Target.actions().size(), 8);
    EXPECT_EQ(Texts()[0], QStringLiteral("&0 ") + Dir.filePath(QStringLiteral("f0 && co.xml")));
    EXPECT_EQ(Texts()[7], QStringLiteral("&7 ") + Dir.filePath(QStringLiteral("f7 && co.xml")));
    // The status tip is plain text without accelerators, so its "&" stays single.
    EXPECT_EQ(Target.actions()[0]->statusTip(), Dir.filePath(QStringLiteral("f0 & co.xml")));

    Menu.SetHistoryNum(-1);
    EXPECT_EQ(Menu.HistoryNum(), 8);
    // 50 is cut to the list's limit of 32, but only 12 files exist, so 12 items appear.
    Menu.SetHistoryNum(50);
    EXPECT_EQ(Menu.HistoryNum(), 32);
    ASSERT_EQ(Target.actions().size(), 12);
    // From 10 on the number has no accelerator.
    EXPECT_EQ(Texts()[10], QStringLiteral("10 ") + Dir.filePath(QStringLiteral("f10 && co.xml")));

    // A file deleted meanwhile is gone at the next build, and from the saved list.
    QFile::remove(Dir.filePath(QStringLiteral("f3 & co.xml")));
    Menu.Rebuild();
    EXPECT_EQ(Target.actions().size(), 11);
    EXPECT_EQ(Menu.Files().Count(), 11);
}

TEST_F(THistoryFixture, ChoosingAFile)
{
    const QString A = Make(QStringLiteral("a.xml")), B = Make(QStringLiteral("b.xml"));
    Menu.AddHistory(A);
    Menu.AddHistory(B);
    QStringList Chosen;
    Menu.OnSelected = [&](TBaseMenuCreator*, const QString& F) { Chosen << F; };
    // B was added last and is on top, so the second item is A.
    Target.actions()[1]->trigger();
    EXPECT_EQ(Chosen, QStringList{A});
    EXPECT_EQ(Menu.Files()[0], A);  // AutoClimb
    Menu.AutoClimb = false;
    // The climb has reordered the items as well, so the second one is now B.
    Target.actions()[1]->trigger();
    EXPECT_EQ(Chosen.last(), B);
    EXPECT_EQ(Menu.Files()[0], A);
}

TEST_F(THistoryFixture, FileForm)
{
    const QString A = Make(QStringLiteral("ブック.xml")), B = Make(QStringLiteral("b.xml"));
    Menu.AddHistory(A);
    Menu.AddHistory(B);
    TMemoryStream S;
    Menu.SaveToStream(&S);
    const QByteArray Bytes = S.Bytes();
    // Newest first, with a line end after the last name too.
    const QString Expected = B + QStringLiteral("\r\n") + A + QStringLiteral("\r\n");
    // The byte order mark FF FE, then two bytes for each UTF-16 unit.
    EXPECT_EQ(Bytes, QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(Expected.utf16()), Expected.size() * 2));

    // Read back in every accepted form; blank lines are no entries.
    const QByteArray Utf8 = (B + QStringLiteral("\n\n") + A + QStringLiteral("\n")).toUtf8();
    // The saved bytes themselves, and UTF-8 with its own mark and bare line feeds.
    for (const QByteArray& In : {Bytes, QByteArray(QByteArray("\xEF\xBB\xBF") + Utf8)}) {
        TTBHistoryMenu Other;
        TMemoryStream M(In);
        Other.LoadFromStream(&M);
        ASSERT_EQ(Other.Files().Count(), 2);
        // The file's order is kept; adding the lines one by one as new entries would have put A
        // first.
        EXPECT_EQ(Other.Files()[0], B);
        EXPECT_EQ(Other.Files()[1], A);
    }
}
