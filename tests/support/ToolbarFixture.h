/*
 * Builds a main window with real Qt menus and toolbars, which customizer tests can read as an item
 * tree, change, save to bytes and load back. The constructor fills the main-menu toolbar first,
 * because the standard toolbar's buttons are then made from a tree read out of it. Commands and
 * launcher entries are told apart by the key tagged on their actions, and the filter decides by
 * that key which of them a tree accepts. Save and Load go through the same arrangement, so both
 * work on this window's toolbars and launcher list.
 */
#pragma once
// A main window for the toolbar tests: a main-menu toolbar of commands (plain commands, a
// drop-down submenu, a split-button submenu, launcher entries), the standard toolbar holding
// Back, Forward and a separator, and a launcher menu of one folder, one program and one
// separator. Each toolbar sits on a line of its own, so position offsets are all 0.

#include "controls/TBXToolbarCustomizer.h"
#include "Common/IniTrees.h"
#include "RUV/RuvClasses.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <memory>

// A launcher list held in memory, where a reference is the address of a node. Add only stores the
// texts, so the program path need not exist.
class TFakeLaunchers : public ITBLaunchers {
public:
    struct TNode {
        TNodeInfo Info;
    };
    // Nodes are allocated one by one so that their addresses, handed out as references and kept in
    // action tags, stay valid when the vector grows.
    std::vector<std::unique_ptr<TNode>> List;

    TTBLauncherRef Add(int Type, const QString& Caption, const QString& Program = {},
                       const QString& Parameters = {}, const QString& Dir = {})
    {
        auto N = std::make_unique<TNode>();
        N->Info = {Type, Caption, Program, Parameters, Dir};
        List.push_back(std::move(N));
        return List.back().get();
    }
    // Compares addresses without dereferencing Node, so a null or foreign reference answers false
    // and leaves Info as it was.
    bool Describe(TTBLauncherRef Node, TNodeInfo& Info) const override
    {
        for (const auto& N : List)
            if (N.get() == Node) {
                Info = N->Info;
                return true;
            }
        return false;
    }
    std::vector<TTBLauncherRef> Nodes() const override
    {
        std::vector<TTBLauncherRef> R;
        for (const auto& N : List)
            R.push_back(N.get());
        return R;
    }
};

// The click handlers and the filter capture this, so the fixture must stay at its address while
// they can run.
struct TToolbarFixture {
    // Declared first and therefore destroyed last. It owns the toolbars, menus and actions that
    // the raw pointers below refer to.
    std::unique_ptr<QMainWindow> Form = std::make_unique<QMainWindow>();
    QToolBar* toolbarMainMenu = nullptr;
    QToolBar* toolbarBrowser = nullptr;
    QAction* actionToolbarShowLabel = nullptr;
    TFakeLaunchers Launchers;
    TTBLauncherRef LaunchFolder = nullptr;
    TTBLauncherRef LaunchProgram = nullptr;
    TTBLauncherRef LaunchSeparator = nullptr;
    int Runs = 0;          // clicks on any command
    // Null until the first click. Only actions made by Command are counted, so launcher entries
    // change neither field.
    QAction* LastRun = nullptr;

    TToolbarFixture()
    {
        Form->resize(900, 600);
        toolbarMainMenu = new QToolBar(QStringLiteral("メニュー"), Form.get());
        toolbarMainMenu->setObjectName(QStringLiteral("toolbarMainMenu"));
        Form->addToolBar(Qt::TopToolBarArea, toolbarMainMenu);

        QMenu* File = Top(10000, QStringLiteral("ファイル(&F)"));
        Command(File, 10001, QStringLiteral("新規作成(&N)"));
        Command(File, 10002, QStringLiteral("開く(&O)..."));
        File->addSeparator();
        QMenu* Go = Top(12000, QStringLiteral("移動(&G)"));
        Command(Go, 12030, QStringLiteral("前に戻る(&B)"));
        Command(Go, 12031, QStringLiteral("次に進む(&O)"));
        QMenu* History = Submenu(Go, 12040, QStringLiteral("履歴(&H)"));
        Command(History, 12041, QStringLiteral("履歴1"));
        Command(History, 12042, QStringLiteral("履歴2"));
        QMenu* Reload = Submenu(Go, 12050, QStringLiteral("更新(&R)"));
        // The first entry of this submenu is hidden, so its first visible entry is 12052.
        Command(Reload, 12051, QStringLiteral("既定の更新"))->setVisible(false);
        Command(Reload, 12052, QStringLiteral("すべて更新"));
        // Added without SetItemTag, so the menu also holds an entry that no command number was
        // given to.
        QAction* Untagged = Go->addAction(QStringLiteral("番号なし"));
        (void)Untagged;

        QMenu* Launch = Top(13000, QStringLiteral("ランチャー(&L)"));
        LaunchFolder = Launchers.Add(ITBLaunchers::ltFolder, QStringLiteral("ツール"));
        LaunchProgram = Launchers.Add(ITBLaunchers::ltItem, QStringLiteral("エディタ"), QStringLiteral("/usr/bin/editor"),
                                      QStringLiteral("-n"), QStringLiteral("/tmp"));
        LaunchSeparator = Launchers.Add(ITBLaunchers::ltSeparator, QString());
        for (TTBLauncherRef Node : {LaunchFolder, LaunchProgram, LaunchSeparator}) {
            ITBLaunchers::TNodeInfo Info;
            Launchers.Describe(Node, Info);
            // The launcher separator also becomes an ordinary action, with an empty caption.
            // isSeparator() is false for it, and only Describe tells what it is.
            QAction* A = Launch->addAction(Info.Caption);
            SetItemTag(A, TTBCommandKey{0, Node});
        }

        Form->addToolBarBreak();
        toolbarBrowser = new QToolBar(QStringLiteral("標準ツールバー"), Form.get());
        toolbarBrowser->setObjectName(QStringLiteral("toolbarBrowser"));
        SetToolbarTag(toolbarBrowser, 1);
        Form->addToolBar(Qt::TopToolBarArea, toolbarBrowser);

        actionToolbarShowLabel = new QAction(QStringLiteral("ラベルを表示"), Form.get());
        actionToolbarShowLabel->setCheckable(true);

        // The designed standard toolbar.
        auto Tree = NewItemTree();
        // Both ids must already be in the Go menu, since the tree is read from the main-menu
        // toolbar as it stands now. The tree itself is gone when the constructor returns.
        for (int32_t Id : {12030, 12031}) {
            int Index;
            Tree->ItemList()->Find(TTBCommandKey{Id}, Index);
            toolbarBrowser->addAction(CreateToolbarItem(Form.get(), Tree->ItemNodes(Index), 0));
        }
        toolbarBrowser->addSeparator();
    }

    // The main window's filter: launcher nodes other than separators, and commands from 10000.
    TTBItemFilterEvent Filter()
    {
        return [this](TTBItemTree*, QAction* Item, bool& Accept) {
            const TTBCommandKey Key = GetItemTag(Item);
            if (Key.IsLauncher()) {
                ITBLaunchers::TNodeInfo Info;
                Accept = Launchers.Describe(Key.Launcher, Info) && Info.Type != ITBLaunchers::ltSeparator;
                return;
            }
            Accept = Key.Id >= 10000;
        };
    }

    std::unique_ptr<TTBItemTree> NewItemTree()
    {
        auto Tree = TCustomTree::New<TTBItemTree>();
        // Set before the build, so the filter is in place while the toolbar is read.
        Tree->OnFilterItem = Filter();
        Tree->BuildFromToolbar(toolbarMainMenu);
        return Tree;
    }

    // Holds plain pointers into the fixture, so the result must not outlive it.
    TToolbarArrangement Arrangement()
    {
        TToolbarArrangement A;
        A.Form = Form.get();
        A.MainMenu = toolbarMainMenu;
        A.StandardToolbar = toolbarBrowser;
        A.ShowLabelAction = actionToolbarShowLabel;
        A.Launchers = &Launchers;
        A.OnFilterItem = Filter();
        return A;
    }

    // Finds the menu's own action for a command. Menu actions have their menu as parent, so
    // skipping children of the form itself leaves out actions created directly on the window. Null
    // when no action carries the id.
    QAction* Source(int32_t Id) const
    {
        for (QAction* A : Form->findChildren<QAction*>())
            if (!A->isSeparator() && GetItemTag(A) == TTBCommandKey{Id} && A->parent() != Form.get())
                return A;
        return nullptr;
    }

    // A user toolbar on a new line of the top area.
    QToolBar* AddUserToolbar(const QString& Caption, Qt::ToolBarArea Area = Qt::TopToolBarArea)
    {
        auto* T = new QToolBar(Caption, Form.get());
        SetToolbarTag(T, 1);
        Form->addToolBarBreak(Area);
        Form->addToolBar(Area, T);
        return T;
    }

    // The bytes can be given to Load, to restore this arrangement after a test has changed the
    // toolbars.
    QByteArray Save()
    {
        auto Tree = TCustomTree::New<TIniTree>();
        SaveToolbarsToTree(Arrangement(), Tree.get());
        TMemoryStream M;
        Tree->SaveToStream(&M);
        return M.Bytes();
    }

    void Load(const QByteArray& Bytes)
    {
        auto Tree = TCustomTree::New<TIniTree>();
        Tree->MergeOnLoad = false;
        TMemoryStream M(Bytes);
        Tree->LoadFromStream(&M);
        LoadToolbarsFromTree(Arrangement(), Tree.get());
    }

private:
    QMenu* Top(int32_t Id, const QString& Caption)
    {
        auto* Menu = new QMenu(Caption, Form.get());
        // A menu is tagged through its menuAction, the action that stands for it in a toolbar or
        // parent menu.
        QAction* A = Menu->menuAction();
        SetItemTag(A, TTBCommandKey{Id});
        toolbarMainMenu->addAction(A);
        return Menu;
    }
    QMenu* Submenu(QMenu* Parent, int32_t Id, const QString& Caption)
    {
        QMenu* Menu = Parent->addMenu(Caption);
        SetItemTag(Menu->menuAction(), TTBCommandKey{Id});
        return Menu;
    }
    QAction* Command(QMenu* Menu, int32_t Id, const QString& Caption)
    {
        QAction* A = Menu->addAction(Caption);
        SetItemTag(A, TTBCommandKey{Id});
        A->setToolTip(Caption + QStringLiteral("の説明"));
        // The form is the context object, so the connection ends with the window.
        QObject::connect(A, &QAction::triggered, Form.get(), [this, A] {
            ++Runs;
            LastRun = A;
        });
        return A;
    }
};

// The captions of a toolbar's items, "-" for a separator.
inline QStringList ItemCaptions(QToolBar* Toolbar)
{
    // Captions come in toolbar order and include hidden items, as actions() does not look at
    // visibility.
    QStringList R;
    for (QAction* A : Toolbar->actions())
        R << (A->isSeparator() ? QStringLiteral("-") : A->text());
    return R;
}
