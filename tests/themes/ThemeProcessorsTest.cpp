/*
 * Applies small ini sections to loose controls through the theme processors and reads the result
 * back from the control or its image list. A test writes the pictures it needs into the temporary
 * theme folder, then calls a helper that parses the text, makes a processor and runs it. As the
 * processor is new on each call, what carries over from one call to the next sits in the control,
 * its images and the files. Errors raised while applying pass through the helpers to the test.
 */
#include "themes/ThemeProcessors.h"

#include "themes/ThemeFixture.h"

#include <QFile>

namespace {

class ThemeProcessorsTest : public ::testing::Test {
protected:
    TThemeFolderFixture F;

    // Puts Text under a section header and applies it with a fresh processor. The tree stays alive
    // until Apply returns, because the section node lies inside it. An empty DefaultImage means
    // that no shipped strip can replace a missing one.
    void ApplyTabs(TCustomFlatTabControl& Tabs, const QByteArray& Text, const QString& DefaultImage = QString())
    {
        auto Tree = TThemeFolderFixture::Ini("[S]\n" + Text);
        TThemeProcessor_FlatTabControl P(F.Theme());
        P.ProgramFolder = F.Program();
        P.DefaultImageFile = DefaultImage;
        P.Apply(&Tabs, TThemeFolderFixture::Section(*Tree, QStringLiteral("S")));
    }
    void ApplyTree(TThemeTree& Tree, const QByteArray& Text)
    {
        auto Ini = TThemeFolderFixture::Ini("[S]\n" + Text);
        TThemeProcessor_VirtualTreeview P(F.Theme());
        P.ProgramFolder = F.Program();
        P.Apply(&Tree, TThemeFolderFixture::Section(*Ini, QStringLiteral("S")));
    }
};

TEST_F(ThemeProcessorsTest, TabStripColoursAndStyleFollowTheirKeys)
{
    // Expected holds red in the low byte, so #010203 is 0x030201 and #0000FF is 0xFF0000, while a
    // $ value is taken as written. The upper-case HOTTABCOLOR line shows that keys match without
    // regard to case.
    struct Case {
        QByteArray Line;
        int Index;
        TColor Expected;
    } Cases[] = {
        {"Colors.ActiveFontColor=#010203", TFlatTabControlColors::ActiveFontIndex, 0x030201},
        {"Colors.ActiveTabColor=clRed", TFlatTabControlColors::ActiveTabIndex, clRed},
        {"Colors.BackgroundColor=$00112233", TFlatTabControlColors::BackgroundIndex, 0x112233},
        {"Colors.BorderColor=#0000FF", TFlatTabControlColors::BorderIndex, 0xFF0000},
        {"Colors.ControlAreaColor=clLime", TFlatTabControlColors::ControlAreaIndex, clLime},
        {"Colors.InactiveFontColor=clNavy", TFlatTabControlColors::InactiveFontIndex, clNavy},
        {"Colors.InactiveTabColor=clTeal", TFlatTabControlColors::InactiveTabIndex, clTeal},
        {"COLORS.HOTTABCOLOR=#FF0000", TFlatTabControlColors::HotTabIndex, clRed},
        {"Colors.LockedTabColor=clPurple", TFlatTabControlColors::LockedTabIndex, clPurple},
    };
    // A new control for each case, so a colour set by an earlier line cannot make a later one
    // pass.
    for (const Case& C : Cases) {
        TFlatTabControl Tabs;
        ApplyTabs(Tabs, C.Line);
        EXPECT_EQ(Tabs.Colors()->GetColor(C.Index), C.Expected) << C.Line.constData();
    }

    TFlatTabControl Tabs;
    const TColor Before = Tabs.Colors()->HotTabColor();
    // Both clNone and an empty value mean "keep the present colour"; neither is an error, unlike
    // the unreadable word further down.
    ApplyTabs(Tabs, "Colors.HotTabColor=clNone\n");
    ApplyTabs(Tabs, "Colors.HotTabColor=\n");
    EXPECT_EQ(Tabs.Colors()->HotTabColor(), Before);

    // Style words ignore case too, and the short word XP stands for dsWinXP.
    ApplyTabs(Tabs, "DrawStyle=officexp\n");
    EXPECT_EQ(Tabs.DrawStyle(), dsOfficeXP);
    ApplyTabs(Tabs, "DrawStyle=XP\n");
    EXPECT_EQ(Tabs.DrawStyle(), dsWinXP);

    // A plain try block instead of EXPECT_THROW, because the message is compared as well. It must
    // quote the offending text, and a change to its wording breaks this test.
    try {
        ApplyTabs(Tabs, "Colors.BorderColor=nocolour\n");
        FAIL() << "an unreadable colour must raise";
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("'nocolour' は整数ではありません"));
    }
}

TEST_F(ThemeProcessorsTest, ActiveTabSkinLoadsWhenPresentAndTooSmallIsRefused)
{
    QImage Skin(12, 12, QImage::Format_RGB32);
    Skin.fill(Qt::red);
    ASSERT_TRUE(Skin.save(F.Theme() + "skin.bmp", "BMP"));
    QImage Small(5, 5, QImage::Format_RGB32);
    Small.fill(Qt::blue);
    ASSERT_TRUE(Small.save(F.Theme() + "small.bmp", "BMP"));

    TFlatTabControl Tabs;
    // Has to come before the good skin: the control still has its default here, which shows that a
    // missing file changes nothing.
    ApplyTabs(Tabs, "ActiveTabSkin=missing.bmp\n");
    EXPECT_EQ(Tabs.ActiveTabSkin().size(), TCustomFlatTabControl::DefaultActiveTabSkin().size());
    ApplyTabs(Tabs, "ActiveTabSkin=skin.bmp\n");
    EXPECT_EQ(Tabs.ActiveTabSkin().size(), QSize(12, 12));
    // Unlike a missing file, a picture that is too small raises. The test fixes that 12 x 12
    // passes and 5 x 5 does not; it leaves open where the limit lies between them.
    EXPECT_THROW(ApplyTabs(Tabs, "ActiveTabSkin=small.bmp\n"), Exception);
}

// The strip a list holds after each theme: the theme's own, then the shipped default when a
// later theme names a missing file, and nothing changes for a list that never held a theme's.
TEST_F(ThemeProcessorsTest, ImageListFollowsThemeThenDefault)
{
    // The counts tell the sources apart: 1 image is the built-in list, 5 the theme's strip, 3 the
    // shipped default.
    TThemeFolderFixture::WriteStrip(F.Theme() + "tabs.bmp", 5);
    TThemeFolderFixture::WriteStrip(F.Program() + "default/BrowserTab.bmp", 3);
    TImageList Images;
    Images.Add(QImage(16, 16, QImage::Format_ARGB32));
    TFlatTabControl Tabs;
    Tabs.SetImages(&Images);

    // The default strip exists, yet it is not loaded, because no theme has filled this list so
    // far.
    ApplyTabs(Tabs, "Images=none.bmp\n", QStringLiteral("default/BrowserTab.bmp"));
    EXPECT_EQ(Images.Count(), 1) << "built-in images stay until a theme replaced them";
    ApplyTabs(Tabs, "Images=tabs.bmp\n", QStringLiteral("default/BrowserTab.bmp"));
    EXPECT_EQ(Images.Count(), 5);
    // Tag is 1 while the list holds a theme's images and returns to 0 once the default is back.
    EXPECT_EQ(Images.Tag(), 1);
    ApplyTabs(Tabs, "Images=none.bmp\n", QStringLiteral("default/BrowserTab.bmp"));
    EXPECT_EQ(Images.Count(), 3);
    EXPECT_EQ(Images.Tag(), 0);

    // Loads the theme's strip again first, since the list holds the default at this point and the
    // next line needs theme images to keep.
    ApplyTabs(Tabs, "Images=tabs.bmp\n");
    ApplyTabs(Tabs, "Images=none.bmp\n");  // no default file: the earlier theme's images stay
    EXPECT_EQ(Images.Count(), 5);
}

// Names from a downloaded theme that point outside the theme folder count as missing files.
TEST_F(ThemeProcessorsTest, NamesOutsideTheThemeFolderAreMissing)
{
    // A real strip of 4 cells lies just outside the theme folder. If a name got through, the file
    // would load and show up in the results, instead of merely being absent.
    TThemeFolderFixture::WriteStrip(F.Root() + "x.bmp", 4);
    TThemeFolderFixture::WriteStrip(F.Theme() + "sub/in.bmp", 2);
    // The link's name lies inside the theme folder and its target outside, so checking the text of
    // the path is not enough; the resolved path counts.
    ASSERT_TRUE(QFile::link(F.Root() + "x.bmp", F.Theme() + "link.bmp"));
    // Canonical, because the temporary folder may itself be reached through a symbolic link, and
    // the results below are compared as resolved paths.
    const QString Inside = QFileInfo(F.Theme() + "sub/in.bmp").canonicalFilePath();

    // Covers both slash styles, climbing out after entering a subfolder, absolute paths, drive
    // letters with and without a slash, a link, a folder in place of a file, and an empty name.
    const QString Outside[] = {QStringLiteral("..\\x.bmp"), QStringLiteral("../x.bmp"),
                               QStringLiteral("sub\\..\\..\\x.bmp"), F.Root() + "x.bmp",
                               QStringLiteral("/etc/passwd"), QStringLiteral("C:\\x.bmp"),
                               QStringLiteral("c:x.bmp"), QStringLiteral("link.bmp"), QStringLiteral("sub"),
                               QString()};
    for (const QString& Name : Outside)
        EXPECT_TRUE(ResolveThemeFile(F.Theme(), Name).isEmpty()) << qPrintable(Name);
    // A backslash separates folders here as it does on Windows, so both spellings lead to the same
    // file.
    EXPECT_EQ(ResolveThemeFile(F.Theme(), QStringLiteral("sub\\in.bmp")), Inside);
    EXPECT_EQ(ResolveThemeFile(F.Theme(), QStringLiteral("sub/in.bmp")), Inside);

    // Loaded as strips they change nothing, exactly as a missing file does.
    TImageList Images;
    Images.Add(QImage(16, 16, QImage::Format_ARGB32));
    TFlatTabControl Tabs;
    Tabs.SetImages(&Images);
    for (const char* Line : {"Images=..\\..\\x.bmp\n", "Images=/etc/passwd\n", "Images=C:\\x\n", "Images=link.bmp\n"})
        ApplyTabs(Tabs, Line);
    EXPECT_EQ(Images.Count(), 1);
}

TEST_F(ThemeProcessorsTest, HugePicturesAreRefusedAsInvalidGraphics)
{
    // The header claims 30000 x 30000 pixels at 3 bytes, about 2.7 GB, while 64 bytes of pixels
    // follow.
    TThemeFolderFixture::WriteHugeBmpHeader(F.Theme() + "huge.bmp", 30000, 30000);
    TThemeFolderFixture::WriteText(F.Theme() + "text.bmp", "not a picture");
    EXPECT_THROW(ReadThemeImage(F.Theme() + "huge.bmp"), EInvalidGraphic);
    EXPECT_THROW(ReadThemeImage(F.Theme() + "text.bmp"), EInvalidGraphic);

    TImageList Images;
    Images.Add(QImage(16, 16, QImage::Format_ARGB32));
    TFlatTabControl Tabs;
    Tabs.SetImages(&Images);
    // The exception leaves Apply, and the list must still hold its own image afterwards, not be
    // emptied halfway.
    EXPECT_THROW(ApplyTabs(Tabs, "Images=huge.bmp\n"), EInvalidGraphic);
    EXPECT_EQ(Images.Count(), 1);
}

TEST_F(ThemeProcessorsTest, TreeWordsNumbersAndColours)
{
    TThemeTree Tree;
    // An untouched appearance, needed for comparison with the clNone key at the end of the
    // section.
    const TVirtualTreeAppearance Default;
    ApplyTree(Tree, "bevelEdges=Left, Bottom\nbevelInner=Raised\nbevelOuter=Space\nbevelKind=Flat\n"
                    "borderStyle=None\nbuttonFillMode=Transparent\nbuttonStyle=Triangle\n"
                    "drawSelectionMode=BlendedRectangle\nheader.style=XPStyle\nhintAnimation=Slide\n"
                    "hintMode=Tooltip\nlineMode=Bands\nlineStyle=Solid\nscrollBar.Style=3D\n"
                    "indent=22\nmargin=7\ntextMargin=9\nheader.height=30\nbevelWidth=3\nborderWidth=2\n"
                    "backgroundOffsetX=5\nbackgroundOffsetY=-6\nselectionCurveRadius=4\n"
                    "selectionBlendFactor=300\ncolor=#102030\ncolors.treeLineColor=clRed\n"
                    "colors.HeaderHotColor=#00FF00\ncolors.unfocusedSelectionColor=clNone\n");
    // A reference to the live appearance, not a copy, so the checks after later ApplyTree calls
    // see the new state.
    const TVirtualTreeAppearance& A = Tree.Appearance();
    // The edges form a bit set, and the blank after the comma in "Left, Bottom" does not matter.
    EXPECT_EQ(A.BevelEdges, (1 << beLeft) | (1 << beBottom));
    EXPECT_EQ(A.BevelInner, 2);
    EXPECT_EQ(A.BevelOuter, 3);
    EXPECT_EQ(A.BevelKind, 3);
    EXPECT_EQ(A.BorderStyle, 0);
    EXPECT_EQ(A.ButtonFillMode, 3);
    EXPECT_EQ(A.ButtonStyle, 1);
    EXPECT_EQ(A.DrawSelectionMode, 1);
    EXPECT_EQ(A.HeaderStyle, 3);
    EXPECT_EQ(A.HintAnimation, 2);
    EXPECT_EQ(A.HintMode, 3);
    EXPECT_EQ(A.LineMode, 1);
    EXPECT_EQ(A.LineStyle, 2);
    EXPECT_EQ(A.ScrollBarStyle, 2);
    EXPECT_EQ(A.Indent, 22);
    EXPECT_EQ(A.Margin, 7);
    EXPECT_EQ(A.TextMargin, 9);
    EXPECT_EQ(A.HeaderHeight, 30);
    EXPECT_EQ(A.BevelWidth, 3);
    EXPECT_EQ(A.BorderWidth, 2);
    EXPECT_EQ(A.BackgroundOffsetX, 5);
    EXPECT_EQ(A.BackgroundOffsetY, -6);
    EXPECT_EQ(A.SelectionCurveRadius, 4);
    // Just the low byte of the number is kept: 300 - 256 = 44. The value is not clamped to 255.
    EXPECT_EQ(A.SelectionBlendFactor, 44);
    EXPECT_EQ(A.Color, 0x302010u);
    EXPECT_EQ(A.Colors[vcTreeLineColor], clRed);
    EXPECT_EQ(A.Colors[vcHeaderHotColor], clLime);
    EXPECT_EQ(A.Colors[vcUnfocusedSelectionColor], Default.Colors[vcUnfocusedSelectionColor]);

    // Values a table lacks leave the property as it was.
    ApplyTree(Tree, "bevelInner=Sunken\nindent=abc\nselectionCurveRadius=abc\nbevelEdges=\n");
    EXPECT_EQ(A.BevelInner, 2);
    EXPECT_EQ(A.Indent, 22);
    EXPECT_EQ(A.SelectionCurveRadius, 4);
    EXPECT_EQ(A.BevelEdges, (1 << beLeft) | (1 << beBottom));
    // An unknown word differs from an empty value: the empty one above kept both edges, while this
    // one clears the set to 0.
    ApplyTree(Tree, "bevelEdges=Diagonal\n");
    EXPECT_EQ(A.BevelEdges, 0);
}

TEST_F(ThemeProcessorsTest, TreePaintOptionsAndBackground)
{
    QImage Bg(20, 20, QImage::Format_RGB32);
    Bg.fill(Qt::green);
    ASSERT_TRUE(Bg.save(F.Theme() + "bg.bmp", "BMP"));
    const TVTPaintOptions Root = PaintOptionBit(toShowRoot), Show = PaintOptionBit(toShowBackground);

    TThemeTree Tree;
    // Each pass switches the bit on before trying an "off" value, so the check cannot pass on a
    // bit that was already clear. "yes" counts as off just like 0, whereas TRUEISH leaves the bit
    // on.
    for (const char* Off : {"paintOptions.ShowRoot=yes\n", "paintOptions.ShowRoot=0\n"}) {
        ApplyTree(Tree, "paintOptions.ShowRoot=true\n");
        EXPECT_TRUE(Tree.Appearance().PaintOptions & Root);
        ApplyTree(Tree, Off);
        EXPECT_FALSE(Tree.Appearance().PaintOptions & Root) << Off;
        ApplyTree(Tree, "paintOptions.ShowRoot=1\n");
        EXPECT_TRUE(Tree.Appearance().PaintOptions & Root);
        ApplyTree(Tree, "paintOptions.ShowRoot=TRUEISH\n");
        EXPECT_TRUE(Tree.Appearance().PaintOptions & Root);
    }

    // "background" sorts before every "paintOptions." key, so the explicit option decides.
    ApplyTree(Tree, "paintOptions.ShowBackground=False\nbackground=bg.bmp\n");
    EXPECT_EQ(Tree.Appearance().Background.size(), QSize(20, 20));
    EXPECT_FALSE(Tree.Appearance().PaintOptions & Show);
    // With no explicit option in the section, naming a picture that loads turns toShowBackground
    // on by itself, although the previous section had switched it off.
    ApplyTree(Tree, "background=bg.bmp\n");
    EXPECT_TRUE(Tree.Appearance().PaintOptions & Show);
    // A missing background is not treated like a missing strip: the old picture is dropped instead
    // of kept.
    ApplyTree(Tree, "background=missing.bmp\n");
    EXPECT_TRUE(Tree.Appearance().Background.isNull());
    EXPECT_TRUE(Tree.Appearance().PaintOptions & Show) << "a missing picture leaves the options";
}

// A key that raises stops the section: the paint options gathered so far are not written, the
// update still ends and what earlier keys set stays.
TEST_F(ThemeProcessorsTest, TreeErrorEndsUpdateWithoutPaintOptions)
{
    // Declared before Tree, which holds a pointer to it, so the view is destroyed last.
    TVirtualStringTree View;
    TThemeTree Tree(&View);
    // Written straight into the appearance, outside an update. The view's indentation of 30 at the
    // end therefore shows that the failing Apply still handed the appearance over.
    Tree.Appearance().Indent = 30;
    const TVTPaintOptions Before = Tree.Appearance().PaintOptions;
    // The keys stand in sorted order: both widths are applied, the bad colour raises, and HotTrack
    // after it is not reached.
    EXPECT_THROW(ApplyTree(Tree, "bevelWidth=5\nborderWidth=2\ncolor=bad colour\npaintOptions.HotTrack=1\n"),
                 EConvertError);
    EXPECT_EQ(Tree.UpdateCount(), 0);
    EXPECT_EQ(Tree.Appearance().PaintOptions, Before);
    EXPECT_EQ(Tree.Appearance().BevelWidth, 5);
    EXPECT_EQ(Tree.Appearance().BorderWidth, 2);
    EXPECT_EQ(View.indentation(), 30) << "the end of the update hands the appearance to the view";
}

TEST_F(ThemeProcessorsTest, ShowErrorGoesToItsHandlerAsTwoLines)
{
    // ShowError is called directly, with no control involved. The joined text also shows that the
    // two lines arrive in order.
    TThemeProcessor_FlatTabControl P(F.Theme());
    QString Shown;
    P.OnShowError = [&](const QString& A, const QString& B) { Shown = A + u'|' + B; };
    P.ShowError(QStringLiteral("one"), QStringLiteral("two"));
    EXPECT_EQ(Shown, QStringLiteral("one|two"));
}

} // namespace
