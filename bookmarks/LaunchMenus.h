#pragma once
// The launcher menu of user tools: a user-edited tree of outside programs in folders, shown
// with the desktop's icons of the programs, stored as Tools.dat (the binary tree stream of a
// TLaunchMenuTree). Its text fields Directory, Program and Params are stored as code page 932
// bytes, as the file format has them: a character that code page cannot hold is stored as "?".
//
// Choosing an item never builds a command line: the parameters are split into arguments first,
// the macros are expanded inside each argument, and the program is started with that argument
// list and no shell, so whatever a macro brings in (a page address) stays one literal argument.

#include "bookmarks/MenuCreators.h"

#include <QStringList>

class QProcess;

WLX_EXCEPTION(EBaseLaunchNode, EBaseMenuNode);
WLX_EXCEPTION(ELaunchMenuTree, EBaseMenuTree);

class TLaunchNodeList : public TCustomNodeList {
public:
    WLX_CLASSNAME(TLaunchNodeList)
};

class TBaseLaunchNode : public TBaseMenuNode {
    WLX_NODE_CLASS(TBaseLaunchNode)
public:
    const TExceptionClass& GetExceptionClass() const override;
    std::unique_ptr<TCustomNodeList> CreateChildList() override;

protected:
    TBaseLaunchNode() = default;
};

class TLaunchFolderNode : public TBaseLaunchNode {
    WLX_NODE_CLASS(TLaunchFolderNode)
public:
    uint8_t GetNodeType() const override { return ntFolder; }
    void Assign(const TCustomNode* Source) override;
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) const override;

    int32_t Expanded = 0;  // 1: unfolded in the settings window

protected:
    TLaunchFolderNode() = default;
};

class TLaunchSeparatorNode : public TBaseLaunchNode {
    WLX_NODE_CLASS(TLaunchSeparatorNode)
public:
    uint8_t GetNodeType() const override { return ntSeparator; }

protected:
    TLaunchSeparatorNode() { SetCaption(QStringLiteral("-")); }
};

class TLaunchItemNode : public TBaseLaunchNode {
    WLX_NODE_CLASS(TLaunchItemNode)
public:
    uint8_t GetNodeType() const override { return ntItem; }
    void Assign(const TCustomNode* Source) override;
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) const override;

    QString Directory;  // working folder; may begin with a path alias
    QString Program;    // may begin with a path alias
    QString Params;     // the parameter template, macros included
    int32_t WindowMode = 1;  // stored only: the desktop decides how a window shows

protected:
    TLaunchItemNode() = default;
};

class TLaunchMenuTree : public TBaseMenuTree {
    WLX_TREE_CLASS(TLaunchMenuTree)
public:
    std::unique_ptr<TCustomNodeList> CreateNodeList() override;
    const TExceptionClass& GetExceptionClass() const override;
    TCustomNode* NodeFactory(TCustomNode* Parent) override;

    // A new last child of Parent (absent: the root) of node type Kind.
    TBaseLaunchNode* AddNode(TBaseLaunchNode* Parent, int32_t Kind);
    TBaseLaunchNode* GetLaunchNode(int Index) { return static_cast<TBaseLaunchNode*>(GetNode(Index)); }
    // Flat index of Node, -1 when it is not in the tree.
    int IndexOf(const TCustomNode* Node);

protected:
    TLaunchMenuTree() = default;
};

// The macro names and, at the same index, their descriptions for the settings window.
class TLaunchMacroList {
public:
    void Assign(const TLaunchMacroList& Source) { *this = Source; }
    void Clear();
    int Count() const { return int(MacroList.size()); }
    QString GetMacro(int Index) const { return MacroList.value(Index); }
    QString GetComment(int Index) const { return CommentList.value(Index); }
    void SetMacroList(const QStringList* List);
    void SetCommentList(const QStringList* List);

    QStringList MacroList;
    QStringList CommentList;
};

// What a chosen launcher item starts: the program, each argument as one list entry, the
// working folder (empty: the current one).
struct TLaunchCommand {
    QString Program;
    QStringList Arguments;
    QString Directory;
    int32_t WindowMode = 1;
};

// Expands every macro of Macros in Text in one pass from left to right: at each place the
// longest macro name that matches there without regard to case is replaced by what Convert
// gives for it; replaced text is never searched again, all other text stays as it was.
QString ExpandLaunchMacros(const QString& Text, const QStringList& Macros,
                           const std::function<QString(const QString& Macro)>& Convert);

// Sets P up to run Command: program and arguments as a list, never through a shell.
void SetupLaunchProcess(QProcess& P, const TLaunchCommand& Command);
// Starts Command without waiting for it; false when it could not start.
bool StartLaunchCommand(const TLaunchCommand& Command);

class TTBLaunchMenu : public TTBSysImageMenuCreator {
    Q_OBJECT
public:
    using TLaunchSelectedEvent = std::function<void(TBaseMenuCreator* Sender, const TLaunchCommand& Command)>;
    using TMacroConvert = std::function<void(const QString& Macro, QString& ConvertStr)>;

    explicit TTBLaunchMenu(QObject* Owner = nullptr);
    ~TTBLaunchMenu() override;
    QString ClassName() const override { return QStringLiteral("TTBLaunchMenu"); }

    bool AutoReduction = false;
    const TLaunchMacroList& Macros() const { return FMacros; }
    void SetMacros(const TLaunchMacroList* Value);
    TLaunchSelectedEvent OnSelected;
    TMacroConvert OnMacroConvert;

    TBaseMenuTree* GetFoundationTree() override;
    void DoEdit(bool& Modified) override;
    TLaunchMenuTree* GetTree() override { return FTree.get(); }
    void ItemClick(TTBCustomItem* Sender) override;
    // A stream of another tree class raises and leaves the tree as it was.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    void DoCreatedMenuItems(TTBMenuItemList& List) override;
    void DoCreatedSubItems(TCustomNode* Node, TTBMenuItemList& List) override;
    void UpdateIcons();
    // The command an item stands for, path aliases and macros expanded.
    TLaunchCommand CommandOf(const TLaunchItemNode* Item) const;

private:
    std::unique_ptr<TLaunchMenuTree> FTree;
    TLaunchMacroList FMacros;
};
