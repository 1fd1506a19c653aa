/*
 * Builds an editable tree of theme settings from a schema, overlays the values of a theme and
 * writes the result back as an ini file. LoadFromStream must come first: it makes one group per
 * schema section and one typed value per key, and ReadTheme then only fills nodes that exist.
 * FThemeFile keeps the parsed theme, so BuildThemeFile can start from it and carry over lines the
 * schema does not know. A value that is switched off stays in the file under its key with a
 * leading underscore.
 */
#include "themes/ThemeValueTree.h"

#include "RUV/RuvImages.h"
#include "RUV/RuvStrings.h"
#include "platform/Classes.h"
#include "platform/WideStrings.h"

#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <algorithm>

WLX_DEFINE_NODE_CLASS(TThemeValueNode, TCustomVSTNode)
WLX_DEFINE_NODE_CLASS(TThemeValueGroupNode, TGroupNode)
WLX_DEFINE_TREE_CLASS(TThemeValueTree, TCustomVSTTree)

[[maybe_unused]] static const bool ThemeValueClassesRegistered =
    (RegisterNodeClass<TThemeValueTree, TThemeValueGroupNode>(), RegisterNodeClass<TThemeValueTree, TThemeValueNode>(), true);

namespace {

// This key sets the group's LoadSection flag; the schema loader makes no value node for it.
const QString LoadSectionKey = QStringLiteral("@LoadSection");
const QString OutlineSection = QStringLiteral("outline");
// The colour a cell gets for an unreadable value: none.
constexpr TColor NoCellColor = 0x1FFFFFFF;

// Text that is not a number counts as 0.
int32_t IntegerOf(const QString& S)
{
    return WideStrToIntDef(TrimControls(S), 0);
}

// The items between the brackets of a choice or set type.
std::unique_ptr<TWideStringList> ItemsOf(const QString& Type, QChar Separator)
{
    // Empty items are kept, so even "[]" yields one (empty) item and Strings(0) is valid for every
    // list made here.
    auto Items = std::make_unique<TWideStringList>();
    const QString Inner = Type.mid(1, Type.size() - 2);
    for (const QString& Item : Inner.split(Separator))
        Items->Add(TrimControls(Item));
    return Items;
}

// Exact, case-sensitive match, unlike the type words of the schema.
bool ContainsItem(const TWideStringList& Items, const QString& S)
{
    for (int I = 0; I < Items.Count(); ++I)
        if (Items.Strings(I) == S)
            return true;
    return false;
}

// Fills a new value from the schema text Line; false when the type is unknown.
bool ReadSchemaValue(TThemeValueNode* V, const QString& Line)
{
    // Only the first colon separates type and default, so a default may itself contain colons.
    const int Colon = Line.indexOf(u':');
    const QString Type = TrimControls(Colon < 0 ? Line : Line.left(Colon));
    const QString Rest = Colon < 0 ? QString() : TrimControls(Line.mid(Colon + 1));
    if (Type.compare(u"Integer", Qt::CaseInsensitive) == 0) {
        V->Kind = tvkInteger;
        const int Comma = Rest.indexOf(u',');
        V->Value = QString::number(IntegerOf(Comma < 0 ? Rest : Rest.left(Comma)));
        if (Comma >= 0) {
            // For "Integer: 5, 0..10" the value is "5" and Range is "0..10". The two dots become
            // one blank, giving "0 10", which is cut at the first blank into Min 0 and Max 10.
            // Blanks around the dots do no harm, because IntegerOf trims both halves. Without ".."
            // the node's Min and Max stay as they were.
            QString Range = TrimControls(Rest.mid(Comma + 1));
            const int Dots = Range.indexOf(u"..");
            if (Dots >= 0) {
                Range.replace(Dots, 2, u' ');
                const int Blank = Range.indexOf(u' ');
                V->Min = IntegerOf(Range.left(Blank));
                V->Max = IntegerOf(Range.mid(Blank + 1));
            }
        }
    } else if (Type.compare(u"Boolean", Qt::CaseInsensitive) == 0) {
        V->Kind = tvkBoolean;
        V->Value = Rest.compare(u"True", Qt::CaseInsensitive) == 0 ? QStringLiteral("True") : QStringLiteral("False");
    } else if (Type.compare(u"String", Qt::CaseInsensitive) == 0) {
        V->Kind = tvkString;
        V->Value = Rest;
    } else if (Type.compare(u"Color", Qt::CaseInsensitive) == 0) {
        V->Kind = tvkColor;
        V->Value = Rest.isEmpty() ? QStringLiteral("clNone") : Rest;
    } else if (Type.compare(u"Bitmap", Qt::CaseInsensitive) == 0) {
        V->Kind = tvkBitmap;
        V->Value = Rest;
    } else if (Type.compare(u"Icon", Qt::CaseInsensitive) == 0) {
        V->Kind = tvkIcon;
        V->Value = Rest;
    } else if (Type.size() >= 2 && Type.startsWith(u'[') && Type.endsWith(u']')) {
        // The bar decides: "[a|b]" is a choice, and a bracketed list without a bar is a set, even
        // with a single item. A choice keeps a default that is not among its items; only an empty
        // one is replaced by the first item.
        if (Type.contains(u'|')) {
            V->Kind = tvkChoice;
            V->Items = ItemsOf(Type, u'|');
            V->Value = Rest.isEmpty() ? V->Items->Strings(0) : Rest;
        } else {
            V->Kind = tvkSet;
            V->Items = ItemsOf(Type, u',');
            V->Value = ContainsItem(*V->Items, Rest) ? Rest : V->Items->Strings(0);
        }
    } else {
        return false;
    }
    return true;
}

// Binary search of Parent's children by Name with the ini tree's comparison.
template <class F>
bool SearchChildren(const TCustomNode* Parent, const QString& Name, int& Index, F NameOf)
{
    // Works only while the children are sorted by CompareIniNames. Nothing here sorts them:
    // LoadFromStream adds them in the order the schema tree hands them out. On a miss Index is the
    // place where Name would belong, which is 0 for a parent without children.
    int Low = 0, High = Parent->ChildCount() - 1;
    while (Low <= High) {
        const int Mid = (Low + High) / 2;
        const int C = CompareIniNames(NameOf(Parent->Children(Mid)), Name);
        if (C == 0) {
            Index = Mid;
            return true;
        }
        if (C < 0)
            Low = Mid + 1;
        else
            High = Mid - 1;
    }
    Index = Low;
    return false;
}

} // namespace

QString ThemeSchemaFileName(const QString& ProgramFolder)
{
    return ProgramFolder + QStringLiteral("default/Wendlarix.tmscm");
}

// Strips the blank and all control characters (codes 0 to 32) from both ends and leaves those
// inside. Text made only of such characters gives an empty string.
QString TrimControls(const QString& S)
{
    int B = 0, E = int(S.size());
    while (B < E && S[B].unicode() <= 32)
        ++B;
    while (E > B && S[E - 1].unicode() <= 32)
        --E;
    return S.mid(B, E - B);
}

// ---------------------------------------------------------------------------------------------

TThemeValueNode::~TThemeValueNode() = default;

void TThemeValueNode::SetValue(const QString& Text)
{
    // With a range of 0 to 10 in force, "25" is stored as "10". The upper bound is raised to Min
    // if it lies below it, because std::clamp is undefined for reversed bounds.
    if (Kind == tvkInteger && HasRange())
        Value = QString::number(std::clamp(IntegerOf(Text), Min, std::max(Min, Max)));
    else
        Value = Text;
}

// Clamps again on reading, because ReadSchemaValue stores the schema's default directly, without
// SetValue.
int32_t TThemeValueNode::IntegerValue() const
{
    const int32_t N = IntegerOf(Value);
    return HasRange() ? std::clamp(N, Min, std::max(Min, Max)) : N;
}

// Column 1 shows the value and any other column the key; text of another type than ttNormal is
// left as it came in.
void TThemeValueNode::GetText(TVirtualStringTree*, PVirtualNode, int Column, TVSTTextType TextType, QString& CellText)
{
    if (TextType != ttNormal)
        return;
    CellText = Column == 1 ? Value : Key;
}

// False means the cell is painted as usual. That covers other kinds, empty or unreadable text and
// clNone. The exception is caught here because the paint methods call this and a bad value must
// not break painting.
bool TThemeValueNode::CellColor(TColor& Color) const
{
    if (Kind != tvkColor || Value.isEmpty())
        return false;
    try {
        Color = TextToColor(Value, NoCellColor);
    } catch (const Exception&) {
        return false;
    }
    return Color != NoCellColor && Color != clNone;
}

void TThemeValueNode::BeforeCellPaint(TVirtualStringTree*, QPainter* TargetCanvas, PVirtualNode, int Column, const QRect& CellRect, const QRect&, int)
{
    TColor Color;
    if (Column == 1 && CellColor(Color))
        TargetCanvas->fillRect(CellRect, ColorToQColor(Color));
}

// Uses the same test as BeforeCellPaint, so the text colour changes exactly when the cell was
// filled, and is chosen to suit that fill.
void TThemeValueNode::PaintText(TVirtualStringTree*, QStyleOptionViewItem& Option, PVirtualNode, int Column, TVSTTextType, bool)
{
    TColor Color;
    if (Column == 1 && CellColor(Color))
        Option.palette.setColor(QPalette::Text, ColorToQColor(GetTextColorFor(Color)));
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<TCustomNodeList> TThemeValueGroupNode::CreateChildList()
{
    return std::make_unique<TThemeValueNodeList>();
}

// The column is not looked at, so a changed group is marked in each column painted.
void TThemeValueGroupNode::PaintText(TVirtualStringTree*, QStyleOptionViewItem& Option, PVirtualNode, int, TVSTTextType, bool)
{
    if (!Changed)
        return;
    Option.palette.setColor(QPalette::Text, ColorToQColor(0xFF0000));
    Option.font.setBold(true);
}

// Node is set to null on a miss. The static cast relies on NodeFactory, which puts only
// TThemeValueNode leaves under a group.
bool TThemeValueGroupNode::FindValue(const QString& Key, TThemeValueNode*& Node) const
{
    int Index = 0;
    const bool Found = SearchChildren(this, Key, Index, [](const TCustomNode* N) {
        return static_cast<const TThemeValueNode*>(N)->Key;
    });
    Node = Found ? GetValue(Index) : nullptr;
    return Found;
}

TThemeValueNode* TThemeValueGroupNode::GetValue(int Index) const
{
    return VerifiedCast<TThemeValueNode>(Children(Index));
}

// OpenSection selects the section that the following WriteString calls write to. Disabled values
// and the LoadSection flag are left out, whereas BuildThemeFile writes both.
TIniNode* TThemeValueGroupNode::WriteTo(TIniTree* IniTree) const
{
    TIniNode* Section = IniTree->OpenSection(Title);
    for (int I = 0; I < ValueCount(); ++I) {
        const TThemeValueNode* V = GetValue(I);
        if (V->Enabled)
            IniTree->WriteString(V->Key, V->Value);
    }
    return Section;
}

// ---------------------------------------------------------------------------------------------

TThemeValueTree::~TThemeValueTree() = default;

const TExceptionClass& TThemeValueTree::GetExceptionClass() const
{
    return ExceptionClassOf<EThemeValueTree>();
}

// The depth picks the class: the base makes the root while there is none, children of the root (or
// of null) are groups, and anything deeper is a value. The static casts on AddChild results in
// LoadFromStream depend on this.
TCustomNode* TThemeValueTree::NodeFactory(TCustomNode* Parent)
{
    if (Root() == nullptr)
        return TCustomVSTTree::NodeFactory(Parent);
    if (Parent == nullptr || Parent == Root())
        return TCustomNode::NewContainer<TThemeValueGroupNode>(Parent);
    return TCustomNode::NewLeaf<TThemeValueNode>(Parent);
}

void TThemeValueTree::LoadFromStream(TStream* Stream)
{
    // The schema is parsed into a tree of its own before Clear, so a stream that fails to parse
    // leaves the present groups and values untouched.
    auto Schema = TCustomTree::New<TIniTree>();
    Schema->LoadFromStream(Stream);
    Clear();
    // The kept theme belongs to the old values; left in place, it would be merged into the next
    // file written.
    FThemeFile.reset();
    TWideStringList Names;
    TIniNode* Outline = nullptr;
    for (TIniNode* Section = Schema->FirstSection(); Section != nullptr; Section = Schema->NextSection(Section)) {
        if (Section->Name.compare(OutlineSection, Qt::CaseInsensitive) == 0) {
            Outline = Section;
            continue;
        }
        auto* Group = static_cast<TThemeValueGroupNode*>(AddChild(nullptr));
        Group->Title = Section->Name;
        Names.AddObject(Section->Name, Group);
        for (int I = 0; I < Section->ChildCount(); ++I) {
            const auto* Line = static_cast<const TIniNode*>(Section->Children(I));
            if (Line->Name.compare(LoadSectionKey, Qt::CaseInsensitive) == 0) {
                // Only the whole word True counts here, while ReadTheme goes by GetAsBoolean.
                Group->LoadSection = TrimControls(Line->Value).compare(u"True", Qt::CaseInsensitive) == 0;
                continue;
            }
            auto* V = static_cast<TThemeValueNode*>(AddChild(Group));
            V->Key = Line->Name;
            // The node has to exist before its schema text can be read into it, so a line of
            // unknown type is undone by deleting it again.
            if (!ReadSchemaValue(V, Line->Value))
                DeleteNode(V);
        }
    }
    // The outline is handed over last, wherever it stands in the schema, because the handler gets
    // the names with their finished groups. Names is local, so the handler must not keep the
    // pointer.
    if (Outline != nullptr && OnLoadOutline)
        OnLoadOutline(this, Outline, &Names);
}

bool TThemeValueTree::FindGroup(const QString& Name, int& Index) const
{
    return SearchChildren(Root(), Name, Index, [](const TCustomNode* N) {
        return static_cast<const TThemeValueGroupNode*>(N)->Title;
    });
}

TThemeValueGroupNode* TThemeValueTree::Group(int Index) const
{
    return VerifiedCast<TThemeValueGroupNode>(Root()->Children(Index));
}

int TThemeValueTree::GroupCount() const
{
    return Root()->ChildCount();
}

// Null when the group or the key is missing. The tree owns the node, and the next LoadFromStream
// clears it.
TThemeValueNode* TThemeValueTree::FindValue(const QString& GroupName, const QString& Key) const
{
    int Index = 0;
    TThemeValueNode* V = nullptr;
    if (FindGroup(GroupName, Index) && Group(Index)->FindValue(Key, V))
        return V;
    return nullptr;
}

void TThemeValueTree::LoadTheme(const QString& FileName)
{
    // A missing file is no error: values and the kept theme stay as they are.
    if (!QFileInfo(FileName).isFile())
        return;
    auto File = TCustomTree::New<TIniTree>();
    // The notes of the theme's author come back with the file the editor writes.
    File->KeepComments = true;
    File->LoadFromFile(FileName);
    ReadTheme(File.get());
    // Replaced only after parsing and reading went through, so an exception before this keeps the
    // former theme file.
    FThemeFile = std::move(File);
}

void TThemeValueTree::LoadThemeFromStream(TStream* Stream)
{
    auto File = TCustomTree::New<TIniTree>();
    File->KeepComments = true;
    File->LoadFromStream(Stream);
    ReadTheme(File.get());
    FThemeFile = std::move(File);
}

// Overlays the theme on the existing nodes. Values it does not name keep what they hold, and
// sections or keys without a node are skipped here but remain in the parsed file.
void TThemeValueTree::ReadTheme(TIniTree* File)
{
    for (TIniNode* Section = File->FirstSection(); Section != nullptr; Section = File->NextSection(Section)) {
        int Index = 0;
        if (Section->IsList || !FindGroup(Section->Name, Index))
            continue;
        TThemeValueGroupNode* G = Group(Index);
        for (int I = 0; I < Section->ChildCount(); ++I) {
            const auto* Line = static_cast<const TIniNode*>(Section->Children(I));
            if (Line->Name.isEmpty())
                continue;
            // "_Indent=20" is looked up as "Indent" and stored as 20 with Enabled false, so a
            // switched-off value is still there to be switched on.
            const bool Enabled = !Line->Name.startsWith(u'_');
            TThemeValueNode* V = nullptr;
            if (G->FindValue(Enabled ? Line->Name : Line->Name.mid(1), V)) {
                V->SetValue(Line->Value);
                V->Enabled = Enabled;
            } else if (Line->Name.compare(LoadSectionKey, Qt::CaseInsensitive) == 0) {
                G->LoadSection = Line->GetAsBoolean();
            }
        }
    }
}

std::unique_ptr<TIniTree> TThemeValueTree::BuildThemeFile() const
{
    auto File = TCustomTree::New<TIniTree>();
    // Starts from the loaded theme but edits a separate tree, so FThemeFile stays as loaded and
    // building again gives the same result.
    if (FThemeFile)
        File->Assign(FThemeFile.get());
    for (int G = 0; G < GroupCount(); ++G) {
        const TThemeValueGroupNode* Group = this->Group(G);
        TIniNode* Section = File->OpenSection(Group->Title);
        File->WriteString(LoadSectionKey, Group->LoadSection ? QStringLiteral("True") : QStringLiteral("False"));
        for (int I = 0; I < Group->ValueCount(); ++I) {
            const TThemeValueNode* V = Group->GetValue(I);
            const QString Disabled = u'_' + V->Key;
            TIniNode* Twin = nullptr;
            QStringList Comments;
            // Looks for the key in its other state. If the theme had "_Indent" and the value is
            // now enabled, that line is deleted and "Indent" written, so the file never ends up
            // with both. The comments are copied first, since DeleteNode takes them away with the
            // twin.
            if (File->FindIniChild(Section, V->Enabled ? Disabled : V->Key, Twin)) {
                Comments = Twin->Comments;  // a note stays with its key when the key is switched
                File->DeleteNode(Twin);
            }
            TIniNode* Line = File->WriteString(V->Enabled ? V->Key : Disabled, V->Value);
            // If the file already had a line in the present state too, its own notes follow those
            // of the twin.
            Line->Comments = Comments + Line->Comments;
        }
    }
    return File;
}

// Writes the whole theme file; the node argument is ignored.
void TThemeValueTree::SaveToStream(TStream* Stream, TCustomNode*)
{
    BuildThemeFile()->SaveToStream(Stream);
}

void TThemeValueTree::SaveToFile(const QString& FileName)
{
    BuildThemeFile()->SaveToFile(FileName);
}
