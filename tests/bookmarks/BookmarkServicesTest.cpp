/*
 * Drives the popup menus and the icon loader without a main window. The first test fills a
 * bookmark menu, a launcher and a history menu, ties them to a recording host with
 * ConnectMenuHost, triggers the first item of each and reads back what the host received. The
 * second writes icon files into a temporary directory and asks LoadItemEditIcon to take or refuse
 * them.
 */
#include "support/StoreTesting.h"
#include "bookmarks/BookmarkServices.h"

#include "controls/IconObjs.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The main window as the menus see it.
class TFakeHost : public IMenuHost {
public:
    QString ActivePageURL() const override { return URL; }
    QString BookmarkFileName() const override { return FileName; }
    void OpenBookmark(const TBookmarkItemData& Data) override { Opened.push_back(Data); }
    void LoadBookmarkFile(const QString& Name) override { Switched << Name; }
    void StartProgram(const TLaunchCommand& Command) override { Started.push_back(Command); }

    QString URL;
    QString FileName;
    std::vector<TBookmarkItemData> Opened;
    QStringList Switched;
    std::vector<TLaunchCommand> Started;
};

// Gives null for an empty menu and for a first action that is no TTBCustomItem. The test triggers
// the result directly, so a menu has to be filled before it is passed here.
TTBCustomItem* FirstItem(const QMenu& M)
{
    return M.actions().isEmpty() ? nullptr : qobject_cast<TTBCustomItem*>(M.actions()[0]);
}

}  // namespace

TEST(MenuHost, MenusReachTheHost)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    TFakeHost Host;
    Host.URL = QStringLiteral("http://page.example/?q=a b");
    Host.FileName = Dir.filePath(QStringLiteral("my bookmarks.xml"));

    // A bookmark whose folder carries the page options.
    TTBBookmarkMenu Bookmarks;
    {
        TBookmarkMenuTree* T = Bookmarks.GetTree();
        auto* F = static_cast<TBookmarkFolderNode*>(T->AddNode(nullptr, amAddChildLast, ntFolder));
        F->SetCaption(QStringLiteral("f"));
        F->UseOptions = true;
        // Only the folder gets the lock; B is left without one. The lock expected in Host.Opened
        // therefore has to come from the folder.
        F->NavigateLock = true;
        auto* B = static_cast<TBookmarkItemNode*>(T->AddNode(F, amAddChildLast, ntItem));
        B->SetCaption(QStringLiteral("b"));
        B->Href = QStringLiteral("http://b.example/");
        // With special folder 0 at F, the first menu item is the bookmark b and not the folder f.
        T->GetRootNode()->SetSpecialFolderSilently(0, F);
    }
    QMenu BookmarkTarget;
    Bookmarks.SetTargetMenuItem(&BookmarkTarget);
    Bookmarks.Open();
    Bookmarks.CreateMenuItems();

    TTBLaunchMenu Launcher;
    TLaunchMacroList Macros = StandardLaunchMacros();
    Launcher.SetMacros(&Macros);
    auto* Tool = static_cast<TLaunchItemNode*>(Launcher.GetTree()->AddNode(nullptr, ntItem));
    Tool->SetCaption(QStringLiteral("tool"));
    Tool->Program = QStringLiteral("/bin/true");
    // One blank makes two arguments. Both inserted values hold a blank of their own, so splitting
    // after the macros are replaced would give more than two.
    Tool->Params = QStringLiteral("$BOOKMARK --at=$url");
    QMenu LaunchTarget;
    Launcher.SetTargetMenuItem(&LaunchTarget);
    Launcher.Open();
    Launcher.CreateMenuItems();

    TTBHistoryMenu History;
    History.AutoReduction = false;
    History.AddHistory(Dir.filePath(QStringLiteral("old.xml")));
    QMenu HistoryTarget;
    History.SetTargetMenuItem(&HistoryTarget);
    History.Open();
    History.Rebuild();

    // The host is connected after the items were made, so items that already exist must reach it
    // too.
    ConnectMenuHost(&Host, &Bookmarks, &Launcher, &History);
    FirstItem(BookmarkTarget)->trigger();
    FirstItem(LaunchTarget)->trigger();
    FirstItem(HistoryTarget)->trigger();

    ASSERT_EQ(Host.Opened.size(), 1u);
    EXPECT_EQ(Host.Opened[0].URL, QStringLiteral("http://b.example/"));
    EXPECT_TRUE(Host.Opened[0].NavigateLock);
    // Node 0 is the folder and node 1 the bookmark. Triggering the item also marks the bookmark as
    // visited.
    EXPECT_NE(static_cast<TBookmarkItemNode*>(Bookmarks.GetTree()->GetNode(1))->Visited, 0);
    ASSERT_EQ(Host.Started.size(), 1u);
    // The file name is one argument as it stands, blanks and all; no quotes are added.
    EXPECT_EQ(Host.Started[0].Arguments, (QStringList{Host.FileName, QStringLiteral("--at=") + Host.URL}));
    EXPECT_EQ(Host.Switched, QStringList{Dir.filePath(QStringLiteral("old.xml"))});
    EXPECT_EQ(Macros.Count(), 4);
    EXPECT_EQ(Macros.GetComment(3), QStringLiteral("ブックマークファイルのパス"));
}

TEST(ItemEditIcon, AtMostThreeIconsAndOnlyRealOnes)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    QImage Image(16, 16, QImage::Format_RGB32);
    Image.fill(Qt::red);
    QImage Mask(16, 16, QImage::Format_Mono);
    Mask.fill(0);
    TMemoryStream Ico;
    BuildIconStream(TIconBitmap{Image, 24}, Mask, Ico);
    const QString Good = Dir.filePath(QStringLiteral("good.ico"));
    EXPECT_TRUE(WriteFileBytes(Good, Ico.Bytes()));
    const QString Bad = Dir.filePath(QStringLiteral("bad.ico"));
    // The whole file is 6 + 16 = 22 bytes, so no image data follows.
    EXPECT_TRUE(WriteFileBytes(Bad, QByteArray("\0\0\1\0\xFF\xFF", 6) + QByteArray(16, '\xFF')));

    TAdvancedIcon Icon;
    EXPECT_FALSE(LoadItemEditIcon(Good, 3, Icon));
    EXPECT_TRUE(Icon.Empty());
    EXPECT_FALSE(LoadItemEditIcon(Bad, 0, Icon));
    EXPECT_FALSE(LoadItemEditIcon(Dir.filePath(QStringLiteral("missing.ico")), 0, Icon));
    EXPECT_TRUE(Icon.Empty());
    // The same file was refused with 3 and loads with 2, so the number alone decides.
    EXPECT_TRUE(LoadItemEditIcon(Good, 2, Icon));
    EXPECT_FALSE(Icon.Empty());
}
