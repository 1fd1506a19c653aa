// The arrangement file: the written form against a golden file, load and save round trips,
// presets, the reader's tolerance, the failure rule, and the position keys.
#include "controls/TBXToolbarCustomizer.h"
#include "support/ToolbarFixture.h"

#include <QCoreApplication>
#include <algorithm>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Toolbar.ini is UTF-16LE with a byte-order mark; shown as text when a comparison fails.
QString AsText(const QByteArray& Bytes)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData()), Bytes.size() / 2);
}

QByteArray Fixture(const QString& Name)
{
    QFile F(QStringLiteral(WLX_FIXTURES "/toolbars/") + Name);
    EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << qPrintable(Name);
    return F.readAll();
}

// Command id -> the node of a fresh tree, for making items in a test.
QAction* MakeItem(TToolbarFixture& F, TTBItemTree& Tree, const TTBCommandKey& Key, int Layout)
{
    int Index;
    EXPECT_TRUE(Tree.ItemList()->Find(Key, Index));
    return CreateToolbarItem(F.Form.get(), Tree.ItemNodes(Index), Layout);
}

QAction* MakeSeparator(TToolbarFixture& F)
{
    auto* S = new QAction(F.Form.get());
    S->setSeparator(true);
    return S;
}

// The standard toolbar and two user toolbars: "Tools" on its own line of the top area with the
// launcher program and folder, labels to the right; "Mixed" in the left area with a command,
// two separators and a submenu.
void BuildTwoUserToolbars(TToolbarFixture& F)
{
    auto Tree = F.NewItemTree();
    QToolBar* Tools = F.AddUserToolbar(QStringLiteral("Tools"));
    Tools->addAction(MakeItem(F, *Tree, TTBCommandKey{0, F.LaunchProgram}, 1));
    Tools->addAction(MakeItem(F, *Tree, TTBCommandKey{0, F.LaunchFolder}, 1));
    QToolBar* Mixed = F.AddUserToolbar(QStringLiteral("Mixed"), Qt::LeftToolBarArea);
    Mixed->addAction(MakeItem(F, *Tree, TTBCommandKey{10001}, 0));
    Mixed->addAction(MakeSeparator(F));
    Mixed->addAction(MakeSeparator(F));
    Mixed->addAction(MakeItem(F, *Tree, TTBCommandKey{12040}, 0));
    for (QToolBar* T : GetCustomizableToolbars(F.Form.get()))
        UpdateToolbarButtons(T);
}

std::vector<QString> Captions(QMainWindow* Form)
{
    std::vector<QString> R;
    for (QToolBar* T : GetCustomizableToolbars(Form))
        R.push_back(T->windowTitle());
    return R;
}

} // namespace

TEST(ToolbarFileTest, WritesTheGoldenFileAndReadsItBackUnchanged)
{
    TToolbarFixture F;
    BuildTwoUserToolbars(F);
    const QByteArray Golden = Fixture(QStringLiteral("Toolbar.ini"));
    const QByteArray Saved = F.Save();
    EXPECT_EQ(Saved, Golden) << qPrintable(AsText(Saved));
    // Names are given only while saving.
    for (QToolBar* T : GetCustomizableToolbars(F.Form.get())) {
        if (T != F.toolbarBrowser) {
            EXPECT_TRUE(T->objectName().isEmpty());
        }
    }

    // Into a window of the designed state only: the same file comes out again.
    TToolbarFixture G;
    G.Load(Golden);
    EXPECT_EQ(Captions(G.Form.get()), (std::vector<QString>{QStringLiteral("標準ツールバー"), QStringLiteral("Tools"), QStringLiteral("Mixed")}));
    QToolBar* Mixed = GetCustomizableToolbars(G.Form.get()).at(2);
    EXPECT_EQ(G.Form->toolBarArea(Mixed), Qt::LeftToolBarArea);
    EXPECT_EQ(ItemCaptions(Mixed), (QStringList{QStringLiteral("新規作成(&N)"), "-", "-", QStringLiteral("履歴(&H)")}));
    EXPECT_EQ(G.Save(), Golden);

    // And loading it over itself keeps the items that were there (no new objects for them).
    QPointer<QAction> Back = F.toolbarBrowser->actions().at(0);
    F.Load(Golden);
    EXPECT_FALSE(Back.isNull());
    EXPECT_EQ(F.toolbarBrowser->actions().at(0), Back.data());
    EXPECT_EQ(F.Save(), Golden);
}

TEST(ToolbarFileTest, PresetReplacesTheArrangementAndReadsBack)
{
    TToolbarFixture F;
    BuildTwoUserToolbars(F);
    QPointer<QAction> Forward = F.toolbarBrowser->actions().at(1);
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("Mine.tbp"));
    {
        QFile Out(Path);
        ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
        Out.write(Fixture(QStringLiteral("preset.tbp")));
    }
    auto Tree = TCustomTree::New<TIniTree>();
    Tree->MergeOnLoad = false;
    Tree->LoadFromFile(Path);
    LoadToolbarsFromTree(F.Arrangement(), Tree.get());

    const auto Toolbars = GetCustomizableToolbars(F.Form.get());
    EXPECT_EQ(Captions(F.Form.get()), (std::vector<QString>{QStringLiteral("標準ツールバー"), QStringLiteral("CustomToolbar(1)"),
                                                            QStringLiteral("Second")}));
    // "$2EFE" is 12030; blanks around number and colon are allowed; unknown names, unknown ids,
    // a launcher program that does not exist and an empty program are skipped.
    EXPECT_EQ(ItemCaptions(Toolbars.at(0)), (QStringList{QStringLiteral("前に戻る(&B)"), QStringLiteral("開く(&O)..."), "-"}));
    // The command already placed on the first toolbar is not placed again.
    EXPECT_EQ(ItemCaptions(Toolbars.at(1)), (QStringList{QStringLiteral("エディタ"), "-", "-", QStringLiteral("ツール")}));
    EXPECT_EQ(ItemCaptions(Toolbars.at(2)), (QStringList{QStringLiteral("次に進む(&O)")}));
    EXPECT_EQ(Toolbars.at(2)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // Forward was detached from the standard toolbar and placed again, not made anew.
    EXPECT_EQ(Toolbars.at(2)->actions().at(0), Forward.data());
    EXPECT_TRUE(F.actionToolbarShowLabel->isChecked());
    EXPECT_FALSE(DockAllowDrag(F.Form.get(), "dockBottom"));
    EXPECT_FALSE(Toolbars.at(0)->isMovable() && F.Form->toolBarArea(Toolbars.at(0)) == Qt::BottomToolBarArea);
    EXPECT_EQ(F.Form->toolBarArea(Toolbars.at(2)), Qt::BottomToolBarArea);
    EXPECT_FALSE(Toolbars.at(2)->isMovable());
    for (QToolBar* T : Toolbars) {
        if (T != F.toolbarBrowser) {
            EXPECT_TRUE(T->objectName().isEmpty());
        }
    }

    // Saved and loaded into a fresh window, the preset's arrangement comes back the same.
    const QByteArray Saved = F.Save();
    TToolbarFixture G;
    G.Load(Saved);
    EXPECT_EQ(Captions(G.Form.get()), Captions(F.Form.get()));
    EXPECT_EQ(G.Save(), Saved);
}

TEST(ToolbarFileTest, UserToolbarSectionsAreRecognisedByPrefixWithoutPoint)
{
    struct Case {
        const char* Text;
        std::vector<QString> Captions;
    } Cases[] = {
        {"[toolbarCustom7]\r\nLayout=0\r\n", {QStringLiteral("標準ツールバー"), QStringLiteral("CustomToolbar(1)")}},
        {"<toolbarCustom1.Items>\r\n12030: x\r\n", {QStringLiteral("標準ツールバー")}},
        {"[TOOLBARCUSTOMz]\r\nName=Z\r\n[toolbarCustom2]\r\n", {QStringLiteral("標準ツールバー"), QStringLiteral("CustomToolbar(1)"), QStringLiteral("Z")}},
        {"[toolbarBrowserX]\r\nName=no\r\n", {QStringLiteral("標準ツールバー")}},
    };
    for (const Case& C : Cases) {
        TToolbarFixture F;
        F.Load(QByteArray(C.Text));
        EXPECT_EQ(Captions(F.Form.get()), C.Captions) << C.Text;
        // A toolbar without a list section stays empty, the standard toolbar included.
        EXPECT_TRUE(F.toolbarBrowser->actions().isEmpty()) << C.Text;
    }
}

// A file cannot make toolbars without end: toolbar sections past the cap are skipped.
TEST(ToolbarFileTest, UserToolbarsAreCapped)
{
    QByteArray Text;
    for (int I = 1; I <= MaxUserToolbars + 20; ++I)
        Text += "[toolbarCustom" + QByteArray::number(I) + "]\r\nName=T" + QByteArray::number(I) + "\r\n";
    TToolbarFixture F;
    F.Load(Text);
    const std::vector<QString> Shown = Captions(F.Form.get());
    ASSERT_EQ(Shown.size(), size_t(MaxUserToolbars + 1));
}

// Loading registers every toolbar before any is emptied: a toolbar item that is no command
// leaves the whole arrangement as it was, and the loader raises.
TEST(ToolbarFileTest, FailedRegistrationKeepsTheOldArrangement)
{
    TToolbarFixture F;
    BuildTwoUserToolbars(F);
    QToolBar* Broken = F.AddUserToolbar(QStringLiteral("Broken"));
    auto* Stray = new QAction(QStringLiteral("stray"), F.Form.get());
    SetItemTag(Stray, TTBCommandKey{424242});
    Broken->addAction(Stray);
    SetDockAllowDrag(F.Form.get(), "dockTop", false);
    const QByteArray Before = F.Save();
    const auto ToolbarsBefore = GetCustomizableToolbars(F.Form.get());

    EXPECT_THROW(F.Load(Fixture(QStringLiteral("preset.tbp"))), ETBItemTree);
    EXPECT_EQ(GetCustomizableToolbars(F.Form.get()), ToolbarsBefore);
    EXPECT_EQ(F.Save(), Before);
    EXPECT_FALSE(DockAllowDrag(F.Form.get(), "dockTop"));
    for (QToolBar* T : ToolbarsBefore) {
        if (T != F.toolbarBrowser) {
            EXPECT_TRUE(T->objectName().isEmpty());
        }
    }
}

// A preset never creates or runs a program: launcher lines bind only to the launcher nodes the
// main menu holds, and loading runs no command.
TEST(ToolbarFileTest, LauncherLinesBindOnlyToExistingLauncherNodes)
{
    TToolbarFixture F;
    const size_t NodesBefore = F.Launchers.List.size();
    F.Load(QByteArray("<toolbarBrowser.Items>\r\n"
                      "LaunchMenuItem: /bin/sh*-c rm -rf ~*/\r\n"
                      "launchmenuitem: /usr/bin/editor * ignored * ignored\r\n"
                      "LaunchMenuItem: *-n*/tmp\r\n"
                      "LaunchMenuFolder: ツール\r\n"
                      "LaunchMenuFolder: ないフォルダ\r\n"
                      "LaunchMenuFolder:\r\n"
                      "Launch: ツール\r\n"));
    EXPECT_EQ(ItemCaptions(F.toolbarBrowser), (QStringList{QStringLiteral("エディタ"), QStringLiteral("ツール")}));
    EXPECT_EQ(F.Launchers.List.size(), NodesBefore);
    EXPECT_EQ(F.Runs, 0);
    EXPECT_EQ(GetItemTag(F.toolbarBrowser->actions().at(0)).Launcher, F.LaunchProgram);
}

// What this window cannot place (a command of a later version, a launcher that is gone, a line
// it cannot read) goes back into the file where it stood; a second copy of a placed command does not.
TEST(ToolbarFileTest, LinesThatCannotBePlacedAreWrittenBackWhereTheyStood)
{
    TToolbarFixture F;
    F.Load(QByteArray("<toolbarBrowser.Items>\r\n"
                      "99999: 未来のコマンド\r\n"
                      "10001: x\r\n"
                      "LaunchMenuFolder: ないフォルダ\r\n"
                      "---\r\n"
                      "Launch: ツール\r\n"
                      "10001: again\r\n"
                      "12040: y\r\n"
                      "88888: 最後\r\n"));
    const QString Saved = AsText(F.Save());
    const qsizetype Start = Saved.indexOf(QStringLiteral("<toolbarBrowser.Items>"));
    ASSERT_GE(Start, 0) << qPrintable(Saved);
    QStringList Lines;
    for (const QString& L : Saved.mid(Start).split(QStringLiteral("\r\n")).mid(1, 7))
        Lines << L.trimmed();
    ASSERT_EQ(Lines.size(), 7) << qPrintable(Saved);
    EXPECT_EQ(Lines.at(0), QStringLiteral("99999: 未来のコマンド"));
    EXPECT_TRUE(Lines.at(1).startsWith(QStringLiteral("10001: "))) << qPrintable(Lines.at(1));
    EXPECT_EQ(Lines.at(2), QStringLiteral("LaunchMenuFolder: ないフォルダ"));
    EXPECT_EQ(Lines.at(3), QStringLiteral("---"));
    EXPECT_EQ(Lines.at(4), QStringLiteral("Launch: ツール"));
    EXPECT_TRUE(Lines.at(5).startsWith(QStringLiteral("12040: "))) << qPrintable(Lines.at(5));
    EXPECT_EQ(Lines.at(6), QStringLiteral("88888: 最後"));
    EXPECT_FALSE(Saved.contains(QStringLiteral("again")));

    // The kept lines survive a second load and save unchanged.
    TToolbarFixture G;
    G.Load(F.Save());
    EXPECT_EQ(AsText(G.Save()), Saved);
}

// Lines and order within a line come from DockRow and DockPos: a file of any pixel offsets
// reads back into the same order, and what is written reads back into the same arrangement.
TEST(ToolbarPositionsTest, RowsAndOffsetsRoundTripAsLinesAndOrder)
{
    TToolbarFixture F;
    F.Form->show();
    QToolBar* A = F.AddUserToolbar(QStringLiteral("A"));
    QToolBar* B = F.AddUserToolbar(QStringLiteral("B"));
    QToolBar* C = F.AddUserToolbar(QStringLiteral("C"));
    for (QToolBar* T : {A, B, C})
        T->addAction(MakeSeparator(F));
    const QByteArray Text =
        "<toolbarCustom1.Items>\r\n---\r\n<toolbarCustom2.Items>\r\n---\r\n<toolbarCustom3.Items>\r\n---\r\n"
        "[toolbarBrowser]\r\nRev=2000\r\nDockedTo=dockTop\r\nDockRow=1\r\nDockPos=300\r\n"
        "[toolbarCustom1]\r\nName=A\r\nRev=2000\r\nDockedTo=dockTop\r\nDockRow=1\r\nDockPos=700\r\n"
        "[toolbarCustom2]\r\nName=B\r\nRev=2000\r\nDockedTo=DOCKTOP\r\nDockRow=1\r\nDockPos=12\r\n"
        "[toolbarCustom3]\r\nName=C\r\nRev=2000\r\nDockedTo=dockBottom\r\nDockRow=5\r\nDockPos=0\r\n"
        "[toolbarMainMenu]\r\nRev=1999\r\nDockedTo=dockBottom\r\n";
    F.Load(Text);
    const auto T = GetCustomizableToolbars(F.Form.get());
    ASSERT_EQ(T.size(), 4u);
    QToolBar *Std = T[0], *NA = T[1], *NB = T[2], *NC = T[3];
    QCoreApplication::processEvents();
    // One line of the top area below the main menu, ordered B, standard, A.
    EXPECT_EQ(NB->y(), Std->y());
    EXPECT_EQ(NA->y(), Std->y());
    EXPECT_LT(NB->x(), Std->x());
    EXPECT_LT(Std->x(), NA->x());
    EXPECT_LT(F.toolbarMainMenu->y(), Std->y());  // Rev 1999: left where it was
    EXPECT_EQ(F.Form->toolBarArea(NC), Qt::BottomToolBarArea);

    // Written back: the line and the order within it.
    auto Tree = TCustomTree::New<TIniTree>();
    SaveToolbarsToTree(F.Arrangement(), Tree.get());
    auto Pos = [&](const QString& Name, const QString& Key) {
        Tree->SelectSection(Name);
        return Tree->ReadInteger(Key, -1);
    };
    EXPECT_EQ(Pos("toolbarBrowser", "DockRow"), 1);
    EXPECT_EQ(Pos("toolbarCustom1", "DockRow"), 1);
    EXPECT_EQ(Pos("toolbarCustom2", "DockRow"), 1);
    EXPECT_EQ(Pos("toolbarCustom2", "DockPos"), 0);
    EXPECT_EQ(Pos("toolbarBrowser", "DockPos"), Std->x());
    EXPECT_LT(Pos("toolbarBrowser", "DockPos"), Pos("toolbarCustom1", "DockPos"));
    EXPECT_EQ(Pos("toolbarCustom3", "DockRow"), 0);
    Tree->SelectSection("toolbarCustom3");
    EXPECT_EQ(Tree->ReadString("DockedTo", {}), QStringLiteral("dockBottom"));

    // Into a fresh window: the same lines and order, and the same keys again.
    TMemoryStream M;
    Tree->SaveToStream(&M);
    TToolbarFixture G;
    G.Form->show();
    G.Load(M.Bytes());
    QCoreApplication::processEvents();
    const auto U = GetCustomizableToolbars(G.Form.get());
    ASSERT_EQ(U.size(), 4u);
    EXPECT_EQ(U[2]->y(), U[0]->y());
    EXPECT_LT(U[2]->x(), U[0]->x());
    EXPECT_LT(U[0]->x(), U[1]->x());
    EXPECT_EQ(G.Form->toolBarArea(U[3]), Qt::BottomToolBarArea);
    EXPECT_EQ(G.Save(), M.Bytes());
}

// Lines count from the window's edge inwards in every area, so the bottom and right areas,
// where Qt stacks new lines towards the middle, keep their lines through a round trip.
TEST(ToolbarPositionsTest, LinesCountFromTheWindowEdgeInEveryArea)
{
    for (const char* Dock : {"dockBottom", "dockRight", "dockLeft", "dockTop"}) {
        const QByteArray D(Dock);
        TToolbarFixture F;
        F.Form->show();
        F.Load("<toolbarCustom1.Items>\r\n---\r\n<toolbarCustom2.Items>\r\n---\r\n"
               "[toolbarCustom1]\r\nName=Inner\r\nRev=2000\r\nDockedTo=" + D + "\r\nDockRow=1\r\n"
               "[toolbarCustom2]\r\nName=Edge\r\nRev=2000\r\nDockedTo=" + D + "\r\nDockRow=0\r\n");
        QCoreApplication::processEvents();
        const auto T = GetCustomizableToolbars(F.Form.get());
        ASSERT_EQ(T.size(), 3u);
        QToolBar *Inner = T[1], *Edge = T[2];
        const QPoint Centre = F.Form->rect().center();
        auto Distance = [&](QToolBar* B) { return (B->geometry().center() - Centre).manhattanLength(); };
        EXPECT_GT(Distance(Edge), Distance(Inner)) << Dock;
        const QByteArray Saved = F.Save();
        TToolbarFixture G;
        G.Form->show();
        G.Load(Saved);
        EXPECT_EQ(G.Save(), Saved) << Dock;
        auto Tree = TCustomTree::New<TIniTree>();
        SaveToolbarsToTree(F.Arrangement(), Tree.get());
        Tree->SelectSection("toolbarCustom1");
        EXPECT_EQ(Tree->ReadString("Name", {}), QStringLiteral("Inner")) << Dock;
        EXPECT_EQ(Tree->ReadInteger("DockRow", -1), 1) << Dock;
    }
}

TEST(ToolbarPositionsTest, LockedDockTakesNoToolbarAndHiddenStaysHidden)
{
    TToolbarFixture F;
    SetDockAllowDrag(F.Form.get(), "dockTop", false);
    EXPECT_FALSE(F.toolbarBrowser->isMovable());
    // Locks come from the file after the positions: a file may lock the dock it moves into.
    F.Load("<toolbarBrowser.Items>\r\n12030: x\r\n[toolbarBrowser]\r\nRev=2000\r\nVisible=0\r\nDockedTo=dockRight\r\n"
           "[dockRight]\r\nAllowDrag=False\r\n[dockTop]\r\nAllowDrag=True\r\n");
    EXPECT_EQ(F.Form->toolBarArea(F.toolbarBrowser), Qt::RightToolBarArea);
    EXPECT_TRUE(F.toolbarBrowser->isHidden());
    EXPECT_FALSE(F.toolbarBrowser->isMovable());
    EXPECT_TRUE(F.toolbarMainMenu->isMovable());
    EXPECT_FALSE(DockAllowDrag(F.Form.get(), "dockRight"));

    // A load unlocks every dock before the positions; a file without dock sections leaves
    // them unlocked.
    SetDockAllowDrag(F.Form.get(), "dockBottom", false);
    F.Load("<toolbarBrowser.Items>\r\n[toolbarBrowser]\r\nRev=2000\r\nDockedTo=dockBottom\r\n");
    EXPECT_EQ(F.Form->toolBarArea(F.toolbarBrowser), Qt::BottomToolBarArea);
    EXPECT_TRUE(DockAllowDrag(F.Form.get(), "dockBottom"));

    // The position reader alone: a locked target dock keeps the toolbar out.
    SetDockAllowDrag(F.Form.get(), "dockLeft", false);
    auto Tree = TCustomTree::New<TIniTree>();
    Tree->OpenSection("toolbarBrowser");
    Tree->WriteInteger("Rev", 2000);
    Tree->WriteString("DockedTo", "dockLeft");
    LoadToolbarPositions(F.Form.get(), Tree.get());
    EXPECT_EQ(F.Form->toolBarArea(F.toolbarBrowser), Qt::BottomToolBarArea);
}
