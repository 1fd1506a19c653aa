/*
 * Builds a private directory tree for theme tests, with a theme folder and a program folder side
 * by side, and fills it through static helpers that write pictures, text and ini trees. The second
 * class points the pointers of TThemeTargets at controls it owns itself, so theme code can run
 * without a main window. A test writes its input first, then hands the paths or the targets to the
 * code under test. The targets hold a reference to the folder object, which therefore has to
 * outlive them.
 */
#pragma once
// A theme folder made in the test's temporary folder, and targets that are loose controls.

#include "Common/IniTrees.h"
#include "RUV/RuvClasses.h"
#include "controls/FlatSpdBtns.h"
#include "controls/FlatTabs.h"
#include "controls/GaugePlus.h"
#include "controls/RuvStatusBar.h"
#include "controls/altSplitter.h"
#include "themes/ThemeTargets.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

class TThemeFolderFixture {
public:
    TThemeFolderFixture()
    {
        // ASSERT_ macros cannot be used in a constructor, so a failure here is recorded and the
        // lines below still run.
        EXPECT_TRUE(FTemp.isValid());
        QDir(FTemp.path()).mkpath(QStringLiteral("theme"));
        QDir(FTemp.path()).mkpath(QStringLiteral("prog/default"));
    }
    // With trailing "/".
    QString Theme() const { return FTemp.path() + QStringLiteral("/theme/"); }
    QString Program() const { return FTemp.path() + QStringLiteral("/prog/"); }
    QString Root() const { return FTemp.path() + u'/'; }

    // A strip of Count square cells of Height pixels, each cell filled with its own colour;
    // written as BMP under Path (a full path).
    static void WriteStrip(const QString& Path, int Count, int Height = 16)
    {
        QDir().mkpath(QFileInfo(Path).absolutePath());
        QImage Strip(Count * Height, Height, QImage::Format_RGB32);
        // Cells differ in red alone: cell 0 has 0, cell 1 has 10, and cell 25 is back at 0, so
        // colours stay distinct for up to 25 cells.
        for (int I = 0; I < Count; ++I)
            for (int Y = 0; Y < Height; ++Y)
                for (int X = 0; X < Height; ++X)
                    Strip.setPixel(I * Height + X, Y, qRgb(10 * I % 250, 100, 200));
        // A fatal failure returns from this helper, not from the test that called it.
        ASSERT_TRUE(Strip.save(Path, "BMP"));
    }
    static void WriteText(const QString& Path, const QByteArray& Text)
    {
        QDir().mkpath(QFileInfo(Path).absolutePath());
        QFile F(Path);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Text);
    }
    // A BMP header that claims Width x Height at 24 bits, followed by a few bytes of pixels.
    static void WriteHugeBmpHeader(const QString& Path, int Width, int Height)
    {
        QByteArray B(54, '\0');
        // Stores V with the low byte first: 30000 is 0x7530 and becomes 30 75 00 00.
        auto Put32 = [&B](int At, uint32_t V) {
            for (int I = 0; I < 4; ++I)
                B[At + I] = char((V >> (8 * I)) & 0xFF);
        };
        B[0] = 'B';
        B[1] = 'M';
        // The size field is truthful, 118 bytes, so the dimensions alone promise more than the
        // file holds.
        Put32(2, 54 + 64);
        Put32(10, 54);
        Put32(14, 40);
        Put32(18, uint32_t(Width));
        Put32(22, uint32_t(Height));
        B[26] = 1;
        B[28] = 24;
        B.append(QByteArray(64, '\x7F'));
        WriteText(Path, B);
    }

    // An ini tree of Text; the section Name.
    static std::unique_ptr<TIniTree> Ini(const QByteArray& Text)
    {
        auto Tree = TCustomTree::New<TIniTree>();
        TMemoryStream M(QByteArray("\xEF\xBB\xBF") + Text);
        Tree->LoadFromStream(&M);
        return Tree;
    }
    // The node belongs to Tree, so the caller keeps the tree alive while using it. A missing
    // section is recorded as a failure, but the call still returns.
    static TIniNode* Section(TIniTree& Tree, const QString& Name)
    {
        TIniNode* S = nullptr;
        EXPECT_TRUE(Tree.FindSection(Name, S)) << qPrintable(Name);
        return S;
    }

private:
    // Deletes the folder with its contents on destruction, so paths handed out earlier are dead
    // after that.
    QTemporaryDir FTemp;
};

// Every component as a loose control; calls that the main window would answer are recorded.
class TFakeTargets : public TThemeTargets {
public:
    explicit TFakeTargets(const TThemeFolderFixture& Folder) : FFolder(Folder)
    {
        imgsMain = &Main;
        imgsMainDisabled = &MainDisabled;
        panelBrowser = &Browser;
        tabsBrowser = &BrowserTabs;
        BrowserTabs.SetImages(&BrowserState);
        // One array serves both sets: buttons 0 to 3 go to the tab control, 4 to 7 to the side bar
        // caption.
        for (size_t I = 0; I < 4; ++I) {
            TabControlButtons[I] = &Buttons[I];
            SideBarCaptionButtons[I] = &Buttons[4 + I];
        }
        panelTabsController = &TabsController;
        tabsSideBar = &SideTabs;
        pagesSideBar = &SidePages;
        // Both side bar controls share one list, so a strip loaded through either changes the
        // images of both.
        SideTabs.SetImages(&SideBar);
        SidePages.SetImages(&SideBar);
        imgsSideBar = &SideBar;
        SideBarCaptionResources = &Caption;
        SideBarCaption = &CaptionBox;
        Splitter1 = &Splitter;
        stbarMain = &StatusBar;
        for (int I = 0; I < 15; ++I)
            StatusBar.Panels().Add();
        imgsStatusBar = &StatusImages;
        imgsStatusBarDisabled = &StatusImagesDisabled;
        ProgressBar = &Gauge;
        vtGroups = &Groups;
        vtBrowsers = &Browsers;
        vtHistory = &History;
        vtRecentry = &Recentry;
        vtSearchResult = &SearchResult;
        vtBookmark = &Bookmark;
        imgsBookmark = &BookmarkImages;
        imgsBookmarkHot = &BookmarkHot;
    }
    QString ThemeFolder() const override { return FFolder.Theme(); }
    QString ProgramFolder() const override { return FFolder.Program(); }
    // Joined into one entry, so a single comparison covers both texts and their order.
    void ShowThemeError(const QString& Text1, const QString& Text2) override { Errors << Text1 + u'|' + Text2; }
    void BeginMainImagesUpdate() override { Calls << QStringLiteral("begin"); }
    void EndMainImagesUpdate() override { Calls << QStringLiteral("end"); }
    void SetTrayIcon(const QIcon& Icon) override
    {
        Calls << QStringLiteral("tray");
        TThemeTargets::SetTrayIcon(Icon);
    }
    void RestoreTrayIcon() override
    {
        Calls << QStringLiteral("tray-restore");
        TThemeTargets::RestoreTrayIcon();
    }

    QStringList Errors;
    QStringList Calls;
    TImageList Main, MainDisabled, BrowserState, SideBar, StatusImages, StatusImagesDisabled, BookmarkImages,
        BookmarkHot, GroupImages;
    // These are real widgets, so a QApplication must exist before the object is made.
    QWidget Browser, TabsController, CaptionBox;
    TFlatTabControl BrowserTabs, SideTabs;
    TFlatPageControl SidePages;
    TFlatSpeedButton Buttons[8];
    TSideBarCaptionResources Caption;
    TaltSplitter Splitter{alLeft};
    TRuvStatusBar StatusBar;
    TGaugePlus Gauge;
    // Groups and Bookmark take the addresses of image lists declared above them. Members are
    // destroyed in reverse order, so the lists outlive the trees; keep that order.
    TThemeTree Groups{nullptr, &GroupImages}, Browsers, History, Recentry, SearchResult, Bookmark{nullptr, &BookmarkImages};

private:
    const TThemeFolderFixture& FFolder;
};
