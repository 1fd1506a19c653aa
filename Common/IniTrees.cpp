/*
 * Reads, edits and writes settings text as a two-level tree, with sections under the root and
 * entries under the sections. Key reads and writes share one cursor, FCurrent, so a section has to
 * be opened or selected before a key is written. Sorted containers are searched by halving and
 * list sections line by line, both with the same case-insensitive compare. A load parks new keys
 * outside the tree and links them when a header or the end of the text comes. The routines at the
 * end turn window placement and column widths into short strings and back.
 */
#include "Common/IniTrees.h"
#include "platform/DamagedFiles.h"

#include "RUV/RuvError.h"
#include "RUV/RuvStrStream.h"
#include "RUV/RuvStringReader.h"
#include "RUV/RuvStrings.h"
#include "platform/WideStrings.h"
#include "RUV/RuvFileUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QHeaderView>
#include <QWidget>

#include <utility>

namespace {

const QString SMethodNotAvailable = QStringLiteral("このメソッドは利用できません");
const QString SKeyNotWritable = QStringLiteral(
    "このキーは ini ファイルに書けません（\"=\" を含むか、\"[\"、\";\"、\"//\"、\"<\" で始まるか、"
    "前後に空白か制御文字があるか、改行か NUL を含みます）");

// Whether a key reads back as itself: a key line is split at its first "=", and a line that
// begins (after the blanks reading trims) with "[", "<", ";" or "//" is a header or a comment.
bool IsWritableKey(const QString& Key)
{
    // The key "a=b" with the value 1 would be written as "a=b=1" and read back as the key "a" with
    // the value "b=1".
    if (Key.contains(u'='))
        return false;
    // A line is trimmed of every character up to the blank at both ends, and a line break or
    // NUL would be written as a blank.
    if (!Key.isEmpty() && (Key.front().unicode() <= u' ' || Key.back().unicode() <= u' '))
        return false;
    if (Key.contains(u'\r') || Key.contains(u'\n') || Key.contains(QChar(0)))
        return false;
    const QString T = TrimBlanks(Key);
    return !(T.startsWith(u'[') || T.startsWith(u'<') || T.startsWith(u';') || T.startsWith(u"//"));
}

// The assertion of the writers names this source file and the line, as the library's Assert does.
#define WLX_ASSERT_CURRENT()                                                                     \
    do {                                                                                         \
        if (FCurrent == nullptr)                                                                 \
            throw EAssertionFailed(QStringLiteral("Current プロパティは nil であってはなりません (%1, line %2)") \
                                       .arg(QFileInfo(QStringLiteral(__FILE__)).fileName())      \
                                       .arg(__LINE__));                                          \
    } while (false)

// A line break (or a NUL) inside a key or value would end the line early and let the rest of the
// text be read as a header or a key of its own. They are written as blanks.
QString LineSafe(const QString& S)
{
    QString R;
    for (qsizetype I = 0; I < S.size(); ++I) {
        const QChar C = S.at(I);
        if (C == u'\r' || C == u'\n' || C == QChar(0)) {
            // R stays null until the first character that has to be replaced, so other strings are
            // returned as they are. The assignment shares the data of S, and the write through
            // R[I] detaches it, which leaves S unchanged. Each character becomes one blank, so the
            // length stays the same.
            if (R.isNull())
                R = S;
            R[I] = u' ';
        }
    }
    return R.isNull() ? S : R;
}

// A section name is written between brackets on a line of its own: a line break or a NUL in it
// would be written as a blank.
bool IsWritableSection(const QString& Name)
{
    return !Name.contains(u'\r') && !Name.contains(u'\n') && !Name.contains(QChar(0));
}

// The cast is unchecked. It relies on NodeFactory making a TIniNode in both of its branches; a
// null node stays null.
TIniNode* AsIni(TCustomNode* Node)
{
    return static_cast<TIniNode*>(Node);
}

}  // namespace

// ---- TIniNode

bool TIniNode::GetAsBoolean() const
{
    if (Value == u"1")
        return true;
    // Only the first four characters count: "TRUE" and "trueish" are true, "yes" and "2" are
    // false.
    return Value.size() >= 4 && QStringView(Value).left(4).compare(u"True", Qt::CaseInsensitive) == 0;
}

void TIniNode::SetAsBoolean(bool B)
{
    Value = B ? QStringLiteral("True") : QStringLiteral("False");
}

int32_t TIniNode::GetAsInteger() const
{
    // Strict, unlike TIniTree::ReadInteger, which falls back to its default for the same text.
    return WideStrToInt(Value);
}

void TIniNode::SetAsInteger(int32_t N)
{
    Value = QString::number(N);
}

TColor TIniNode::GetAsColor() const
{
    return TextToColor(Value, clNone);
}

std::unique_ptr<TCustomNodeList> TIniNode::CreateChildList()
{
    return std::make_unique<TIniNodeList>();
}

const TExceptionClass& TIniNode::GetExceptionClass() const
{
    return ExceptionClassOf<EIniNode>();
}

void TIniNode::LoadFromStream(TStream*)
{
    RaiseError(QStringLiteral("LoadFromStream"), SMethodNotAvailable);
}

void TIniNode::SaveToStream(TStream*) const
{
    RaiseError(QStringLiteral("SaveToStream"), SMethodNotAvailable);
}

// ---- comparison

int CompareIniNames(const QString& Name1, const QString& Name2)
{
    // The one definition of equal names. Sorting, both kinds of search and the map of waiting keys
    // go through it, so "Size" and "SIZE" are the same key everywhere; a different compare in one
    // of these places would make entries impossible to find.
    return QString::compare(Name1, Name2, Qt::CaseInsensitive);
}

int CompareIniNodes(const TCustomNode* Node1, const TCustomNode* Node2)
{
    return CompareIniNames(static_cast<const TIniNode*>(Node1)->Name,
                           static_cast<const TIniNode*>(Node2)->Name);
}

// ---- TIniTree

WLX_DEFINE_NODE_CLASS(TIniNode, TCustomNode)
WLX_DEFINE_TREE_CLASS(TIniTree, TCustomTree)

void TIniTree::Create()
{
    TCustomTree::Create();
    MergeOnLoad = true;
    SetSortCompare(&CompareIniNodes);
}

const TExceptionClass& TIniTree::GetExceptionClass() const
{
    return ExceptionClassOf<EIniTree>();
}

std::unique_ptr<TCustomNodeList> TIniTree::CreateNodeList()
{
    return std::make_unique<TIniNodeList>();
}

TCustomNode* TIniTree::NodeFactory(TCustomNode* Parent)
{
    // Nodes directly below the root are sections and hold children; anything deeper is an entry
    // and is made as a leaf. A null parent also gives a container.
    if (Parent == nullptr || Parent->IsRoot())
        return TCustomNode::NewContainer<TIniNode>(Parent);
    return TCustomNode::NewLeaf<TIniNode>(Parent);
}

void TIniTree::NodeListNotify(TCustomNodeList* List, TCustomNode* Node, TListNotification Action)
{
    TCustomTree::NodeListNotify(List, Node, Action);
    // Keeps FCurrent from pointing at a node that has left the tree. Afterwards the writers raise
    // and the readers return their defaults until a section is opened again. Only the address is
    // compared, so Node is not read here after the base class has handled the deletion.
    if (Action == lnDeleted && Node == FCurrent)
        FCurrent = nullptr;
}

TIniNode* TIniTree::GetRoot() const
{
    return AsIni(Root());
}

TIniNode* TIniTree::FirstSection() const
{
    return AsIni(GetFirst());
}

TIniNode* TIniTree::NextSection(TIniNode* Section) const
{
    return AsIni(GetNextSibling(Section));
}

TIniNode* TIniTree::GetIniChild(TIniNode* Node, int Index) const
{
    if (Node == nullptr || Node->ChildList() == nullptr || Index < 0 || Index >= Node->ChildCount())
        return nullptr;
    return AsIni(Node->Children(Index));
}

TIniNode* TIniTree::AddNode(TIniNode* Parent, const QString& Name)
{
    if (Parent == nullptr)
        Parent = GetRoot();
    // Both checks run before the node is created, so a refused name leaves the tree as it was.
    // Lines of a list section pass unchecked.
    if (!Parent->IsRoot() && !Parent->IsList)
        CheckKey(QStringLiteral("AddNode"), Name);
    if (Parent->IsRoot() && !IsWritableSection(Name))
        RaiseErrorDetail(QStringLiteral("AddNode"), SKeyNotWritable, Name);
    TIniNode* Node = AsIni(CreateNode(Parent, nullptr));
    // Name has to be set before the node is added, because a sorted child list finds its place by
    // Name.
    Node->Name = Name;
    Parent->ChildList()->Add(Node);
    SetCacheDirty();
    return Node;
}

void TIniTree::SetIniListSection(TIniNode* Section, bool IsList)
{
    if (Section == nullptr || Section->IsRoot() || Section->Level() != 0)
        return;
    Section->IsList = IsList;
    // The flag and the compare function must change together: Search picks its method from IsList,
    // and halving works only on children that are kept sorted. Without a compare function new
    // lines go to the end.
    if (IsList)
        Section->ChildList()->SetCompare({});
    else
        Section->ChildList()->SetCompare(&CompareIniNodes);
}

bool TIniTree::Search(TIniNode* Parent, const QString& Name, int& Index) const
{
    if (Parent == nullptr)
        Parent = GetRoot();
    const int Count = Parent->ChildCount();
    if (Parent->IsList) {
        for (int I = 0; I < Count; ++I) {
            if (CompareIniNames(AsIni(Parent->Children(I))->Name, Name) == 0) {
                Index = I;
                return true;
            }
        }
        // A miss reports the position after the last line, which is where a new line would be
        // appended.
        Index = Count;
        return false;
    }
    // The callback compares the child's name with the wanted one, in that order. With children a,
    // c, e and the name d, the result is false and Index is 2.
    return RuvListDetail::SearchLeftmost(
        Count, [&](int I) { return CompareIniNames(AsIni(Parent->Children(I))->Name, Name); }, Index);
}

bool TIniTree::FindIniChild(TIniNode* Section, const QString& Name, TIniNode*& Node) const
{
    // Node is null on each failing path, so a caller may test the pointer instead of the result,
    // as GetKey does.
    Node = nullptr;
    if (Section == nullptr || Section->ChildList() == nullptr)
        return false;
    int Index = 0;
    if (!Search(Section, Name, Index))
        return false;
    Node = AsIni(Section->Children(Index));
    return true;
}

bool TIniTree::FindSection(const QString& Name, TIniNode*& Section) const
{
    int Index = 0;
    // On a miss Section keeps what the caller put there, unlike the output of FindIniChild; the
    // callers here start it at null.
    if (!Search(GetRoot(), Name, Index))
        return false;
    Section = AsIni(GetRoot()->Children(Index));
    return true;
}

TIniNode* TIniTree::OpenSection(const QString& Name)
{
    TIniNode* Section = nullptr;
    // A name that AddNode refuses raises before FCurrent changes, so the earlier section stays
    // current.
    if (!FindSection(Name, Section))
        Section = AddNode(nullptr, Name);
    FCurrent = Section;
    return Section;
}

bool TIniTree::SelectSection(const QString& Name)
{
    TIniNode* Section = nullptr;
    // A miss also leaves the earlier section current. Check the result before writing, or the keys
    // land in that section.
    if (!FindSection(Name, Section))
        return false;
    FCurrent = Section;
    return true;
}

void TIniTree::ClearSection(const QString& Name)
{
    TIniNode* Section = nullptr;
    if (FindSection(Name, Section)) {
        // The section node itself stays, so FCurrent may go on pointing at it.
        Section->ClearChildren();
        SetCacheDirty();
    }
}

bool TIniTree::FindKey(const QString& Name, TIniNode*& Node) const
{
    // With no current section this is a plain miss, which is what lets the readers return their
    // defaults.
    return FindIniChild(FCurrent, Name, Node);
}

TIniNode* TIniTree::GetKey(const QString& Name) const
{
    TIniNode* Node = nullptr;
    FindKey(Name, Node);
    return Node;
}

void TIniTree::CheckKey(const QString& Method, const QString& Key) const
{
    if (!IsWritableKey(Key))
        RaiseErrorDetail(Method, SKeyNotWritable, Key);
}

TIniNode* TIniTree::WriteEntry(const QString& Key, const QString& Value)
{
    TIniNode* Node = nullptr;
    // FCurrent must not be null here: the public writers test it first, and Assign opens a section
    // before it calls. An existing entry gets only a new value and keeps the spelling of its name,
    // so writing "SIZE" over "Size" leaves "Size" in the file.
    if (!FindIniChild(FCurrent, Key, Node)) {
        // A list section takes any line; a key must read back as itself.
        if (!FCurrent->IsList)
            CheckKey(QStringLiteral("WriteValue"), Key);
        Node = AddNode(FCurrent, Key);
    }
    Node->Value = Value;
    return Node;
}

TIniNode* TIniTree::LoadEntry(const QString& Key, const QString& Value)
{
    TIniNode* Node = nullptr;
    // This finds only entries that are already linked, such as defaults written before the load.
    // They are updated in place and keep their position.
    if (FindIniChild(FCurrent, Key, Node)) {
        Node->Value = Value;
        return Node;
    }
    // The map holds the names of one section at a time. Without this flush, a key of the new
    // section could match a waiting key of the old one.
    if (FLoadSection != FCurrent)
        FlushLoadedKeys();
    FLoadSection = FCurrent;
    const auto It = FLoadKeys.find(Key);
    if (It != FLoadKeys.end()) {
        It->second->Value = Value;  // a later duplicate wins
        return It->second;
    }
    // The node knows its section as parent but is not yet in the child list, so FindIniChild
    // cannot see it and the map has to catch repeats. For the lines b=1, a=2, B=3 in an empty
    // section, two nodes wait, and b ends with the value 3.
    Node = AsIni(CreateNode(FCurrent, nullptr));
    Node->Name = Key;
    Node->Value = Value;
    FLoadKeys.emplace(Key, Node);
    FLoadOrder.push_back(Node);
    return Node;
}

void TIniTree::FlushLoadedKeys()
{
    if (FLoadOrder.empty())
        return;
    TIniNode* Section = FLoadSection;
    // The waiting state is taken over and reset before linking. If AddAll raises, the flush in the
    // scope guard of LoadFromStream then finds nothing and does not link the same nodes twice.
    const TCustomNodeArray Nodes = std::move(FLoadOrder);
    FLoadOrder.clear();
    FLoadKeys.clear();
    FLoadSection = nullptr;
    SetCacheDirty();
    Section->ChildList()->AddAll(Nodes);  // the section holds them from here on
}

TIniNode* TIniTree::WriteValue(const QString& Key, const QString& Value)
{
    WLX_ASSERT_CURRENT();
    return WriteEntry(Key, Value);
}

TIniNode* TIniTree::WriteBool(const QString& Key, bool B)
{
    WLX_ASSERT_CURRENT();
    return WriteEntry(Key, B ? QStringLiteral("True") : QStringLiteral("False"));
}

TIniNode* TIniTree::WriteInteger(const QString& Key, int32_t N)
{
    WLX_ASSERT_CURRENT();
    return WriteEntry(Key, QString::number(N));
}

TIniNode* TIniTree::WriteString(const QString& Key, const QString& S)
{
    WLX_ASSERT_CURRENT();
    return WriteEntry(Key, S);
}

bool TIniTree::ReadBool(const QString& Key, bool Default) const
{
    TIniNode* Node = GetKey(Key);
    // Default stands in only for a missing key. A key that is present with some other text, or
    // with none, reads as false.
    return Node ? Node->GetAsBoolean() : Default;
}

int32_t TIniTree::ReadInteger(const QString& Key, int32_t Default) const
{
    TIniNode* Node = GetKey(Key);
    // Default serves both for a missing key and for a value that is not a number.
    return Node ? WideStrToIntDef(Node->Value, Default) : Default;
}

QString TIniTree::ReadString(const QString& Key, const QString& Default) const
{
    TIniNode* Node = GetKey(Key);
    return Node ? Node->Value : Default;
}

void TIniTree::LoadFromStream(TStream* Stream)
{
    // New keys wait per section (LoadEntry); whatever was read stays in the tree, also when
    // reading fails.
    const auto LinkRead = qScopeGuard([this] {
        // After a normal load the final flush has left nothing to do here. Exceptions are held
        // back because one that escaped a scope guard, whose destructor is noexcept, would end the
        // program.
        try {
            FlushLoadedKeys();
        } catch (...) {
        }
    });
    if (MergeOnLoad) {
        // Lines of a list section are always appended, so a second load would repeat them if the
        // old ones stayed. Key sections need no such step, since their entries are matched by
        // name.
        for (TIniNode* S = FirstSection(); S != nullptr; S = NextSection(S))
            if (S->IsList)
                S->ClearChildren();
        SetCacheDirty();
    } else {
        Clear();
    }
    // Forgets the section the owner had open. Otherwise entries ahead of the first header would
    // land in it; with null they are skipped.
    FCurrent = nullptr;
    TailComments.clear();
    // Comment lines wait for the section or entry they stand before.
    QStringList Pending;
    auto Attach = [&](TIniNode* Node) {
        // The exchange empties Pending while handing it over, so a comment goes to one node only.
        if (Node != nullptr && !Pending.isEmpty())
            Node->Comments += std::exchange(Pending, QStringList());
    };
    // Comments with no node after them end up here, also when an exception cuts the load short.
    const auto Tail = qScopeGuard([&] { TailComments += Pending; });

    TStringReader Reader;
    // Hand-edited files come without a byte-order mark, as UTF-8 or as Shift_JIS.
    Reader.OnDetectCharset = DetectUTF8Charset;
    Reader.Open(Stream);
    while (!Reader.Eof()) {
        const QString Raw = Reader.ReadLine();
        // A settings text never holds NUL characters; a file with them was cut short or
        // overwritten (a crash while writing leaves zero-filled blocks).
        if (Raw.contains(QChar(0)))
            RaiseError(QStringLiteral("LoadFromStream"), QStringLiteral("ファイルが壊れています"));
        const QString Line = TrimBlanks(Raw);
        if (Line.isEmpty())
            continue;
        if (Line.startsWith(u"//") || Line.startsWith(u';')) {
            if (KeepComments)
                Pending << Line;
            continue;
        }
        if (Line.startsWith(u'<')) {
            if (Line.size() >= 2 && Line.endsWith(u'>')) {
                // Waiting keys are linked before the section's kind can change, since the same
                // name may have appeared as a key section just above.
                FlushLoadedKeys();
                const QString Name = Line.mid(1, Line.size() - 2);
                if (!SelectSection(Name))
                    OpenSection(Name);
                SetIniListSection(FCurrent, true);
                Attach(FCurrent);
            }
            continue;
        }
        if (Line.startsWith(u'[')) {
            if (Line.size() >= 2 && Line.endsWith(u']')) {
                FlushLoadedKeys();
                const QString Name = Line.mid(1, Line.size() - 2);
                // A header that repeats an earlier name goes on with that section instead of
                // adding a second one, so "[A]" and "[a]" share their entries. Unlike the list
                // header, this one does not touch the kind of the section.
                if (!SelectSection(Name))
                    OpenSection(Name);
                Attach(FCurrent);
            }
            continue;
        }
        if (FCurrent == nullptr)
            continue;
        // A list line is taken whole, even when it contains "=".
        if (FCurrent->IsList) {
            Attach(AddNode(FCurrent, Line));
            continue;
        }
        QString Key, Value;
        // A line that cannot be split is dropped, and comments waiting before it pass to the next
        // node.
        if (SplitNameValue(Line, Key, Value))
            Attach(LoadEntry(Key, Value));
    }
    // The last section is linked here and not left to the guard, so that an error while linking
    // reaches the caller.
    FlushLoadedKeys();
}

void TIniTree::SaveToStream(TStream* Stream, TCustomNode*)
{
    // Checked before anything is written: a key that would read back as something else (a
    // header, a comment, another key) is refused, never written.
    for (TIniNode* S = FirstSection(); S != nullptr; S = NextSection(S)) {
        if (S->IsList)
            continue;
        for (int I = 0; I < S->ChildCount(); ++I)
            CheckKey(QStringLiteral("SaveToStream"), AsIni(S->Children(I))->Name);
    }
    for (TIniNode* S = FirstSection(); S != nullptr; S = NextSection(S))
        if (!IsWritableSection(S->Name))
            RaiseErrorDetail(QStringLiteral("SaveToStream"), SKeyNotWritable, S->Name);
    TStrStream Text(Stream, 65535);
    // The charset must be chosen before the byte-order mark, because the mark's bytes depend on
    // it.
    Text.SetCharset(Charset);
    Text.WriteBOM();
    const QString Indent = QStringLiteral("  ");
    auto WriteComments = [&](const QStringList& Lines, const QString& Before) {
        if (KeepComments)
            for (const QString& Line : Lines)
                Text.WriteLine(Before + LineSafe(Line));
    };
    for (TIniNode* S = FirstSection(); S != nullptr; S = NextSection(S)) {
        // Names of key sections' entries and of sections have passed the checks above; list lines,
        // values and comments have not, so it is for them that LineSafe matters.
        const QString Name = LineSafe(S->Name);
        WriteComments(S->Comments, QString());
        Text.WriteLine(S->IsList ? u'<' + Name + u'>' : u'[' + Name + u']');
        const int Count = S->ChildCount();
        for (int I = 0; I < Count; ++I) {
            const TIniNode* E = AsIni(S->Children(I));
            WriteComments(E->Comments, Indent);
            // In a key section the "=" is written even for an empty value, because the loader
            // needs it to split the line. A list line is written bare; one that was given a value
            // is written with "=" and comes back as a single line holding both.
            if (!S->IsList || !E->Value.isEmpty())
                Text.WriteLine(Indent + LineSafe(E->Name) + u'=' + LineSafe(E->Value));
            else
                Text.WriteLine(Indent + LineSafe(E->Name));
        }
        // This blank line only separates sections for the eye; the loader skips it.
        Text.WriteLine(QString());
    }
    WriteComments(TailComments, QString());
}

void TIniTree::LoadFromFile(const QString& FileName)
{
    // Read once: the text check looks at the very bytes the tree was read from.
    TMemoryStream Bytes;
    Bytes.LoadFromFile(FileName);
    Bytes.SetPosition(0);
    try {
        LoadFromStream(&Bytes);
    } catch (const Exception& E) {
        // What could not be read is kept beside the file before a save replaces it.
        NoteDamagedFile(FileName, E.Message());
        // The caller still gets the error, while the tree keeps what was read before it.
        throw;
    }
    CheckTextBytes(FileName, Bytes.Bytes());
}

void TIniTree::SaveToFile(const QString& FileName)
{
    // The inherited save keeps a damaged file aside first, then writes beside the old file and
    // renames over it.
    TCustomTree::SaveToFile(FileName);
}

void TIniTree::Assign(TPersistent* Source)
{
    TIniTree* From = dynamic_cast<TIniTree*>(Source);
    // Assigning a tree to itself has to stop here, because Clear would destroy the source.
    if (From == nullptr || From == this)
        return;
    Clear();
    KeepComments = From->KeepComments;
    TailComments = From->TailComments;
    for (TIniNode* S = From->FirstSection(); S != nullptr; S = From->NextSection(S)) {
        OpenSection(S->Name)->Comments = S->Comments;
        // The kind is set before the entries are added, since it decides whether they are sorted
        // and their names checked.
        SetIniListSection(FCurrent, S->IsList);
        const int Count = S->ChildCount();
        for (int I = 0; I < Count; ++I) {
            const TIniNode* E = AsIni(S->Children(I));
            // List lines go through AddNode because WriteEntry looks the name up first and would
            // fold two equal lines into one. The last section copied is the current one
            // afterwards.
            TIniNode* Copy = S->IsList ? AddNode(FCurrent, E->Name) : WriteEntry(E->Name, E->Value);
            Copy->Value = E->Value;
            Copy->Comments = E->Comments;
        }
    }
}

// ---- routines

QString DefaultIniFileName()
{
    // Only the last extension is dropped: "Tool.v2.exe" gives "Tool.v2.ini".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".ini");
}

namespace {

QSize ScreenSizeOf(QWidget* Form)
{
    QScreen* Screen = Form ? Form->screen() : nullptr;
    if (Screen == nullptr)
        Screen = QGuiApplication::primaryScreen();
    return Screen ? Screen->geometry().size() : QSize(0, 0);
}

}  // namespace

QString FormPlacementToStr(QWidget* Form)
{
    return FormPlacementToStr(Form, ScreenSizeOf(Form));
}

QString FormPlacementToStr(QWidget* Form, const QSize& Screen)
{
    int State = 0;
    if (Form->isMaximized())
        State = 2;
    // Tested second so that minimised wins when a window carries both states, as a maximised
    // window does after it is minimised.
    if (Form->isMinimized())
        State = 1;
    // The normal geometry is the place a maximised or minimised window returns to. The current
    // geometry stands in when there is none.
    QRect Normal = Form->normalGeometry();
    if (!Normal.isValid())
        Normal = Form->geometry();
    int Left = Normal.x(), Top = Normal.y();
    // Right and Bottom lie one past the last pixel; QRect::right() would be one less. The reader
    // gets the size back by plain subtraction.
    int Right = Normal.x() + Normal.width(), Bottom = Normal.y() + Normal.height();
    // A window that lies past the screen's right or bottom edge is moved back to the edge.
    if (Screen.width() < Left) {
        // The far edge moves first, while Left still holds the old offset, so the width is kept.
        // On a screen 1920 wide, 2000 to 2800 becomes 0 to 800.
        Right -= Left;
        Left = 0;
    }
    if (Screen.height() < Top) {
        Bottom -= Top;
        Top = 0;
    }
    // A normal window of 800 x 600 at 100, 50 gives "0, 0, 0, 0, 0, 100, 50, 900, 650".
    return QStringLiteral("%1, %2, %3, %4, %5, %6, %7, %8, %9")
        .arg(State)
        .arg(0)
        .arg(0)
        .arg(0)
        .arg(0)
        .arg(Left)
        .arg(Top)
        .arg(Right)
        .arg(Bottom);
}

void StrToFormPlacement(const QString& Text, QWidget* Form)
{
    StrToFormPlacement(Text, Form, ScreenSizeOf(Form));
}

void StrToFormPlacement(const QString& Text, QWidget* Form, const QSize& Screen)
{
    TWideStringList Items;
    Items.SetCommaText(Text);
    if (Items.Count() == 9) {
        // An item that is not a number falls back to the window's present value, so one bad item
        // does not discard the others.
        auto Item = [&](int I, int Current) { return WideStrToIntDef(Items[I], Current); };
        QRect Normal = Form->normalGeometry();
        if (!Normal.isValid())
            Normal = Form->geometry();
        const int CurrentState = Form->isMinimized() ? 1 : (Form->isMaximized() ? 2 : 0);
        const int State = Item(0, CurrentState);
        // Items 1-4 are the minimised and maximised positions, which the window system places.
        const int Left = Item(5, Normal.x());
        const int Top = Item(6, Normal.y());
        const int Right = Item(7, Normal.x() + Normal.width());
        const int Bottom = Item(8, Normal.y() + Normal.height());
        // The window goes back to normal before the rectangle is set, so that the rectangle
        // becomes the place it returns to; the saved state is applied last.
        Form->setWindowState(Qt::WindowNoState);
        // Edges in the wrong order give a size of 0, not a negative one: left 500 and right 300
        // make a width of 0.
        Form->setGeometry(Left, Top, qMax(0, Right - Left), qMax(0, Bottom - Top));
        if (State == 1)
            Form->setWindowState(Qt::WindowMinimized);
        else if (State == 2)
            Form->setWindowState(Qt::WindowMaximized);
        return;
    }
    const QVariant Position = Form->property("Position");
    if (Position.isValid() && Position.toInt() != 0)
        return;
    // On a screen of 1920 x 1080 the window is held to at most 1600 x 840; a smaller window keeps
    // its size.
    Form->setGeometry(64, 64, qMin(Screen.width() - 320, Form->width()),
                      qMin(Screen.height() - 240, Form->height()));
}

QString HeaderColumnWidthsToStr(const QHeaderView* Header)
{
    QStringList Widths;
    for (int I = 0; I < Header->count(); ++I)
        Widths << QString::number(Header->sectionSize(I));
    return Widths.join(QStringLiteral(", "));
}

void StrToHeaderColumnWidths(const QString& Text, QHeaderView* Header)
{
    const QStringList Items = Text.split(u',');
    // Stops at the shorter of the two, so a text saved with another number of columns can still be
    // used. "120, x, 80" sets sections 0 and 2 and leaves 1 alone; an empty text changes nothing,
    // because its single empty item is not a number.
    for (int I = 0; I < std::min(int(Items.size()), Header->count()); ++I) {
        bool Ok = false;
        const int Width = Items[I].trimmed().toInt(&Ok);
        if (Ok)
            Header->resizeSection(I, Width);
    }
}
