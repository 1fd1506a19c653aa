// The processors of the splitter, the status bar with its panels and gauge, and the bookmark tree.
#include "themes/LocalThemes.h"

#include "controls/GaugePlus.h"
#include "controls/RuvStatusBar.h"
#include "controls/altSplitter.h"

#include <QScopeGuard>

namespace {

// Cursor identifiers of the class library and the shapes that stand for them here.
bool CursorOf(const QString& Text, Qt::CursorShape& Shape)
{
    // Several names share a shape where Qt has no separate one: crNo and crNoDrop both give
    // ForbiddenCursor, crSQLWait and crAppStart both give BusyCursor.
    static const std::pair<const char16_t*, Qt::CursorShape> Table[] = {
        {u"crDefault", Qt::ArrowCursor},       {u"crArrow", Qt::ArrowCursor},
        {u"crCross", Qt::CrossCursor},         {u"crIBeam", Qt::IBeamCursor},
        {u"crSizeNESW", Qt::SizeBDiagCursor},  {u"crSizeNS", Qt::SizeVerCursor},
        {u"crSizeNWSE", Qt::SizeFDiagCursor},  {u"crSizeWE", Qt::SizeHorCursor},
        {u"crUpArrow", Qt::UpArrowCursor},     {u"crHourGlass", Qt::WaitCursor},
        {u"crDrag", Qt::DragMoveCursor},       {u"crNoDrop", Qt::ForbiddenCursor},
        {u"crHSplit", Qt::SplitHCursor},       {u"crVSplit", Qt::SplitVCursor},
        {u"crMultiDrag", Qt::DragCopyCursor},  {u"crSQLWait", Qt::BusyCursor},
        {u"crNo", Qt::ForbiddenCursor},        {u"crAppStart", Qt::BusyCursor},
        {u"crHelp", Qt::WhatsThisCursor},      {u"crHandPoint", Qt::PointingHandCursor},
        {u"crSizeAll", Qt::SizeAllCursor},     {u"crSize", Qt::SizeAllCursor}};
    const QString T = Text.trimmed();
    for (const auto& [Name, S] : Table)
        if (T.compare(QStringView(Name), Qt::CaseInsensitive) == 0) {
            // Shape is written only on a match. Callers declare it without a value, so they may
            // read it only after a true result.
            Shape = S;
            return true;
        }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Splitter

namespace {
enum {
    // These values link the key table filled in the constructor with the switch in Apply. They are
    // used nowhere as indexes or bits, so their order is free as long as they stay distinct.
    spAutoHighlightColor, spAutoSnap, spBeveled, spParentColor, spParentShowHint, spShowButton, spShowHint,
    spButtonCursor, spCursor, spButtonWidth, spMinSize, spButtonWidthType, spResizeStyle,
    spArrowColor, spButtonColor, spButtonHighlightColor, spColor, spTextureColor1, spTextureColor2
};
}

TThemeProcessor_Splitter::TThemeProcessor_Splitter(const QString& AThemeFolder)
    : TThemeProcessor(AThemeFolder, QStringLiteral("TThemeProcessor_Splitter"))
{
    // KeyCode searches this table in Apply; a key needs both an entry here and a case there to
    // have an effect.
    AddKeys(TableName, {{"AutoHighlightColor", spAutoHighlightColor}, {"AutoSnap", spAutoSnap},
                        {"Beveled", spBeveled}, {"ParentColor", spParentColor},
                        {"ParentShowHint", spParentShowHint}, {"ShowButton", spShowButton},
                        {"ShowHint", spShowHint}, {"ButtonCursor", spButtonCursor}, {"Cursor", spCursor},
                        {"ButtonWidth", spButtonWidth}, {"MinSize", spMinSize},
                        {"ButtonWidthType", spButtonWidthType}, {"ResizeStyle", spResizeStyle},
                        {"ArrowColor", spArrowColor}, {"ButtonColor", spButtonColor},
                        {"ButtonHighlightColor", spButtonHighlightColor}, {"Color", spColor},
                        {"TextureColor1", spTextureColor1}, {"TextureColor2", spTextureColor2}});
    Keys->Add(QStringLiteral("TResizeStyle"), QStringLiteral("Line"), rsLine);
    Keys->Add(QStringLiteral("TResizeStyle"), QStringLiteral("None"), rsNone);
    Keys->Add(QStringLiteral("TResizeStyle"), QStringLiteral("Pattern"), rsPattern);
    Keys->Add(QStringLiteral("TResizeStyle"), QStringLiteral("Update"), rsUpdate);
}

void TThemeProcessor_Splitter::Apply(TaltSplitter* S, TThemeTargets&, TIniNode* Section)
{
    // A window without the splitter simply ignores the section. The second parameter is unnamed
    // because everything set here belongs to the splitter itself.
    if (S == nullptr)
        return;
    // Keys take effect in file order, so the later of two equal keys wins. There is no try block:
    // an exception from one value leaves the earlier keys applied and skips the remaining ones.
    for (int I = 0; I < Section->ChildCount(); ++I) {
        auto* Key = static_cast<TIniNode*>(Section->Children(I));
        const int Code = KeyCode(TableName, Key);
        // Color and Shape start without a value and are shared by the cases, so each case reads
        // them only after ColorOf or CursorOf has returned true. A value that is not understood
        // therefore keeps the current setting.
        TColor Color;
        Qt::CursorShape Shape;
        switch (Code) {
        case spAutoHighlightColor: S->SetAutoHighlightColor(PrefixBool(Key)); break;
        case spAutoSnap: S->setChildrenCollapsible(PrefixBool(Key)); break;
        case spBeveled: S->SetBeveled(PrefixBool(Key)); break;
        case spShowButton: S->SetShowButton(PrefixBool(Key)); break;
        case spParentColor: S->setProperty("ParentColor", PrefixBool(Key)); break;
        case spParentShowHint: S->setProperty("ParentShowHint", PrefixBool(Key)); break;
        case spShowHint: S->setProperty("ShowHint", PrefixBool(Key)); break;
        case spButtonCursor:
            if (CursorOf(Key->Value, Shape))
                S->SetButtonCursor(Shape);
            break;
        case spCursor:
            if (CursorOf(Key->Value, Shape)) {
                // The property holds the Qt shape number, not the name from the theme, and is
                // written together with the real cursor so that the two agree.
                S->setProperty("Cursor", int(Shape));
                S->setCursor(Shape);
            }
            break;
        case spButtonWidth: S->SetButtonWidth(Strict(Key)); break;
        case spMinSize: S->SetMinSize(Strict(Key)); break;
        case spButtonWidthType:
            // Only "Percentage" selects percent; every other text, an empty one included, means
            // pixels. How the "ButtonWidth" number is read depends on this key, but the two may
            // stand in either order because each sets its own property.
            S->SetButtonWidthType(Key->Value.trimmed().compare(u"Percentage", Qt::CaseInsensitive) == 0 ? btwPercentage
                                                                                                      : btwPixels);
            break;
        case spResizeStyle: {
            const int Style = WordOf(QStringLiteral("TResizeStyle"), Key->Value);
            // WordOf reports an unknown word as a negative code, which must not be cast to the
            // enum; it becomes rsPattern. "Update" gives 2 and turns opaque resizing on, while
            // "Line" gives 1 and turns it off, as an unknown word does.
            const TResizeStyle R = Style < 0 ? rsPattern : TResizeStyle(Style);
            S->setProperty("ResizeStyle", int(R));
            S->setOpaqueResize(R == rsUpdate);
            break;
        }
        case spArrowColor: if (ColorOf(Key, Color)) S->SetArrowColor(Color); break;
        case spButtonColor: if (ColorOf(Key, Color)) S->SetButtonColor(Color); break;
        case spButtonHighlightColor: if (ColorOf(Key, Color)) S->SetButtonHighlightColor(Color); break;
        // The background goes through the general widget helper, unlike the arrow, button and
        // texture colours, which have setters of their own on the splitter.
        case spColor: if (ColorOf(Key, Color)) SetThemeWidgetColor(S, Color); break;
        case spTextureColor1: if (ColorOf(Key, Color)) S->SetTextureColor1(Color); break;
        case spTextureColor2: if (ColorOf(Key, Color)) S->SetTextureColor2(Color); break;
        default: break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// StatusBar

namespace {
enum {
    sbColor, sbCursor, sbImages, sbImagesDisabled, sbParentColor, sbParentFont, sbParentShowHint, sbShowHint,
    sbSizeGrip, sbUseSystemFont, sbFont
};
}

TThemeProcessor_StatusBar::TThemeProcessor_StatusBar(const QString& AThemeFolder)
    : TThemeProcessor(AThemeFolder, QStringLiteral("TThemeProcessor_StatusBar"))
{
    // "Font" is registered like the others although its case does nothing, so it counts as a known
    // key.
    AddKeys(TableName, {{"Color", sbColor}, {"Cursor", sbCursor}, {"Images", sbImages},
                        {"Images.Disabled", sbImagesDisabled}, {"ParentColor", sbParentColor},
                        {"ParentFont", sbParentFont}, {"ParentShowHint", sbParentShowHint},
                        {"ShowHint", sbShowHint}, {"SizeGrip", sbSizeGrip},
                        {"UseSystemFont", sbUseSystemFont}, {"Font", sbFont}});
}

void TThemeProcessor_StatusBar::Apply(TThemeTargets& T, TIniNode* Section)
{
    TRuvStatusBar* Bar = T.stbarMain;
    // The image lists are reached through the targets, but they are left alone too when there is
    // no status bar.
    if (Bar == nullptr)
        return;
    for (int I = 0; I < Section->ChildCount(); ++I) {
        auto* Key = static_cast<TIniNode*>(Section->Children(I));
        // As in the splitter, these are filled by ColorOf and CursorOf and must not be read when
        // those return false.
        TColor Color;
        Qt::CursorShape Shape;
        switch (KeyCode(TableName, Key)) {
        case sbColor: if (ColorOf(Key, Color)) Bar->SetColor(Color); break;
        case sbCursor: if (CursorOf(Key->Value, Shape)) Bar->setCursor(Shape); break;
        case sbImages:
            // The list is changed in place through the targets; the bar itself is not handed a new
            // list here.
            LoadImageList(Key->Value, DefaultFile(QStringLiteral("default/StatusBar.bmp")), T.imgsStatusBar);
            break;
        case sbImagesDisabled:
            LoadImageList(Key->Value, DefaultFile(QStringLiteral("default/StatusBarDisabled.bmp")), T.imgsStatusBarDisabled);
            break;
        // The yes/no values of this section are read with WordBool, whereas the splitter uses
        // PrefixBool. Keep each section with its own helper, as exchanging them could change how
        // existing themes are read.
        case sbParentColor: Bar->setProperty("ParentColor", WordBool(Key)); break;
        case sbParentFont: Bar->setProperty("ParentFont", WordBool(Key)); break;
        case sbParentShowHint: Bar->setProperty("ParentShowHint", WordBool(Key)); break;
        case sbShowHint: Bar->setProperty("ShowHint", WordBool(Key)); break;
        case sbSizeGrip: Bar->SetSizeGrip(WordBool(Key)); break;
        case sbUseSystemFont: Bar->SetUseSystemFont(WordBool(Key)); break;
        case sbFont: break;  // accepted; sets nothing
        default: break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Status panels and the gauge

namespace {
// Panel and gauge codes both start at 0 and overlap: "Bevel" and "Bar,ColorA" are both 0. They
// stay apart only because each set has its own key table and its own switch.
enum { pkBevel, pkBackColor, pkBorderHighlightColor, pkBorderShadowColor, pkFlatBorderColor, pkFitToContent };
enum { gkStartColor, gkRelayColor, gkEndColor, gkBackColor, gkAlignment };
}

// The table name is a parameter so that a derived processor can file the panel keys under its own
// name. FPanelTable remembers it, and ApplyPanel must look keys up in that same table.
TThemeProcessor_StatusPanel::TThemeProcessor_StatusPanel(const QString& AThemeFolder, const QString& ATableName)
    : TThemeProcessor(AThemeFolder, ATableName), FPanelTable(ATableName)
{
    AddKeys(FPanelTable, {{"Bevel", pkBevel}, {"Colors.BackColor", pkBackColor},
                          {"Colors.BorderHighlightColor", pkBorderHighlightColor},
                          {"Colors.BorderShadowColor", pkBorderShadowColor},
                          {"Colors.FlatBorderColor", pkFlatBorderColor}, {"FitToContent", pkFitToContent}});
    // Each word carries its enum value explicitly, since ApplyPanel casts the code back to
    // TRuvPanelBevelStyle; the order of these lines does not matter.
    Keys->Add(QStringLiteral("TRuvPanelBevelStyle"), QStringLiteral("Sunken"), pbsSunkenBorder);
    Keys->Add(QStringLiteral("TRuvPanelBevelStyle"), QStringLiteral("None"), pbsNoBorder);
    Keys->Add(QStringLiteral("TRuvPanelBevelStyle"), QStringLiteral("Raised"), pbsRaisedBorder);
    Keys->Add(QStringLiteral("TRuvPanelBevelStyle"), QStringLiteral("Flat"), pbsFlatBorder);
}

void TThemeProcessor_StatusPanel::ApplyPanel(TRuvStatusPanel* P, TIniNode* Section)
{
    // The manager passes null when the bar has no panel at the section's index, so this test is
    // part of normal use.
    if (P == nullptr)
        return;
    for (int I = 0; I < Section->ChildCount(); ++I) {
        auto* Key = static_cast<TIniNode*>(Section->Children(I));
        TColor Color;
        switch (KeyCode(FPanelTable, Key)) {
        case pkBevel: {
            const int Bevel = WordOf(QStringLiteral("TRuvPanelBevelStyle"), Key->Value);
            // An unknown bevel word has a negative code and falls back to the flat border, so a
            // misspelt value still changes the panel. The colour keys below differ: a value they
            // cannot read leaves the old colour.
            P->SetBevel(Bevel < 0 ? pbsFlatBorder : TRuvPanelBevelStyle(Bevel));
            break;
        }
        case pkBackColor: if (ColorOf(Key, Color)) P->Colors().SetBackColor(Color); break;
        case pkBorderHighlightColor: if (ColorOf(Key, Color)) P->Colors().SetBorderHighLightColor(Color); break;
        case pkBorderShadowColor: if (ColorOf(Key, Color)) P->Colors().SetBorderShadowColor(Color); break;
        case pkFlatBorderColor: if (ColorOf(Key, Color)) P->Colors().SetFlatBorderColor(Color); break;
        case pkFitToContent: P->SetFitToContent(WordBool(Key)); break;
        default: break;
        }
    }
}

TThemeProcessor_StatusPanel_Progress::TThemeProcessor_StatusPanel_Progress(const QString& AThemeFolder)
    : TThemeProcessor_StatusPanel(AThemeFolder, QStringLiteral("TThemeProcessor_StatusPanel_Progress"))
{
    // The gauge keys go into a table of their own beside the panel keys that the base constructor
    // has registered, so both sets can be looked up independently in one section.
    AddKeys(QStringLiteral("TGaugePlus"), {{"Bar,ColorA", gkStartColor}, {"Bar.ColorB", gkRelayColor},
                                           {"Bar.ColorC", gkEndColor}, {"Bar.BackColor", gkBackColor},
                                           {"Bar.Alignment", gkAlignment}});
    // The words are listed in the order that Apply relies on when it casts their code to
    // TGaugeAlignment, so this list must not be sorted.
    AddWords(QStringLiteral("TAlignment"), {"Left", "Right", "Center"});
}

void TThemeProcessor_StatusPanel_Progress::Apply(TRuvStatusPanel* Panel, TGaugePlus* G, TIniNode* Section)
{
    // The section is read twice, first for the panel and then for the gauge. Each pass drops the
    // other's keys through its default case, so panel and gauge keys may be mixed freely in the
    // file.
    ApplyPanel(Panel, Section);
    // Panel and gauge are independent: a missing gauge still leaves the panel themed, and a null
    // Panel does not stop the gauge loop below.
    if (G == nullptr)
        return;
    for (int I = 0; I < Section->ChildCount(); ++I) {
        auto* Key = static_cast<TIniNode*>(Section->Children(I));
        TColor Color;
        switch (KeyCode(QStringLiteral("TGaugePlus"), Key)) {
        case gkStartColor: if (ColorOf(Key, Color)) G->SetStartColor(Color); break;
        case gkRelayColor: if (ColorOf(Key, Color)) G->SetRelayColor(Color); break;
        case gkEndColor: if (ColorOf(Key, Color)) G->SetEndColor(Color); break;
        case gkBackColor: if (ColorOf(Key, Color)) G->SetBackColor(Color); break;
        case gkAlignment: {
            // Left, Right, Center are the gauge's own order of alignments.
            const int A = WordOf(QStringLiteral("TAlignment"), Key->Value);
            // An unknown word leaves the alignment as it is, unlike the bevel, which has a
            // fallback. "Center" is the third word, code 2, and is cast to the gauge's third
            // alignment.
            if (A >= 0)
                G->SetAlignment(TGaugeAlignment(A));
            break;
        }
        default: break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Bookmark

namespace {
enum { bmImagesNormal, bmImagesExpanded };
}

// The targets are kept by reference for the two bookmark image lists, which the tree pointer given
// to Apply does not provide, so they must outlive the processor.
TThemeProcessor_Bookmark::TThemeProcessor_Bookmark(const QString& AThemeFolder, TThemeTargets& Targets)
    : TThemeProcessor_VirtualTreeview(AThemeFolder, QStringLiteral("TThemeProcessor_Bookmark")), FTargets(Targets)
{
    AddKeys(TableName, {{"Images.Normal", bmImagesNormal}, {"Images.Expanded", bmImagesExpanded}});
}

void TThemeProcessor_Bookmark::Apply(TThemeTree* Target, TIniNode* Section)
{
    // Without the tree the bookmark image lists are not loaded either, and the test also protects
    // the BeginUpdate call below.
    if (Target == nullptr)
        return;
    {
        // Repainting is held back while the image lists are exchanged. The enclosing braces
        // matter: they end the guard's life, and with it this update, before the base class starts
        // its own pass.
        Target->BeginUpdate();
        // EndUpdate is tied to the scope so that it also runs when loading an image throws;
        // otherwise the tree would stay frozen after the error has reached the caller.
        const auto End = qScopeGuard([Target] { Target->EndUpdate(); });
        for (int I = 0; I < Section->ChildCount(); ++I) {
            auto* Key = static_cast<TIniNode*>(Section->Children(I));
            switch (KeyCode(TableName, Key)) {
            case bmImagesNormal:
                LoadImageList(Key->Value, DefaultFile(QStringLiteral("default/Bookmark.bmp")), FTargets.imgsBookmark);
                break;
            case bmImagesExpanded:
                // The expanded images go to imgsBookmarkHot, the normal ones to imgsBookmark, each
                // with a default file of its own.
                LoadImageList(Key->Value, DefaultFile(QStringLiteral("default/BookmarkExpanded.bmp")),
                              FTargets.imgsBookmarkHot);
                break;
            // Ordinary tree keys end up here and are not lost, since the base class reads the
            // whole section again below.
            default:
                break;
            }
        }
    }
    // The tree keys come last, after both image lists are in place. An exception in the loop above
    // skips this call, so the tree then keeps its former look.
    TThemeProcessor_VirtualTreeview::Apply(Target, Section);
}
