/*
 * Holds a tree of folders, separators and programs, shows it as a menu and turns a clicked entry
 * into a launch command. The tree makes its nodes by the class id in CurrentClassID, and folders
 * and items stream their own fields after those of their base. Menu items point at tree nodes
 * through Tag, so the items are cleared before nodes are replaced or destroyed. A click runs
 * through ItemClick and CommandOf, which expands path aliases and macros, and ends in OnSelected.
 * Starting the process is a separate step, StartLaunchCommand, which the click path here does not
 * call.
 */
#include "bookmarks/LaunchMenus.h"

#include "bookmarks/SystemImageLists.h"
#include "platform/CodePage.h"
#include "RUV/RuvClasses.h"
#include "RUV/RuvPaths.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <algorithm>

WLX_DEFINE_NODE_CLASS(TBaseLaunchNode, TBaseMenuNode)
WLX_DEFINE_NODE_CLASS(TLaunchFolderNode, TBaseLaunchNode)
WLX_DEFINE_NODE_CLASS(TLaunchSeparatorNode, TBaseLaunchNode)
WLX_DEFINE_NODE_CLASS(TLaunchItemNode, TBaseLaunchNode)
WLX_DEFINE_TREE_CLASS(TLaunchMenuTree, TBaseMenuTree)

namespace {

const QString SUnknownClass = QStringLiteral("未知のクラス");
const QString SSeparatorCaption = QStringLiteral("<区切り線>");

// The constant exists to run the lambda while statics are initialised, so the node classes are
// registered without a call from elsewhere.
const bool LaunchClassesRegistered = [] {
    RegisterNodeClass<TLaunchMenuTree, TLaunchFolderNode>();
    RegisterNodeClass<TLaunchMenuTree, TLaunchSeparatorNode>();
    RegisterNodeClass<TLaunchMenuTree, TLaunchItemNode>();
    return true;
}();

// The file keeps these fields as code page 932 bytes.
QString ReadAnsiField(TStream* Stream)
{
    return AnsiToWide(StreamReadString(Stream));
}

void WriteAnsiField(TStream* Stream, const QString& S)
{
    StreamWriteString(Stream, WideToAnsi(S));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Nodes

const TExceptionClass& TBaseLaunchNode::GetExceptionClass() const
{
    return ExceptionClassOf<EBaseLaunchNode>();
}

std::unique_ptr<TCustomNodeList> TBaseLaunchNode::CreateChildList()
{
    return std::make_unique<TLaunchNodeList>();
}

void TLaunchFolderNode::Assign(const TCustomNode* Source)
{
    // A source of another class hands over only what the base Assign copies; Expanded then keeps
    // its value.
    if (const auto* S = dynamic_cast<const TLaunchFolderNode*>(Source))
        Expanded = S->Expanded;
    TBaseLaunchNode::Assign(Source);
}

void TLaunchFolderNode::LoadFromStream(TStream* Stream)
{
    // The base fields come first, in the order SaveToStream writes them. Nothing in the stream
    // labels a field, so both methods must change together.
    TBaseLaunchNode::LoadFromStream(Stream);
    Expanded = StreamReadInteger(Stream);
}

void TLaunchFolderNode::SaveToStream(TStream* Stream) const
{
    TBaseLaunchNode::SaveToStream(Stream);
    StreamWriteInteger(Stream, Expanded);
}

void TLaunchItemNode::Assign(const TCustomNode* Source)
{
    if (const auto* S = dynamic_cast<const TLaunchItemNode*>(Source)) {
        Directory = S->Directory;
        Program = S->Program;
        Params = S->Params;
        WindowMode = S->WindowMode;
    }
    TBaseLaunchNode::Assign(Source);
}

void TLaunchItemNode::LoadFromStream(TStream* Stream)
{
    TBaseLaunchNode::LoadFromStream(Stream);
    // Directory stands before Program in the stream. Swapping two of these reads would not fail,
    // it would only put the texts into the wrong fields.
    Directory = ReadAnsiField(Stream);
    Program = ReadAnsiField(Stream);
    Params = ReadAnsiField(Stream);
    WindowMode = StreamReadInteger(Stream);
}

void TLaunchItemNode::SaveToStream(TStream* Stream) const
{
    TBaseLaunchNode::SaveToStream(Stream);
    WriteAnsiField(Stream, Directory);
    WriteAnsiField(Stream, Program);
    WriteAnsiField(Stream, Params);
    StreamWriteInteger(Stream, WindowMode);
}

// ---------------------------------------------------------------------------------------------
// Tree

std::unique_ptr<TCustomNodeList> TLaunchMenuTree::CreateNodeList()
{
    return std::make_unique<TLaunchNodeList>();
}

const TExceptionClass& TLaunchMenuTree::GetExceptionClass() const
{
    return ExceptionClassOf<ELaunchMenuTree>();
}

TCustomNode* TLaunchMenuTree::NodeFactory(TCustomNode* Parent)
{
    // CurrentClassID must be set before a node is asked for. Plain nodes and folders are made as
    // containers, separators and items as leaves.
    switch (CurrentClassID) {
    case ntPlain:
        return TCustomNode::NewContainer<TBaseLaunchNode>(Parent);
    case ntFolder:
        return TCustomNode::NewContainer<TLaunchFolderNode>(Parent);
    case ntSeparator:
        return TCustomNode::NewLeaf<TLaunchSeparatorNode>(Parent);
    case ntItem:
        return TCustomNode::NewLeaf<TLaunchItemNode>(Parent);
    // RaiseErrorDetail does not return, which is why no node is returned after it.
    default:
        RaiseErrorDetail(QStringLiteral("NodeFactory"), SUnknownClass, QString::number(CurrentClassID));
    }
}

TBaseLaunchNode* TLaunchMenuTree::AddNode(TBaseLaunchNode* Parent, int32_t Kind)
{
    // AddChild takes no kind, so the kind travels to NodeFactory in this member. It stays set
    // afterwards.
    CurrentClassID = Kind;
    return static_cast<TBaseLaunchNode*>(AddChild(Parent));
}

int TLaunchMenuTree::IndexOf(const TCustomNode* Node)
{
    // A linear search by pointer, not by content; -1 means the node is not in this tree.
    for (int I = 0; I < Count(); ++I)
        if (GetNode(I) == Node)
            return I;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Macros and starting

void TLaunchMacroList::Clear()
{
    MacroList.clear();
    CommentList.clear();
}

void TLaunchMacroList::SetMacroList(const QStringList* List)
{
    // Null leaves the present list as it is; emptying it takes Clear or a pointer to an empty
    // list.
    if (List)
        MacroList = *List;
}

void TLaunchMacroList::SetCommentList(const QStringList* List)
{
    if (List)
        CommentList = *List;
}

// Goes through Text once from left to right, and what Convert returns is not searched again, so a
// value containing a macro name stays as it is. With the names "%u" and "%url", the text "a%URLb"
// copies "a", matches "%url" at 1 and goes on at 5 with "b". Convert is given the name as spelled
// in Macros, not as in Text.
QString ExpandLaunchMacros(const QString& Text, const QStringList& Macros,
                           const std::function<QString(const QString& Macro)>& Convert)
{
    QStringList Names;
    for (const QString& M : Macros)
        if (!M.isEmpty())
            Names << M;
    // Longest first: a name that begins another is only taken where the longer one is not.
    std::stable_sort(Names.begin(), Names.end(), [](const QString& A, const QString& B) { return A.size() > B.size(); });
    QString Result;
    Result.reserve(Text.size());
    qsizetype I = 0;
    while (I < Text.size()) {
        const QString* Found = nullptr;
        for (const QString& Name : Names)
            if (QStringView(Text).mid(I).startsWith(Name, Qt::CaseInsensitive)) {
                Found = &Name;
                break;
            }
        if (!Found) {
            Result += Text[I++];
            continue;
        }
        Result += Convert(*Found);
        // Steps over the name in Text; the length of the converted value plays no part.
        I += Found->size();
    }
    return Result;
}

void SetupLaunchProcess(QProcess& P, const TLaunchCommand& Command)
{
    P.setProgram(Command.Program);
    P.setArguments(Command.Arguments);
    // Without a directory the program starts in the working directory of this process.
    if (!Command.Directory.isEmpty())
        P.setWorkingDirectory(Command.Directory);
}

bool StartLaunchCommand(const TLaunchCommand& Command)
{
    QProcess P;
    SetupLaunchProcess(P, Command);
    // Detached, the program outlives P; a process started the ordinary way would be killed when P
    // is destroyed. The result tells only whether it started, not how it ended.
    return P.startDetached();
}

// ---------------------------------------------------------------------------------------------
// Menu

TTBLaunchMenu::TTBLaunchMenu(QObject* Owner) : TTBSysImageMenuCreator(Owner), FTree(TCustomTree::New<TLaunchMenuTree>())
{
}

TTBLaunchMenu::~TTBLaunchMenu()
{
    // The items carry the tree's nodes: they go first.
    ClearMenuItems();
}

void TTBLaunchMenu::SetMacros(const TLaunchMacroList* Value)
{
    if (Value)
        FMacros.Assign(*Value);
}

TBaseMenuTree* TTBLaunchMenu::GetFoundationTree()
{
    // The icons are looked up again each time the tree is asked for, so the nodes carry current
    // indexes when they are handed out.
    UpdateIcons();
    return FTree.get();
}

void TTBLaunchMenu::UpdateIcons()
{
    TSystemImageList* Images = SystemImages();
    const int Folder = Images->FolderIndex();
    const int OpenFolder = Images->OpenFolderIndex();
    for (int I = 0; I < FTree->Count(); ++I) {
        TBaseLaunchNode* N = FTree->GetLaunchNode(I);
        // Separators and plain nodes keep -1 in both slots. A folder gets two different indexes,
        // an item the same one twice.
        int Closed = -1, Open = -1;
        if (N->GetNodeType() == ntFolder) {
            Closed = Folder;
            Open = OpenFolder;
        } else if (const auto* Item = dynamic_cast<TLaunchItemNode*>(N)) {
            // Aliases are expanded first, because the image is looked up by the real path.
            Closed = Open = Images->PathIndex(ExpandPathAlias(Item->Program));
        }
        N->SetImageIndex(0, Closed);
        N->SetImageIndex(2, Open);
    }
}

void TTBLaunchMenu::DoCreatedMenuItems(TTBMenuItemList& List)
{
    TBaseMenuNode* Root = FTree->GetRootNode();
    // Items and nodes are paired by position, so this relies on the list having the order of the
    // root's children. The shorter of the two ends the loop.
    for (int I = 0; I < List.Count() && I < Root->ChildCount(); ++I) {
        auto* Item = static_cast<TTBCustomItem*>(List.GetItem(I));
        if (!Item)
            continue;
        TBaseMenuNode* Node = Root->GetChild(I);
        // An empty folder is hidden, not removed, so the positions of the items after it still
        // match their nodes.
        if (Node->GetNodeType() == ntFolder && Node->ChildCount() == 0 && FullyBuild && AutoReduction)
            Item->setVisible(false);
        if (const auto* L = dynamic_cast<TLaunchItemNode*>(Node))
            Item->SetHint(L->Program);
    }
    TTBSysImageMenuCreator::DoCreatedMenuItems(List);
}

void TTBLaunchMenu::DoCreatedSubItems(TCustomNode* Node, TTBMenuItemList& List)
{
    // The same pairing by position as at the top level, but here only hints are set and empty
    // folders stay visible.
    for (int I = 0; I < List.Count() && I < Node->ChildCount(); ++I)
        if (auto* Item = static_cast<TTBCustomItem*>(List.GetItem(I)))
            if (const auto* L = dynamic_cast<TLaunchItemNode*>(Node->Children(I)))
                Item->SetHint(L->Program);
    TTBSysImageMenuCreator::DoCreatedSubItems(Node, List);
}

void TTBLaunchMenu::DoEdit(bool& Modified)
{
    // Set before the early return, so a caller without an OnEdit handler reads false.
    Modified = false;
    if (!OnEdit)
        return;
    std::vector<TBaseLaunchNode*> Separators;
    for (int I = 0; I < FTree->Count(); ++I)
        if (FTree->GetLaunchNode(I)->GetNodeType() == ntSeparator)
            Separators.push_back(FTree->GetLaunchNode(I));
    // For the time of editing the separators show a readable caption in place of "-".
    for (TBaseLaunchNode* S : Separators)
        S->SetCaption(SSeparatorCaption);
    // Whatever the settings window does, the separators are separators again afterwards
    // (it may also have added or removed some).
    const auto Restore = qScopeGuard([this] {
        // Walks the tree afresh because Separators may by now point at nodes the handler has
        // deleted. As a scope guard this also runs when OnEdit throws.
        for (int I = 0; I < FTree->Count(); ++I)
            if (FTree->GetLaunchNode(I)->GetNodeType() == ntSeparator)
                FTree->GetLaunchNode(I)->SetCaption(QStringLiteral("-"));
    });
    OnEdit(this, Modified);
}

TLaunchCommand TTBLaunchMenu::CommandOf(const TLaunchItemNode* Item) const
{
    TLaunchCommand C;
    C.Program = ExpandPathAlias(Item->Program);
    C.Directory = ExpandPathAlias(Item->Directory);
    C.WindowMode = Item->WindowMode;
    // Split before macros are expanded, so a value with blanks stays one argument: "-o %t" with
    // "%t" giving "My Page" makes "-o" and "My Page". Expanding first would make three.
    const QStringList Template = QProcess::splitCommand(Item->Params);
    // With no converter the arguments go out with their macro names unexpanded.
    if (!OnMacroConvert) {
        C.Arguments = Template;
        return C;
    }
    const auto Convert = [this](const QString& Macro) {
        QString S;
        OnMacroConvert(Macro, S);
        return S;
    };
    for (const QString& Arg : Template) {
        const QString Expanded = ExpandLaunchMacros(Arg, FMacros.MacroList, Convert);
        // An argument that was only macros expanding to nothing is left out, as an empty
        // expansion leaves nothing in a parameter text.
        if (Expanded.isEmpty() && !Arg.isEmpty())
            continue;
        C.Arguments << Expanded;
    }
    return C;
}

void TTBLaunchMenu::ItemClick(TTBCustomItem* Sender)
{
    if (!OnSelected || !Sender)
        return;
    // Folders and separators fail the cast, as does an item without a node, and such a click does
    // nothing.
    const auto* Item = dynamic_cast<const TLaunchItemNode*>(Sender->Tag);
    if (!Item)
        return;
    OnSelected(this, CommandOf(Item));
}

void TTBLaunchMenu::LoadFromStream(TStream* Stream)
{
    // The items hold the nodes a load replaces: they go first, and come back even when the
    // stream is refused (the tree then stays as it was).
    ClearMenuItems();
    try {
        FTree->LoadFromStream(Stream);
    } catch (...) {
        // The items must be rebuilt before the error goes on to the caller, or the menu would stay
        // empty.
        CreateMenuItems();
        throw;
    }
    CreateMenuItems();
}

void TTBLaunchMenu::SaveToStream(TStream* Stream)
{
    FTree->SaveToStream(Stream);
}
