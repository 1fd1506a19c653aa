/*
 * Turns the keys of a theme's ini section into settings of a tab control or a tree view. A
 * processor's constructor fills Keys with tables that map key texts and value words to numbers;
 * Apply then walks the section, looks up each key's code and acts on it, passing over unknown
 * keys. File names from the section go through ResolveThemeFile, which keeps them inside the theme
 * folder, and pictures through ReadThemeImage, which bounds their size and raises EInvalidGraphic.
 * Apply changes the target key by key, so an exception leaves the earlier changes in place.
 */
#include "themes/ThemeProcessors.h"

#include "RUV/RuvImages.h"
#include "RUV/RuvStrings.h"
#include "controls/FlatTabs.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QScopeGuard>
#include <QWidget>

// ---------------------------------------------------------------------------------------------
// File names and pictures of a theme

bool IsPlainThemeName(const QString& Name)
{
    // Backslashes become slashes first, so the tests below judge Windows-style names by the same
    // rules.
    QString N = Name.trimmed();
    N.replace(u'\\', u'/');
    if (N.isEmpty() || N.startsWith(u'/'))
        return false;
    // A drive prefix is refused with or without a slash after it: "C:a.bmp" as well as "C:/a.bmp".
    if (N.size() >= 2 && N[1] == u':' && N[0].isLetter())
        return false;
    // Folding the dots first exposes a climb hidden inside the name: "a/../../b.bmp" becomes
    // "../b.bmp" and is refused, while "a/../b.bmp" becomes "b.bmp" and passes. "a/.." folds to
    // ".", the folder itself, and is refused too.
    const QString Clean = QDir::cleanPath(N);
    return Clean != u".." && !Clean.startsWith(u"../") && Clean != u".";
}

// Gives the canonical path of an existing file inside Folder, or an empty string for every kind of
// refusal. The name is first judged as text, then the place it really leads to is checked on disk,
// because a link can leave the folder without any ".." in its name.
QString ResolveThemeFile(const QString& Folder, const QString& Name)
{
    if (!IsPlainThemeName(Name))
        return QString();
    QString N = Name.trimmed();
    N.replace(u'\\', u'/');
    // The root must be canonical as well, or a theme folder reached through a link would not match
    // the canonical file path below. It is empty when the folder does not exist.
    const QString Root = QFileInfo(Folder).canonicalFilePath();
    if (Root.isEmpty())
        return QString();
    const QFileInfo File(Root + u'/' + N);
    const QString Canonical = File.canonicalFilePath();  // follows links; empty when missing
    // The slash after Root matters: without it, root "/t/Dark" would also accept a link leading to
    // "/t/Dark2/a.bmp". isFile() turns away folders.
    if (Canonical.isEmpty() || !Canonical.startsWith(Root + u'/') || !QFileInfo(Canonical).isFile())
        return QString();
    return Canonical;
}

QImage ReadThemeImage(const QString& FileName)
{
    QImageReader Reader(FileName);
    // This limit is a static setting of Qt, in megabytes, so it stays in force for later image
    // readers in the process too.
    Reader.setAllocationLimit(ThemeImageAllocationLimit);
    // The size usually comes from the header without decoding the pixels. A format that cannot
    // tell gives an invalid size, and then read() has to decide.
    const QSize Size = Reader.size();
    // Counts four bytes per pixel whatever the real depth: 10000 x 10000 counts as 400,000,000
    // bytes, about 381 MB. The qint64 casts keep the products from overflowing int.
    const bool TooLarge =
        Size.isValid() && qint64(Size.width()) * Size.height() * 4 > qint64(ThemeImageAllocationLimit) * 1024 * 1024;
    QImage Image;
    if (!TooLarge)
        Image = Reader.read();
    // A picture that is too large and one that cannot be decoded end in the same exception, which
    // names the file without its folder.
    if (Image.isNull())
        throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid: %1").arg(QFileInfo(FileName).fileName()));
    return Image;
}

void SetThemeWidgetColor(QWidget* W, TColor Color)
{
    if (W == nullptr)
        return;
    // Works on a copy of the palette, so the widget's other colour roles keep their values.
    QPalette P = W->palette();
    P.setColor(QPalette::Window, ColorToQColor(Color));
    W->setPalette(P);
    // Without this, Qt does not fill a plain child widget with its Window colour.
    W->setAutoFillBackground(true);
}

// ---------------------------------------------------------------------------------------------
// TThemeProcessor

TThemeProcessor::TThemeProcessor(const QString& AThemeFolder, const QString& ATableName)
    : TableName(ATableName), Keys(std::make_unique<TParamNames>()), ThemeFolder(AThemeFolder)
{
}

TThemeProcessor::~TThemeProcessor() = default;

void TThemeProcessor::ShowError(const QString& Text1, const QString& Text2)
{
    // A handler that is set replaces the message box entirely; otherwise a modal box without a
    // parent blocks until it is closed.
    if (OnShowError) {
        OnShowError(Text1, Text2);
        return;
    }
    QMessageBox::critical(nullptr, QStringLiteral("エラー"), Text1 + CRLF + Text2);
}

// Tag 1 marks a list that holds pictures of a theme, Tag 0 one that holds the defaults. After a
// theme with pictures, a theme without them brings the default file back and resets the tag; a
// second such theme finds Tag 0 and loads nothing.
void TThemeProcessor::LoadImageList(const QString& FileName, const QString& DefaultFile, TImageList* ImageList)
{
    if (ImageList == nullptr)
        return;
    const QString Path = ResolveThemeFile(ThemeFolder, FileName);
    if (!Path.isEmpty()) {
        // The returned image is dropped, as only the exception matters: raised here, it comes
        // before the list or its tag has been touched.
        ReadThemeImage(Path);  // refuses what the allocation limit does not allow
        LoadImageStrip(*ImageList, Path, clNone);
        ImageList->SetTag(1);
    } else if (ImageList->Tag() == 1 && !DefaultFile.isEmpty() && QFileInfo(DefaultFile).isFile()) {
        LoadImageStrip(*ImageList, DefaultFile, clNone);
        ImageList->SetTag(0);
    }
}

// Each word gets its position as its number, so a list must be given in the order of the values it
// stands for. In {"None", "Lowered", "Raised", "Space"}, "Raised" yields 2.
void TThemeProcessor::AddWords(const QString& Table, std::initializer_list<const char*> Words)
{
    int Ordinal = 0;
    for (const char* W : Words)
        Keys->Add(Table, QString::fromLatin1(W), Ordinal++);
}

void TThemeProcessor::AddKeys(const QString& Table, std::initializer_list<std::pair<const char*, int>> KeyCodes)
{
    for (const auto& [Name, Code] : KeyCodes)
        Keys->Add(Table, QString::fromLatin1(Name), Code);
}

// Codes are zero or above, which leaves -1 free to mean a key that is not in the table. WordOf
// follows the same convention for value words.
int TThemeProcessor::KeyCode(const QString& Table, const TIniNode* Key) const
{
    int32_t Code = -1;
    return Keys->Find(Table, Key->Name.trimmed(), Code) ? Code : -1;
}

int TThemeProcessor::WordOf(const QString& Table, const QString& Word) const
{
    int32_t Ordinal = -1;
    return Keys->Find(Table, Word.trimmed(), Ordinal) ? Ordinal : -1;
}

// Builds a bit set from a comma-separated list, with bit n standing for the word of ordinal n:
// "Left, Bottom" with ordinals 0 and 3 gives 1 + 8 = 9. Any tells a value without words from one
// whose words are all unknown; both return 0, but only the second sets Any.
uint32_t TThemeProcessor::WordSet(const QString& Table, const QString& Value, bool& Any) const
{
    uint32_t Bits = 0;
    Any = false;
    for (const QString& Item : Value.split(u',')) {
        if (Item.trimmed().isEmpty())
            continue;
        Any = true;
        const int Ordinal = WordOf(Table, Item);
        // Shifting a 32-bit value by 32 or more is undefined, hence the upper bound.
        if (Ordinal >= 0 && Ordinal < 32)
            Bits |= uint32_t(1) << Ordinal;
    }
    return Bits;
}

// Color is overwritten even when the result is false, so callers pass a scratch variable and copy
// it on only after true. A key that reads as clNone therefore leaves the target's colour alone.
bool TThemeProcessor::ColorOf(const TIniNode* Key, TColor& Color)
{
    Color = Key->GetAsColor();
    return Color != clNone;
}

// Only the word "True", in any letter case, counts; "1", "yes" and an empty value are all false.
bool TThemeProcessor::WordBool(const TIniNode* Key)
{
    return Key->Value.trimmed().compare(u"True", Qt::CaseInsensitive) == 0;
}

// The caller's current value serves as the fallback, so assigning the result back leaves the
// setting alone when the text is not a number.
int TThemeProcessor::Lenient(const TIniNode* Key, int Current)
{
    return WideStrToIntDef(Key->Value.trimmed(), Current);
}

QString TThemeProcessor::ThemeFile(const TIniNode* Key) const
{
    return ResolveThemeFile(ThemeFolder, Key->Value);
}

QString TThemeProcessor::DefaultFile(const QString& Name) const
{
    // An empty name has to stay empty, because LoadImageList takes that as having no default. The
    // parts are joined without a separator, so the folder must bring its own trailing slash.
    return Name.isEmpty() ? QString() : ProgramFolder + Name;
}

// ---------------------------------------------------------------------------------------------
// Tab strip and page control

TThemeProcessor_FlatTabControl::TThemeProcessor_FlatTabControl(const QString& AThemeFolder, const QString& ATableName)
    : TThemeProcessor2(AThemeFolder, ATableName)
{
    AddKeys(TableName, {{"Colors.ActiveFontColor", ftkActiveFontColor},
                        {"Colors.ActiveTabColor", ftkActiveTabColor},
                        {"Colors.BackgroundColor", ftkBackgroundColor},
                        {"Colors.BorderColor", ftkBorderColor},
                        {"Colors.ControlAreaColor", ftkControlAreaColor},
                        {"Colors.InactiveFontColor", ftkInactiveFontColor},
                        {"Colors.InactiveTabColor", ftkInactiveTabColor},
                        {"Colors.HotTabColor", ftkHotTabColor},
                        {"Colors.LockedTabColor", ftkLockedTabColor},
                        {"ActiveTabSkin", ftkActiveTabSkin},
                        {"Images", ftkImages},
                        {"DrawStyle", ftkDrawStyle}});
}

// A null Target is skipped, but Section must be valid. A repeated key is simply applied again, so
// a later usable value replaces an earlier one.
void TThemeProcessor_FlatTabControl::Apply(TCustomFlatTabControl* Target, TIniNode* Section)
{
    if (Target == nullptr)
        return;
    // Indexed directly by the key code, so the colour codes must run from 0 in exactly this order;
    // position 3, for instance, has to be the code of "Colors.BorderColor".
    static const int ColorIndex[] = {
        TFlatTabControlColors::ActiveFontIndex,  TFlatTabControlColors::ActiveTabIndex,
        TFlatTabControlColors::BackgroundIndex,  TFlatTabControlColors::BorderIndex,
        TFlatTabControlColors::ControlAreaIndex, TFlatTabControlColors::InactiveFontIndex,
        TFlatTabControlColors::InactiveTabIndex, TFlatTabControlColors::HotTabIndex,
        TFlatTabControlColors::LockedTabIndex};
    for (int I = 0; I < Section->ChildCount(); ++I) {
        auto* Key = static_cast<TIniNode*>(Section->Children(I));
        const int Code = KeyCode(TableName, Key);
        TColor Color;
        switch (Code) {
        case ftkActiveFontColor: case ftkActiveTabColor: case ftkBackgroundColor: case ftkBorderColor:
        case ftkControlAreaColor: case ftkInactiveFontColor: case ftkInactiveTabColor:
        case ftkHotTabColor: case ftkLockedTabColor:
            if (ColorOf(Key, Color))
                Target->Colors()->SetColor(ColorIndex[Code], Color);
            break;
        case ftkActiveTabSkin: {
            // A name that does not resolve keeps the current skin, while a file that resolves but
            // cannot be read raises.
            const QString Path = ThemeFile(Key);
            if (!Path.isEmpty())
                Target->SetActiveTabSkin(ReadThemeImage(Path));
            break;
        }
        case ftkImages:
            // The raw value is passed on, since LoadImageList resolves it itself and needs the
            // failed case to fall back to the default file.
            LoadImageList(Key->Value, DefaultFile(DefaultImageFile), Target->Images());
            break;
        case ftkDrawStyle:
            // Any text other than "OfficeXP", an empty one included, selects dsWinXP.
            Target->SetDrawStyle(Key->Value.trimmed().compare(u"OfficeXP", Qt::CaseInsensitive) == 0 ? dsOfficeXP
                                                                                                   : dsWinXP);
            break;
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Tree views

const QString TThemeProcessor_VirtualTreeview::TreeTable = QStringLiteral("VirtualTreeview");

namespace {

// Codes fall into three ranges that ApplyKey tells apart by size: single settings below 100,
// colours from 100 and paint options from 200. A new single setting must stay below 100, and the
// colours must not grow to 100 entries, or the ranges would overlap.
enum TTreeKey {
    tkBackground, tkBackgroundOffsetX, tkBackgroundOffsetY, tkBevelEdges, tkBevelInner, tkBevelOuter,
    tkBevelKind, tkBevelWidth, tkBorderStyle, tkBorderWidth, tkButtonFillMode, tkButtonStyle, tkColor,
    tkDrawSelectionMode, tkHeaderHeight, tkHeaderStyle, tkHintAnimation, tkHintMode, tkImages, tkIndent,
    tkLineMode, tkLineStyle, tkMargin, tkScrollBarStyle, tkSelectionBlendFactor, tkSelectionCurveRadius,
    tkTextMargin,
    tkColors = 100,        // + TVTColorIndex
    tkPaintOptions = 200,  // + TVTPaintOption
};

// The position in this list becomes the index into the appearance's Colors, so the order must
// follow TVTColorIndex.
const char* const TreeColorKeys[VTColorCount] = {
    "colors.borderColor", "colors.disabledColor", "colors.dropMarkColor", "colors.dropTargetBorderColor",
    "colors.dropTargetColor", "colors.focusedSelectionBorderColor", "colors.focusedSelectionColor",
    "colors.gridLineColor", "colors.HeaderHotColor", "colors.hotColor", "colors.selectionRectangleBlendColor",
    "colors.selectionRectangleBorderColor", "colors.treeLineColor", "colors.unfocusedSelectionBorderColor",
    "colors.unfocusedSelectionColor"};

// The position is cast back to TVTPaintOption in ApplyKey, so the order must follow that enum.
const char* const PaintOptionKeys[PaintOptionCount] = {
    "paintOptions.HideFocusRect", "paintOptions.HideSelection", "paintOptions.HotTrack",
    "paintOptions.PopupMode", "paintOptions.ShowBackground", "paintOptions.ShowButtons",
    "paintOptions.ShowDropmark", "paintOptions.ShowHorzGridLines", "paintOptions.ShowRoot",
    "paintOptions.ShowTreeLines", "paintOptions.ShowVertGridLines", "paintOptions.ThemeAware",
    "paintOptions.UseBlendedImages", "paintOptions.GhostedIfUnfocused", "paintOptions.FullVertGridLines",
    "paintOptions.AlwaysHideSelection", "paintOptions.UseBlendedSelection"};

// The word table of each enumerated key.
const QString& WordTableOf(int Code)
{
    // Static, because the function returns references to these strings.
    static const QString BevelCut = QStringLiteral("TBevelCut"), BevelKind = QStringLiteral("TBevelKind"),
                         BorderStyle = QStringLiteral("TBorderStyle"), FillMode = QStringLiteral("TVTButtonFillMode"),
                         ButtonStyle = QStringLiteral("TVTButtonStyle"),
                         Selection = QStringLiteral("TVTDrawSelectionMode"), Header = QStringLiteral("TVTHeaderStyle"),
                         Hint = QStringLiteral("THintAnimationType"), HintMode = QStringLiteral("TVTHintMode"),
                         LineMode = QStringLiteral("TVTLineMode"), LineStyle = QStringLiteral("TVTLineStyle"),
                         ScrollBar = QStringLiteral("TScrollBarStyle"), None;
    switch (Code) {
    // Both bevels share one table, which is why the constructor fills it only once, through
    // tkBevelInner.
    case tkBevelInner: case tkBevelOuter: return BevelCut;
    case tkBevelKind: return BevelKind;
    case tkBorderStyle: return BorderStyle;
    case tkButtonFillMode: return FillMode;
    case tkButtonStyle: return ButtonStyle;
    case tkDrawSelectionMode: return Selection;
    case tkHeaderStyle: return Header;
    case tkHintAnimation: return Hint;
    case tkHintMode: return HintMode;
    case tkLineMode: return LineMode;
    case tkLineStyle: return LineStyle;
    case tkScrollBarStyle: return ScrollBar;
    default: return None;
    }
}

// Null means that the code is not an enumerated setting, which ApplyKey uses as its test. A code
// added here also needs its table in WordTableOf and its words in the constructor, or no word
// would be found for it.
int* EnumField(TVirtualTreeAppearance& A, int Code)
{
    switch (Code) {
    case tkBevelInner: return &A.BevelInner;
    case tkBevelOuter: return &A.BevelOuter;
    case tkBevelKind: return &A.BevelKind;
    case tkBorderStyle: return &A.BorderStyle;
    case tkButtonFillMode: return &A.ButtonFillMode;
    case tkButtonStyle: return &A.ButtonStyle;
    case tkDrawSelectionMode: return &A.DrawSelectionMode;
    case tkHeaderStyle: return &A.HeaderStyle;
    case tkHintAnimation: return &A.HintAnimation;
    case tkHintMode: return &A.HintMode;
    case tkLineMode: return &A.LineMode;
    case tkLineStyle: return &A.LineStyle;
    case tkScrollBarStyle: return &A.ScrollBarStyle;
    default: return nullptr;
    }
}

// Null again means another kind of key. The selection blend factor is left out because ApplyKey
// cuts it down to a byte instead of storing the number as read.
int* NumberField(TVirtualTreeAppearance& A, int Code)
{
    switch (Code) {
    case tkBackgroundOffsetX: return &A.BackgroundOffsetX;
    case tkBackgroundOffsetY: return &A.BackgroundOffsetY;
    case tkBevelWidth: return &A.BevelWidth;
    case tkBorderWidth: return &A.BorderWidth;
    case tkHeaderHeight: return &A.HeaderHeight;
    case tkIndent: return &A.Indent;
    case tkMargin: return &A.Margin;
    case tkSelectionCurveRadius: return &A.SelectionCurveRadius;
    case tkTextMargin: return &A.TextMargin;
    default: return nullptr;
    }
}

} // namespace

TThemeProcessor_VirtualTreeview::TThemeProcessor_VirtualTreeview(const QString& AThemeFolder, const QString& ATableName)
    : TThemeProcessor2(AThemeFolder, ATableName)
{
    // Keys go into the fixed TreeTable and not into the table named by ATableName; Apply looks
    // them up under the same fixed name.
    AddKeys(TreeTable, {{"background", tkBackground},
                        {"backgroundOffsetX", tkBackgroundOffsetX},
                        {"backgroundOffsetY", tkBackgroundOffsetY},
                        {"bevelEdges", tkBevelEdges},
                        {"bevelInner", tkBevelInner},
                        {"bevelOuter", tkBevelOuter},
                        {"bevelKind", tkBevelKind},
                        {"bevelWidth", tkBevelWidth},
                        {"borderStyle", tkBorderStyle},
                        {"borderWidth", tkBorderWidth},
                        {"buttonFillMode", tkButtonFillMode},
                        {"buttonStyle", tkButtonStyle},
                        {"color", tkColor},
                        {"drawSelectionMode", tkDrawSelectionMode},
                        {"header.height", tkHeaderHeight},
                        {"header.style", tkHeaderStyle},
                        {"hintAnimation", tkHintAnimation},
                        {"hintMode", tkHintMode},
                        {"images", tkImages},
                        {"indent", tkIndent},
                        {"lineMode", tkLineMode},
                        {"lineStyle", tkLineStyle},
                        {"margin", tkMargin},
                        {"scrollBar.Style", tkScrollBarStyle},
                        {"selectionBlendFactor", tkSelectionBlendFactor},
                        {"selectionCurveRadius", tkSelectionCurveRadius},
                        {"textMargin", tkTextMargin}});
    // The code is the base plus the position: "colors.gridLineColor" stands at 7 and gets 107. In
    // the same way "paintOptions.ShowBackground" at 4 gets 204 below.
    for (int I = 0; I < VTColorCount; ++I)
        Keys->Add(TreeTable, QString::fromLatin1(TreeColorKeys[I]), tkColors + I);
    for (int I = 0; I < PaintOptionCount; ++I)
        Keys->Add(TreeTable, QString::fromLatin1(PaintOptionKeys[I]), tkPaintOptions + I);
    // These ordinals become bit numbers in WordSet, so the edges are worth 1, 2, 4 and 8 in this
    // order.
    AddWords(QStringLiteral("TBevelEdge"), {"Left", "Top", "Right", "Bottom"});
    // From here on a word's ordinal is stored as it is in the appearance field, so reordering a
    // list changes what existing themes select.
    AddWords(WordTableOf(tkBevelInner), {"None", "Lowered", "Raised", "Space"});
    AddWords(WordTableOf(tkBevelKind), {"None", "Tile", "Soft", "Flat"});
    AddWords(WordTableOf(tkBorderStyle), {"None", "Single"});
    AddWords(WordTableOf(tkButtonFillMode), {"TreeColor", "WindowColor", "Shaded", "Transparent"});
    AddWords(WordTableOf(tkButtonStyle), {"Rectangle", "Triangle"});
    AddWords(WordTableOf(tkDrawSelectionMode), {"DottedRectangle", "BlendedRectangle"});
    AddWords(WordTableOf(tkHeaderStyle), {"ThickButtons", "FlatButtons", "Plates", "XPStyle"});
    AddWords(WordTableOf(tkHintAnimation), {"None", "Fade", "Slide", "SystemDefault"});
    AddWords(WordTableOf(tkHintMode), {"Default", "Hint", "HintAndDefault", "Tooltip"});
    AddWords(WordTableOf(tkLineMode), {"Normal", "Bands"});
    AddWords(WordTableOf(tkLineStyle), {"CustomStyle", "Dotted", "Solid"});
    AddWords(WordTableOf(tkScrollBarStyle), {"Regular", "Flat", "3D"});
}

void TThemeProcessor_VirtualTreeview::Apply(TThemeTree* Target, TIniNode* Section)
{
    if (Target == nullptr)
        return;
    // Paint options are gathered in a copy and stored once after the loop. If a key raises, the
    // tree keeps its former options, although other fields may already have changed.
    TVTPaintOptions Work = Target->Appearance().PaintOptions;
    Target->BeginUpdate();
    // Ends the update on every way out, including an exception from a picture or a colour, so that
    // BeginUpdate stays paired.
    const auto End = qScopeGuard([Target] { Target->EndUpdate(); });
    // Order matters between "background" and "paintOptions.ShowBackground": a picture that loads
    // sets the same bit, so whichever key comes later decides it.
    for (int I = 0; I < Section->ChildCount(); ++I) {
        auto* Key = static_cast<TIniNode*>(Section->Children(I));
        const int Code = KeyCode(TreeTable, Key);
        if (Code >= 0)
            ApplyKey(Target, Key, Code, Work);
    }
    // Stored before the scope guard runs, so EndUpdate already finds the new options.
    Target->Appearance().PaintOptions = Work;
}

// Sorts the code by range from the top down, then by the kind of field it owns, and leaves the
// remaining special cases to the switch. Code must not be negative. Option bits go to Work and
// everything else straight to the target.
void TThemeProcessor_VirtualTreeview::ApplyKey(TThemeTree* Target, TIniNode* Key, int Code, TVTPaintOptions& Work)
{
    TVirtualTreeAppearance& A = Target->Appearance();
    TColor Color;
    if (Code >= tkPaintOptions) {
        const TVTPaintOptions Bit = PaintOptionBit(TVTPaintOption(Code - tkPaintOptions));
        // Unlike a colour or a word, an option key has no value that leaves things alone: it
        // either sets or clears its bit.
        Work = PrefixBool(Key) ? (Work | Bit) : (Work & ~Bit);
    } else if (Code >= tkColors) {
        if (ColorOf(Key, Color))
            A.Colors[size_t(Code - tkColors)] = Color;
    } else if (int* Field = EnumField(A, Code)) {
        // An unknown word gives -1 and leaves the field unchanged.
        const int Ordinal = WordOf(WordTableOf(Code), Key->Value);
        if (Ordinal >= 0)
            *Field = Ordinal;
    } else if (int* Number = NumberField(A, Code)) {
        *Number = Lenient(Key, *Number);
    } else {
        switch (Code) {
        case tkBackground: {
            const QString Path = ThemeFile(Key);
            // A file that does not resolve removes the current background, unlike the tab skin,
            // which is kept. The option bit is not touched here.
            if (Path.isEmpty()) {
                A.Background = QImage();
            } else {
                A.Background = ReadThemeImage(Path);
                Work |= PaintOptionBit(toShowBackground);
            }
            break;
        }
        case tkBevelEdges: {
            bool Any = false;
            const uint32_t Edges = WordSet(QStringLiteral("TBevelEdge"), Key->Value, Any);
            // An empty value keeps the edges. "None" is not a word of this table, so it yields an
            // empty set with Any true and clears them all.
            if (Any)
                A.BevelEdges = TBevelEdges(Edges);
            break;
        }
        case tkColor:
            if (ColorOf(Key, Color))
                A.Color = Color;
            break;
        case tkImages:
            LoadImageList(Key->Value, DefaultFile(DefaultImageFile), Target->Images());
            break;
        case tkSelectionBlendFactor:
            // Only the low byte is kept, so out-of-range numbers wrap instead of being clamped:
            // 300 becomes 44 and -1 becomes 255.
            A.SelectionBlendFactor = uint8_t(Lenient(Key, A.SelectionBlendFactor) & 0xFF);
            break;
        default:
            break;
        }
    }
}
