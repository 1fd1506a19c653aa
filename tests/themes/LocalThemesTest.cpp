/*
 * Feeds theme texts to a theme manager and checks what changes in a set of fake targets. A test
 * writes the pictures it needs into the fixture's folders, passes sections and keys to Apply and
 * then reads the targets in T. The manager lives for one Apply, while F and T last for the whole
 * test, so a second Apply starts from what the first one left. Several tests use that to check
 * fallbacks and values that stay. Pictures must be on disk before the Apply that names them. The
 * last test goes through LoadCurrentTheme, which finds its text in the theme folder itself.
 */
#include "themes/LocalThemes.h"

#include "RUV/RuvClasses.h"
#include "themes/ThemeFixture.h"

#include <QFile>

namespace {

class LocalThemesTest : public ::testing::Test {
protected:
    // Must stay above T: members are built in the order of declaration and destroyed in reverse,
    // so the folders exist before the targets take them and outlast them.
    TThemeFolderFixture F;
    TFakeTargets T{F};

    // Builds a fresh manager for one text. Nothing is caught here, so an exception from
    // ApplyStream reaches the test, which the error tests depend on.
    void Apply(const QByteArray& Text)
    {
        TWendlarixThemeManager M(T);
        // The three bytes are the UTF-8 byte order mark, put in front so that the stream starts
        // the way a marked UTF-8 file does.
        TMemoryStream S(QByteArray("\xEF\xBB\xBF") + Text);
        M.ApplyStream(&S);
    }
};

// Sections go in name order without regard to case, the switches skip theirs, unknown names
// and "Toolbar" change nothing.
TEST_F(LocalThemesTest, SectionsApplyInNameOrderAndSwitchesSkip)
{
    // "color=bad" would raise a conversion error if [Foo] or [Toolbar] were applied, so getting
    // past this call already shows that both are passed over.
    Apply("[StatusBar]\nColor=#000001\n[Bookmark]\ncolor=#000002\n[main]\nworkArea.Color=#000003\n"
          "[Foo]\ncolor=bad\n[Toolbar]\ncolor=bad\n");
    // Text colours are #RRGGBB but a TColor holds blue in the high byte and red in the low one:
    // #000001 is blue 1 and reads back as 0x010000.
    EXPECT_EQ(T.StatusBar.Color(), 0x010000u);
    EXPECT_EQ(T.Bookmark.Appearance().Color, 0x020000u);
    EXPECT_EQ(T.Browser.palette().color(QPalette::Window), QColor(0, 0, 3));

    struct Case {
        const char* Switch;
        bool Applied;
    } Cases[] = {{"@Enabled=False", false}, {"@Enabled=0", false}, {"@Enabled=1", true},
                 {"@Enabled=true", true},   {"", true},             {"@LoadSection=False", false},
                 {"@LoadSection=True", true}};
    for (const Case& C : Cases) {
        // T keeps its state between cases. Without this reset the 40 of an applied case would
        // still be there when the next case skips its section, and the skip would look like a
        // failure.
        T.History.Appearance().Indent = 1;
        // The switch stands after the indent key, so it must hold for the section as a whole and
        // not just for the keys below it. The empty switch is the plain case, which applies.
        Apply(QByteArray("[History]\nindent=40\n") + C.Switch + "\n");
        EXPECT_EQ(T.History.Appearance().Indent, C.Applied ? 40 : 1) << C.Switch;
    }
}

TEST_F(LocalThemesTest, FirstErrorStopsLaterSectionsAndKeys)
{
    try {
        // Sorted by name the sections run Bar, Bookmark, BrowserTab, Groups, Main, StatusBar.
        // Bookmark fails on its colour, so the four after it must keep their old values, even
        // StatusBar, which is written first in the text.
        Apply("[StatusBar]\nColor=#0000FF\n[Bookmark]\ncolor=nocolour\nindent=50\n[BrowserTab]\n"
              "Colors.HotTabColor=#FF0000\n[Bar]\n[Groups]\nindent=33\n[Main]\nworkArea.Color=#010101\n");
        FAIL() << "the colour error must reach the caller";
    } catch (const EConvertError& E) {
        // The Japanese text says that 'nocolour' is not an integer. It is compared in full, so a
        // new wording has to be changed here too.
        EXPECT_EQ(E.Message(), QStringLiteral("'nocolour' は整数ではありません"));
    }
    EXPECT_NE(T.BrowserTabs.Colors()->HotTabColor(), clRed);
    EXPECT_NE(T.StatusBar.Color(), 0xFF0000u);  // StatusBar sorts after Bookmark
    // 18 is the indent from before the Apply; 33 would mean that [Groups] had run after the error.
    EXPECT_EQ(T.Groups.Appearance().Indent, 18);
    EXPECT_FALSE(T.Browser.autoFillBackground());
    // A count of 0 shows that the tree's updates were closed again although the error left the
    // section halfway. A count left above 0 would keep the tree frozen.
    EXPECT_EQ(T.Bookmark.UpdateCount(), 0);
}

TEST_F(LocalThemesTest, DuplicateSectionsMergeAndLastKeyWins)
{
    // The three blocks act as one section, the lower-case one included: indent goes 10, 12, 14 and
    // ends at 14, while margin, given just once, keeps its 3.
    Apply("[History]\nindent=10\nmargin=3\n[History]\nindent=12\n[history]\nindent=14\n");
    EXPECT_EQ(T.History.Appearance().Indent, 14);
    EXPECT_EQ(T.History.Appearance().Margin, 3);

    // A list section of a component's name acts as keys without values.
    ASSERT_TRUE(T.StatusBar.SizeGrip());
    // SizeGrip comes without a value, which does not count as "True", so the grip goes off. The
    // assertion above makes sure it was on before, or the test would prove nothing.
    Apply("<StatusBar>\nSizeGrip\n");
    EXPECT_FALSE(T.StatusBar.SizeGrip());
}

TEST_F(LocalThemesTest, TreeSectionsReachTheirTrees)
{
    // The strips hold 4 and 2 pictures, so the count alone tells which file was loaded.
    TThemeFolderFixture::WriteStrip(F.Theme() + "g.bmp", 4);
    TThemeFolderFixture::WriteStrip(F.Program() + "Group.bmp", 2);
    // Six different indents make a section that reaches the wrong tree show up at once.
    Apply("[Groups]\nindent=1\nimages=g.bmp\n[BrowserTree]\nindent=2\n[History]\nindent=3\n"
          "[Recentry]\nindent=4\n[SearchResult]\nindent=5\n[Bookmark]\nindent=6\n");
    EXPECT_EQ(T.Groups.Appearance().Indent, 1);
    EXPECT_EQ(T.Browsers.Appearance().Indent, 2);
    EXPECT_EQ(T.History.Appearance().Indent, 3);
    EXPECT_EQ(T.Recentry.Appearance().Indent, 4);
    EXPECT_EQ(T.SearchResult.Appearance().Indent, 5);
    EXPECT_EQ(T.Bookmark.Appearance().Indent, 6);
    EXPECT_EQ(T.GroupImages.Count(), 4);
    Apply("[Groups]\nimages=gone.bmp\n");
    EXPECT_EQ(T.GroupImages.Count(), 2) << "the groups fall back to Group.bmp of the program folder";
}

TEST_F(LocalThemesTest, MainImagesHotImagesWorkAreaAndTray)
{
    // 20, 6 and 3 pictures tell the theme's strip, the hot strip and the program's default strip
    // apart by their counts.
    TThemeFolderFixture::WriteStrip(F.Theme() + "tb.bmp", 20);
    TThemeFolderFixture::WriteStrip(F.Theme() + "hot.bmp", 6);
    TThemeFolderFixture::WriteStrip(F.Program() + "default/main.bmp", 3);
    QImage Icon(16, 16, QImage::Format_ARGB32);
    Icon.fill(Qt::blue);
    ASSERT_TRUE(Icon.save(F.Theme() + "tray.png", "PNG"));

    Apply("[Main]\nimages=tb.bmp\nimages.Highlight=hot.bmp\nworkArea.Color=#404040\nTaskTray.Icon=tray.png\n");
    EXPECT_EQ(T.Main.Count(), 20);
    EXPECT_EQ(T.Main.Width(), 16);
    // ASSERT, because the next line dereferences the pointer; a null there would crash the whole
    // test program.
    ASSERT_NE(T.MainHotImages(), nullptr);
    EXPECT_EQ(T.MainHotImages()->Count(), 6);
    EXPECT_EQ(T.Browser.palette().color(QPalette::Window), QColor(0x40, 0x40, 0x40));
    EXPECT_FALSE(T.TrayIcon().isNull());
    EXPECT_EQ(T.TrayIconTag, 1);

    // Missing files are no errors: the main list falls back to default/main.bmp of the program
    // folder, the hot list is taken away and the tray icon is cleared.
    Apply("[Main]\nimages=none.bmp\nimages.Highlight=none.bmp\nTaskTray.Icon=none.ico\n");
    EXPECT_EQ(T.Main.Count(), 3);
    EXPECT_EQ(T.MainHotImages(), nullptr);
    EXPECT_TRUE(T.TrayIcon().isNull());
    // The tag is 1 after a loaded icon and also after a missing one. An icon file that is there
    // but unreadable leaves it at 0, as the next test shows.
    EXPECT_EQ(T.TrayIconTag, 1);
    // The log covers both Apply runs. The tray step falls between "begin" and "end" each time, as
    // "tray" with an icon and as "tray-restore" without one.
    EXPECT_EQ(T.Calls, (QStringList{"begin", "tray", "end", "begin", "tray-restore", "end"}));
}

// An unreadable picture under "images", "images.Disabled" or "TaskTray.Icon" is shown and the
// section goes on; under "images.Highlight" it stops the theme. The users are thawed either way.
TEST_F(LocalThemesTest, MainShowsPictureErrorsAndGoesOn)
{
    TThemeFolderFixture::WriteText(F.Theme() + "notanicon.txt", "text");
    TThemeFolderFixture::WriteHugeBmpHeader(F.Theme() + "huge.bmp", 30000, 30000);
    Apply("[Main]\nTaskTray.Icon=notanicon.txt\nimages=huge.bmp\nworkArea.Color=#010203\n");
    // ASSERT guards the two index accesses that follow.
    ASSERT_EQ(T.Errors.size(), 2);
    // The images error comes first although the icon key is first in the text, so the order of
    // work in [Main] does not follow the order of its keys.
    EXPECT_TRUE(T.Errors[0].endsWith(u"|huge.bmp")) << qPrintable(T.Errors[0]);
    EXPECT_TRUE(T.Errors[1].endsWith(u"|notanicon.txt")) << qPrintable(T.Errors[1]);
    EXPECT_EQ(T.Browser.palette().color(QPalette::Window), QColor(1, 2, 3));
    EXPECT_EQ(T.TrayIconTag, 0);

    // The log still holds the first Apply and has to be emptied before the next one is compared.
    T.Calls.clear();
    EXPECT_THROW(Apply("[Main]\nimages.Highlight=notanicon.txt\n"), EInvalidGraphic);
    // "end" is logged even though the exception leaves the section, which is the proof that the
    // users were thawed.
    EXPECT_EQ(T.Calls, (QStringList{"begin", "end"}));
}

TEST_F(LocalThemesTest, BrowserTabButtonsStripAndPanel)
{
    TThemeFolderFixture::WriteStrip(F.Theme() + "state.bmp", 7);
    Apply("[BrowserTab]\nbutton.colorBorder=#FF0000\nbutton.color=#00FF00\nbutton.colorDown=clNavy\n"
          "button.colorFocused=clTeal\nbutton.colorHighlight=clAqua\nbutton.colorShadow=clMaroon\n"
          "Colors.ControlAreaColor=#123456\nDrawStyle=OfficeXP\nImages=state.bmp\n");
    // Buttons 0 to 3 belong to the browser tabs and 4 to 7 to the side bar, which
    // SideBarCaptionFontsColoursAndButtons checks from the other side.
    for (int I = 0; I < 4; ++I) {
        EXPECT_EQ(T.Buttons[I].ColorBorder(), clRed);
        EXPECT_EQ(T.Buttons[I].Color(), clLime);
        EXPECT_EQ(T.Buttons[I].ColorDown(), clNavy);
        EXPECT_EQ(T.Buttons[I].ColorFocused(), clTeal);
        EXPECT_EQ(T.Buttons[I].ColorHighLight(), clAqua);
        EXPECT_EQ(T.Buttons[I].ColorShadow(), clMaroon);
    }
    EXPECT_NE(T.Buttons[4].ColorBorder(), clRed) << "the side-bar buttons are not the tab buttons";
    EXPECT_EQ(T.BrowserTabs.DrawStyle(), dsOfficeXP);
    EXPECT_EQ(T.BrowserState.Count(), 7);
    EXPECT_EQ(T.TabsController.palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
}

TEST_F(LocalThemesTest, SideBarCaptionFontsColoursAndButtons)
{
    TThemeFolderFixture::WriteStrip(F.Theme() + "side.bmp", 5);
    Apply("[SideBar]\ncaption.fontActive.style=Bold, Underline\ncaption.fontInactive.style=\n"
          "caption.fillMode=Solid\ncaption.colorActiveA=#010000\ncaption.colorActiveB=#020000\n"
          "caption.colorActiveC=#030000\ncaption.colorInactive=#040000\ncaption.fontActive.name=Sans\n"
          "caption.fontActive.size=12\ncaption.fontInactive.size=abc\ncaption.fontActive.color=clRed\n"
          "caption.button.colorShadow=clOlive\nColors.ActiveTabColor=clYellow\nimages=side.bmp\n");
    // A reference, not a copy, so the check after the second Apply sees the new fill mode.
    const TSideBarCaptionResources& C = T.Caption;
    EXPECT_TRUE(C.ActiveFont.Font.bold());
    EXPECT_TRUE(C.ActiveFont.Font.underline());
    EXPECT_FALSE(C.ActiveFont.Font.italic());
    EXPECT_FALSE(C.InactiveFont.Font.bold()) << "an empty style list leaves a plain font";
    EXPECT_FALSE(C.Gradient);
    // Indexes 0 to 2 are the active colours A to C and 3 is the inactive one. Red sits in the low
    // byte, so #010000 is TColor 1 and #040000 is TColor 4, which gives I + 1.
    for (int I = 0; I < 4; ++I)
        EXPECT_EQ(C.GetColor(I), TColor(I + 1));
    EXPECT_EQ(C.ActiveFont.Font.family(), QStringLiteral("Sans"));
    EXPECT_EQ(C.ActiveFont.Font.pointSize(), 12);
    // The size "abc" gives 9 points and no error, whereas a MinSize that is no number throws in
    // SplitterKeys.
    EXPECT_EQ(C.InactiveFont.Font.pointSize(), 9);
    EXPECT_EQ(C.ActiveFont.Color, clRed);
    for (int I = 4; I < 8; ++I)
        EXPECT_EQ(T.Buttons[I].ColorShadow(), clOlive);
    // One key colours two controls, the side tabs and the side pages.
    EXPECT_EQ(T.SideTabs.Colors()->ActiveTabColor(), clYellow);
    EXPECT_EQ(T.SidePages.Colors()->ActiveTabColor(), clYellow);
    EXPECT_EQ(T.SideBar.Count(), 5);
    // The capitals check that the fill mode is compared without regard to case.
    Apply("[SideBar]\ncaption.fillMode=GRADIENT\n");
    EXPECT_TRUE(C.Gradient);
}

TEST_F(LocalThemesTest, SplitterKeys)
{
    Apply("[Splitter]\nResizeStyle=None\nButtonWidthType=percentage\nButtonWidth=40\nMinSize=12\n"
          "Beveled=True\nShowButton=0\nAutoHighlightColor=1\nButtonCursor=crHSplit\nCursor=crhandpoint\n"
          "ArrowColor=clRed\nButtonColor=clLime\nButtonHighlightColor=clBlue\nTextureColor1=clAqua\n"
          "TextureColor2=clNavy\nShowHint=true\n");
    const TaltSplitter& S = T.Splitter;
    // Read by name through Qt's property system. A name the object does not know gives an invalid
    // QVariant, which converts to 0 without any error.
    EXPECT_EQ(S.property("ResizeStyle").toInt(), int(rsNone));
    EXPECT_EQ(S.ButtonWidthType(), btwPercentage);
    EXPECT_EQ(S.ButtonWidth(), 40);
    EXPECT_EQ(S.MinSize(), 12);
    EXPECT_TRUE(S.Beveled());
    EXPECT_FALSE(S.ShowButton());
    EXPECT_TRUE(S.AutoHighlightColor());
    EXPECT_EQ(S.ButtonCursor(), Qt::SplitHCursor);
    EXPECT_EQ(S.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(S.ArrowColor(), clRed);
    EXPECT_EQ(S.ButtonColor(), clLime);
    EXPECT_EQ(S.ButtonHighlightColor(), clBlue);
    EXPECT_EQ(S.TextureColor1(), clAqua);
    EXPECT_EQ(S.TextureColor2(), clNavy);
    EXPECT_TRUE(S.property("ShowHint").toBool());

    // Unknown words raise no error here: "Fast" gives rsPattern, "px" gives pixels, and after
    // "crNothing" the button cursor is still the horizontal split cursor.
    Apply("[Splitter]\nResizeStyle=Fast\nButtonWidthType=px\nButtonCursor=crNothing\n");
    EXPECT_EQ(S.property("ResizeStyle").toInt(), int(rsPattern));
    EXPECT_EQ(S.ButtonWidthType(), btwPixels);
    EXPECT_EQ(S.ButtonCursor(), Qt::SplitHCursor);

    try {
        // [StatusBar] sorts after [Splitter], so the exception from MinSize must keep its colour
        // from being applied. The message says in Japanese that abc cannot be converted to a
        // number.
        Apply("[Splitter]\nMinSize=abc\n[StatusBar]\nColor=#0000FF\n");
        FAIL() << "MinSize must be a number";
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("abc は数値に変換できません"));
    }
    EXPECT_NE(T.StatusBar.Color(), 0xFF0000u);
}

TEST_F(LocalThemesTest, StatusBarWordBooleansAndImages)
{
    TThemeFolderFixture::WriteStrip(F.Theme() + "st.bmp", 9);
    // Switched off first, so that the True in the text makes a visible change.
    T.StatusBar.SetUseSystemFont(false);
    Apply("[StatusBar]\nUseSystemFont=True\nSizeGrip=TrueX\nImages=st.bmp\nFont=whatever\nCursor=crIBeam\n");
    EXPECT_TRUE(T.StatusBar.UseSystemFont());
    EXPECT_FALSE(T.StatusBar.SizeGrip()) << "a word boolean is \"True\" only";
    EXPECT_EQ(T.StatusImages.Count(), 9);
    EXPECT_EQ(T.StatusBar.cursor().shape(), Qt::IBeamCursor);
    Apply("[StatusBar]\nSizeGrip=True\nUseSystemFont=False\n");
    EXPECT_TRUE(T.StatusBar.SizeGrip());
    EXPECT_FALSE(T.StatusBar.UseSystemFont());
}

TEST_F(LocalThemesTest, PanelsAndGauge)
{
    Apply("[HINT]\nBevel=Raised\nColors.BackColor=clRed\nFitToContent=True\n[BLOCKCOUNT]\nBevel=None\n"
          "Colors.FlatBorderColor=clLime\n[ZOOM]\nBevel=Odd\n[PROGRESS]\nBevel=Sunken\nBar.Alignment=Left\n"
          "Bar,ColorA=#000080\nBar.ColorA=#FF0000\nBar.ColorB=clAqua\nBar.ColorC=clNavy\nBar.BackColor=clYellow\n"
          "Colors.BorderShadowColor=clTeal\n");
    // The sections find their panels by fixed places: HINT is 0, PROGRESS 2, ZOOM 12 and
    // BLOCKCOUNT 14. Moving a panel breaks these indexes.
    TRuvStatusPanels& P = T.StatusBar.Panels();
    EXPECT_EQ(P.Items(0)->Bevel(), pbsRaisedBorder);
    EXPECT_EQ(P.Items(0)->Colors().BackColor(), clRed);
    EXPECT_TRUE(P.Items(0)->FitToContent());
    EXPECT_EQ(P.Items(14)->Bevel(), pbsNoBorder);
    EXPECT_EQ(P.Items(14)->Colors().FlatBorderColor(), clLime);
    EXPECT_EQ(P.Items(12)->Bevel(), pbsFlatBorder) << "an unknown bevel is flat";
    EXPECT_EQ(P.Items(2)->Bevel(), pbsSunkenBorder);
    EXPECT_EQ(P.Items(2)->Colors().BorderShadowColor(), clTeal);
    EXPECT_EQ(T.Gauge.Alignment(), gaLeftJustify);
    // #000080 is blue 0x80 and so 0x800000 as a TColor. The later "Bar.ColorA" with a point would
    // have given 0x0000FF.
    EXPECT_EQ(T.Gauge.StartColor(), 0x800000u) << "the start colour is \"Bar,ColorA\", with a comma";
    EXPECT_EQ(T.Gauge.RelayColor(), clAqua);
    EXPECT_EQ(T.Gauge.EndColor(), clNavy);
    EXPECT_EQ(T.Gauge.BackColor(), clYellow);
    Apply("[PROGRESS]\nBar.Alignment=Center\n");
    EXPECT_EQ(T.Gauge.Alignment(), gaCenter);
    // "Middle" is no known alignment; it raises no error and the gauge is still centred.
    Apply("[PROGRESS]\nBar.Alignment=Middle\n");
    EXPECT_EQ(T.Gauge.Alignment(), gaCenter);
}

TEST_F(LocalThemesTest, BookmarkImageListsThenTreeKeys)
{
    TThemeFolderFixture::WriteStrip(F.Theme() + "bm.bmp", 4);
    TThemeFolderFixture::WriteStrip(F.Theme() + "bmx.bmp", 5);
    TThemeFolderFixture::WriteStrip(F.Program() + "default/Bookmark.bmp", 2);
    Apply("[Bookmark]\nImages.Normal=bm.bmp\nImages.Expanded=bmx.bmp\nindent=25\n");
    // Images.Normal fills BookmarkImages and Images.Expanded fills BookmarkHot. The strips of 4, 5
    // and 2 pictures show which file went where, and 2 is the program's default.
    EXPECT_EQ(T.BookmarkImages.Count(), 4);
    EXPECT_EQ(T.BookmarkHot.Count(), 5);
    EXPECT_EQ(T.Bookmark.Appearance().Indent, 25);
    Apply("[Bookmark]\nImages.Normal=none.bmp\n");
    EXPECT_EQ(T.BookmarkImages.Count(), 2);
}

TEST_F(LocalThemesTest, LoadCurrentThemeReadsTheFolderFile)
{
    LoadCurrentTheme(T);  // no theme.ini: nothing
    EXPECT_TRUE(T.Calls.isEmpty());
    // Written without a byte order mark, unlike the texts of Apply, so the reader must take a
    // plain file as well. #0A0B0C is 10, 11, 12.
    TThemeFolderFixture::WriteText(F.Theme() + "theme.ini", "[Main]\nworkArea.Color=#0A0B0C\n");
    LoadCurrentTheme(T);
    EXPECT_EQ(T.Browser.palette().color(QPalette::Window), QColor(10, 11, 12));
}

} // namespace
