// Draws the two toolbar pictures that the README shows: a main window with the standard toolbar
// and a user toolbar with labels beside the icons, and the toolbar customizer open on the user
// toolbar. The window is built on the same toolbar layer as Wendlarix's main window, loaded from
// a Toolbar.ini text as the program loads its own.
// Usage: toolbar_shot WINDOW.png CUSTOMIZER.png (under a display, e.g. QT_QPA_PLATFORM=xcb xvfb-run -a).
#include "docs/shots/ShotSupport.h"
#include "Common/IniTrees.h"
#include "RUV/RuvClasses.h"
#include "controls/TBXToolbarCustomizer.h"
#include "controls/uToolbarCustomizer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QStyle>
#include <QTest>
#include <QTextStream>
#include <QToolBar>

namespace {

// Builds a small main window whose menus hold commands tagged with numeric ids, then loads a
// toolbar arrangement that refers to commands by those ids. The window is saved first, and the
// customizer is then opened over the same toolbars and saved as the second picture. The ids tie
// everything together: the number given to a command, the number in the arrangement text and the
// lower limit in the filter have to agree. Exit codes are 2 for wrong usage, 1 for a failed step
// and 0 when both files are written.
QMenu* Menu(QMainWindow* W, QToolBar* Bar, int32_t Id, const QString& Caption)
{
    auto* M = new QMenu(Caption, W);
    SetItemTag(M->menuAction(), TTBCommandKey{Id});
    Bar->addAction(M->menuAction());
    return M;
}

// The menu owns the new action. With an empty Hint, as for the two history entries, Qt falls back
// to a tooltip made from the caption.
QAction* Command(QMenu* M, int32_t Id, const QString& Caption, QStyle::StandardPixmap Icon, const QString& Hint)
{
    QAction* A = M->addAction(QApplication::style()->standardIcon(Icon), Caption);
    SetItemTag(A, TTBCommandKey{Id});
    A->setToolTip(Hint);
    return A;
}

// Each item line starts with an id that main tags onto an action, so 12034 here is the reload
// command in the second menu; change both places together. The section toolbarBrowser carries the
// object name of the toolbar made in main, while toolbarCustom1 has no toolbar there and has to
// come from the load.
const char* const Arrangement =
    "[All]\r\nShowLabel=False\r\n"
    "<toolbarBrowser.Items>\r\n12030: 前に戻る(&B)\r\n12031: 次に進む(&O)\r\n---\r\n12033: 中止(&S)\r\n"
    "12034: 更新(&R)\r\n12035: ホーム(&H)\r\n---\r\n10002: 開く(&O)...\r\n"
    "[toolbarBrowser]\r\nLayout=0\r\nName=標準ツールバー\r\nRev=2000\r\nDockedTo=dockTop\r\nDockRow=1\r\nDockPos=0\r\n"
    "<toolbarCustom1.Items>\r\n13001: ブックマークに追加(&A)\r\n13002: ブックマークの整理(&E)\r\n---\r\n12040: 履歴(&H)\r\n"
    "[toolbarCustom1]\r\nLayout=1\r\nName=よく使うもの\r\nRev=2000\r\nDockedTo=dockTop\r\nDockRow=2\r\nDockPos=0\r\n";

} // namespace

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    const QStringList Args = App.arguments();
    QTextStream Err(stderr);
    if (Args.size() != 3) {
        Err << "usage: toolbar_shot WINDOW.png CUSTOMIZER.png\n";
        return 2;
    }
    const QFont F = ShotFont();
    // Set on the application before any widget exists, so the window, its toolbars and the later
    // dialog all start from the same font.
    App.setFont(F);

    QMainWindow Window;
    Window.setWindowTitle(QStringLiteral("Wendlarix"));
    Window.resize(760, 300);
    auto* MainMenu = new QToolBar(QStringLiteral("メニュー"), &Window);
    MainMenu->setObjectName(QStringLiteral("toolbarMainMenu"));
    MainMenu->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Window.addToolBar(MainMenu);
    Window.addToolBarBreak();
    auto* Standard = new QToolBar(QStringLiteral("標準ツールバー"), &Window);
    Standard->setObjectName(QStringLiteral("toolbarBrowser"));
    SetToolbarTag(Standard, 1);
    Window.addToolBar(Standard);

    QMenu* File = Menu(&Window, MainMenu, 10000, QStringLiteral("ファイル(&F)"));
    Command(File, 10001, QStringLiteral("新規作成(&N)"), QStyle::SP_FileIcon, QStringLiteral("新しいページを開きます"));
    Command(File, 10002, QStringLiteral("開く(&O)..."), QStyle::SP_DialogOpenButton, QStringLiteral("ファイルを開きます"));
    QMenu* Go = Menu(&Window, MainMenu, 12000, QStringLiteral("移動(&G)"));
    Command(Go, 12030, QStringLiteral("前に戻る(&B)"), QStyle::SP_ArrowBack, QStringLiteral("前のページに戻ります"));
    Command(Go, 12031, QStringLiteral("次に進む(&O)"), QStyle::SP_ArrowForward, QStringLiteral("次のページに進みます"));
    Command(Go, 12033, QStringLiteral("中止(&S)"), QStyle::SP_BrowserStop, QStringLiteral("読み込みを中止します"));
    Command(Go, 12034, QStringLiteral("更新(&R)"), QStyle::SP_BrowserReload, QStringLiteral("ページを読み直します"));
    Command(Go, 12035, QStringLiteral("ホーム(&H)"), QStyle::SP_DirHomeIcon, QStringLiteral("ホームページを開きます"));
    QMenu* History = Go->addMenu(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("履歴(&H)"));
    // The submenu's own action gets the tag, which lets the arrangement put the whole submenu on a
    // toolbar as 12040. It is built by hand because Menu() would add it to the main menu bar.
    SetItemTag(History->menuAction(), TTBCommandKey{12040});
    Command(History, 12041, QStringLiteral("今日"), QStyle::SP_FileIcon, QString());
    Command(History, 12042, QStringLiteral("昨日"), QStyle::SP_FileIcon, QString());
    QMenu* Marks = Menu(&Window, MainMenu, 13000, QStringLiteral("ブックマーク(&B)"));
    Command(Marks, 13001, QStringLiteral("ブックマークに追加(&A)"), QStyle::SP_DialogApplyButton, QStringLiteral("このページをブックマークに追加します"));
    Command(Marks, 13002, QStringLiteral("ブックマークの整理(&E)"), QStyle::SP_DirIcon, QStringLiteral("ブックマークを整理します"));
    Command(Marks, 13003, QStringLiteral("キーワード(&K)"), QStyle::SP_FileLinkIcon, QStringLiteral("キーワードを編集します"));

    auto* Page = new QLabel(QStringLiteral("ページ"), &Window);
    Page->setAlignment(Qt::AlignCenter);
    Page->setAutoFillBackground(true);
    QPalette Pal = Page->palette();
    Pal.setColor(QPalette::Window, Qt::white);
    Page->setPalette(Pal);
    Window.setCentralWidget(Page);
    Window.show();
    if (!ShotShown(Window))
        return 1;

    TToolbarArrangement A;
    A.Form = &Window;
    A.MainMenu = MainMenu;
    A.StandardToolbar = Standard;
    // Accepts ids from 10000 up: the menu 10000 and the command 13003 pass, 9999 would not. The
    // customizer gets the same function, so both work by one rule.
    A.OnFilterItem = [](TTBItemTree*, QAction* Item, bool& Accept) { Accept = GetItemTag(Item).Id >= 10000; };
    auto Tree = TCustomTree::New<TIniTree>();
    TMemoryStream M{QByteArray(Arrangement)};
    Tree->LoadFromStream(&M);
    LoadToolbarsFromTree(A, Tree.get());
    // The toolbars were filled after the window was shown, so the event loop must run again for
    // their layout and painting before the grab.
    QTest::qWait(200);
    const std::vector<QToolBar*> Toolbars = GetCustomizableToolbars(&Window);
    // Besides catching a failed load, this guarantees that Toolbars[1], used for the dialog below,
    // exists.
    if (Toolbars.size() != 2) {
        Err << "the user toolbar was not made\n";
        return 1;
    }
    if (!SaveShot(Window, Args[1]))
        return 1;

    // Declared after Window, so it is destroyed first; Window therefore never deletes this stack
    // object as its child.
    TformToolbarCustomizer Dialog(&Window);
    Dialog.Filter = A.OnFilterItem;
    Dialog.Prepare(MainMenu, Toolbars, Toolbars[1]);
    Dialog.comboCategories->setCurrentIndex(1);
    Dialog.SelectCommandRow(4);
    Dialog.SelectToolbarRow(1);
    Dialog.show();
    if (!ShotShown(Dialog))
        return 1;
    Dialog.vtCommands->setFocus();
    // Gives the focus change time to be handled and repainted before the dialog is grabbed.
    QTest::qWait(200);
    if (!SaveShot(Dialog, Args[2]))
        return 1;
    // Runs while the dialog, the window and its toolbars are all still alive; they are destroyed
    // only as main returns.
    Dialog.Unprepare();
    return 0;
}
