// The pictures of a window made from the shipped defaults: every image index that the command
// table, the side bar, the status bar and the tab strip use is a real picture, not a blank cell
// and not one of the numbered tiles the strips once were (kept in fixtures/numbered-tiles/); the
// side bar's caption buttons show pictures; the bookmark editor shows a folder open while its row
// is.
#include "bookmarks/editor/BookmarkEditor.h"
#include "browser/commands/CommandTable.h"
#include "browser/frame/MainFrame.h"
#include "browser/frame/SideBar.h"
#include "browser/frame/StatusPanels.h"
#include "browser/window/MainBookmarkEditor.h"
#include "browser/window/MainServices.h"
#include "RUV/RuvImages.h"
#include "platform/ImageList.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/Pictures.h"
#include "support/StoreTesting.h"

#include <QAction>
#include <QDir>
#include <QIcon>
#include <QTest>
#include <QToolButton>
#include <set>

namespace {

class ShippedPicturesTest : public MainWindowFixture {
protected:
    // Every cell of the old strips.
    static std::vector<QImage> NumberedTiles()
    {
        std::vector<QImage> Tiles;
        for (const char* Name : {"main.bmp", "StatusBar.bmp", "SideBar.bmp", "BrowserTab.bmp"}) {
            TImageList L(16, 16);
            LoadImageStrip(L, QStringLiteral(WLX_FIXTURES "/numbered-tiles/") + QLatin1String(Name), clNone);
            for (int I = 0; I < L.Count(); ++I)
                Tiles.push_back(L.Image(I).convertToFormat(QImage::Format_ARGB32));
        }
        return Tiles;
    }
    // The faults a used cell must not have: missing, blank (next to no covered pixel), a filled
    // square, an old numbered tile.
    static std::string Fault(const TImageList* List, int Index, const std::vector<QImage>& Tiles)
    {
        if (!List || Index < 0 || Index >= List->Count())
            return "no such cell";
        const QImage Cell = List->Image(Index).convertToFormat(QImage::Format_ARGB32);
        int Covered = 0;
        for (int Y = 0; Y < Cell.height(); ++Y)
            for (int X = 0; X < Cell.width(); ++X)
                Covered += qAlpha(Cell.pixel(X, Y)) > 0;
        if (Covered < 12)
            return "blank";
        if (Covered > Cell.width() * Cell.height() - 12)
            return "a filled square";
        for (const QImage& Tile : Tiles)
            if (Tile == Cell)
                return "a numbered tile";
        return {};
    }
};

TEST_F(ShippedPicturesTest, EveryUsedImageIndexIsARealPicture)
{
    TDataFolder D;
    CopyShippedDefaults(D.Defaults);
    const std::vector<QImage> Tiles = NumberedTiles();
    ASSERT_GT(Tiles.size(), 60u);
    auto Main = NewWindow();

    struct TUse {
        TMainImageList List;
        int Index;
        QString What;
    };
    std::vector<TUse> Uses;
    for (const TCommandDef& C : CommandTable())
        if (C.ImageIndex >= 0)
            Uses.push_back({ilMain, C.ImageIndex, C.NameText()});
    for (int I = 0; I < SideBarPageCount; ++I)
        Uses.push_back({ilSideBar, I, TSideBar::PageHint(I)});
    for (int P = 0; P < MainStatusPanelCount; ++P)
        if (const int Image = StatusPanels::PanelCommand(P).Image; Image >= 0)
            Uses.push_back({ilStatusBar, Image, QStringLiteral("panel %1").arg(P)});
    using namespace StatusPanels;
    for (int Image : {int(imgPopupBlock), int(imgStatusText), int(imgGesture), int(imgZoom), int(imgSecure)})
        Uses.push_back({ilStatusBar, Image, QStringLiteral("status image %1").arg(Image)});
    for (int I = 0; I < 6; ++I)
        Uses.push_back({ilBrowserState, I, QStringLiteral("tab state %1").arg(I)});

    for (const TUse& U : Uses) {
        const std::string Where = U.What.toStdString() + " (image " + std::to_string(U.Index) + ")";
        EXPECT_EQ(Fault(Main->ImageList(U.List), U.Index, Tiles), "") << Where;
        if (U.List == ilStatusBar) {  // the dark form of a status image too
            EXPECT_EQ(Fault(Main->ImageList(ilStatusBarDisabled), U.Index, Tiles), "") << Where << " dark";
        }
    }

    // Two different cells of a strip that the window uses are two different pictures, and the
    // commands show theirs.
    for (TMainImageList L : {ilMain, ilSideBar, ilStatusBar, ilBrowserState}) {
        std::set<int> Indexes;
        for (const TUse& U : Uses)
            if (U.List == L)
                Indexes.insert(U.Index);
        const TImageList* List = Main->ImageList(L);
        ASSERT_NE(List, nullptr);
        for (int A : Indexes)
            for (int B : Indexes)
                if (A < B && A < List->Count() && B < List->Count()) {
                    EXPECT_NE(List->Image(A), List->Image(B)) << "strip " << int(L) << ": " << A << " and " << B;
                }
    }
    for (const TCommandDef& C : CommandTable()) {
        QAction* A = Main->FindAction(C.NameText());
        ASSERT_NE(A, nullptr) << C.NameText().toStdString();
        if (C.ImageIndex >= 0) {
            EXPECT_FALSE(A->icon().isNull()) << C.NameText().toStdString();
        }
    }
    Main->Terminate();
}

// The four buttons on the side bar's caption line are pictures, each its own, with no letter
// drawn in place of one.
TEST_F(ShippedPicturesTest, SideBarCaptionButtonsShowPictures)
{
    TDataFolder D;
    CopyShippedDefaults(D.Defaults);
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    std::vector<QImage> Shown;
    for (QToolButton* B : Main->Frame().SideBar().CaptionButtons()) {
        ASSERT_NE(B, nullptr);
        const std::string Name = B->objectName().toStdString();
        EXPECT_EQ(B->text(), QString()) << Name;
        const QImage Picture = B->icon().pixmap(B->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
        int Covered = 0;
        for (int Y = 0; Y < Picture.height(); ++Y)
            for (int X = 0; X < Picture.width(); ++X)
                Covered += qAlpha(Picture.pixel(X, Y)) > 0;
        EXPECT_GE(Covered, 12) << Name;
        EXPECT_LE(Picture.width(), B->width()) << Name;
        for (const QImage& Other : Shown)
            EXPECT_NE(Picture, Other) << Name;
        Shown.push_back(Picture);
    }
    Main->Terminate();
}

TEST_F(ShippedPicturesTest, BookmarkEditorShowsAnOpenFolderOpen)
{
    TDataFolder D;
    CopyShippedDefaults(D.Defaults);
    ASSERT_TRUE(WriteFileBytes(D.Data + QStringLiteral("Bookmark.xml"),
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"><folder folded=\"yes\"><title>F</title>"
                               "<bookmark href=\"http://127.0.0.1:1/a\"><title>a</title></bookmark></folder></xbel>\n"));
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    TformBookmarkEdit* Editor = BookmarkEditorOf(*Main);
    ASSERT_NE(Editor, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Editor->Tree() && Editor->vtBookmark->Model()->rowCount() == 1; }));

    // The strip holds an open form of every folder picture (the plain folder, the special ones).
    const std::vector<QImage> Tiles = NumberedTiles();
    const TImageList* Strip = Main->ImageList(ilBookmark);
    ASSERT_NE(Strip, nullptr);
    for (int I = 0; I < 8; ++I) {
        EXPECT_EQ(Fault(Strip, I + 12, Tiles), "") << "open folder " << I;
        if (I + 12 < Strip->Count()) {
            EXPECT_NE(Strip->Image(I + 12), Strip->Image(I)) << "folder " << I;
        }
    }

    // Opened by its key, the folder's row shows the open picture; closed again, the closed one.
    QTreeView* View = Editor->vtBookmark;
    const QModelIndex Row = View->model()->index(0, 0);
    const auto Shown = [&] {
        return View->model()->data(Row, Qt::DecorationRole).value<QPixmap>().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage Closed = Shown();
    ASSERT_FALSE(Closed.isNull());
    View->setFocus();
    View->setCurrentIndex(Row);
    QTest::keyClick(View, Qt::Key_Right);
    ASSERT_TRUE(View->isExpanded(Row));
    EXPECT_NE(Shown(), Closed);
    EXPECT_EQ(Shown(), Strip->Image(12).convertToFormat(QImage::Format_ARGB32));
    QTest::keyClick(View, Qt::Key_Left);
    ASSERT_FALSE(View->isExpanded(Row));
    EXPECT_EQ(Shown(), Closed);
    Main->Terminate();
}

}  // namespace
