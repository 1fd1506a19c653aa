// The scripts menu of the running window: a script the program cannot run says why in the hint
// that shows over its item.
#include "browser/window/MainMenus.h"

#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/StoreTesting.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QTest>
#include <QToolTip>

namespace {

class ScriptsMenuHintTest : public MainWindowFixture {};

QAction* ItemNamed(QMenu* Menu, const QString& Text)
{
    for (QAction* A : Menu->actions())
        if (A->text() == Text)
            return A;
    return nullptr;
}

}  // namespace

// The pointer resting on the .vbs item of the open menu shows the reason; on the .js item no
// hint shows.
TEST_F(ScriptsMenuHintTest, VbsItemShowsWhyItCannotRun)
{
    TDataFolder D;
    for (const char* Name : {"scripts/a.js", "scripts/C.vbs"})
        ASSERT_TRUE(WriteFileBytes(D.Data + QString::fromLatin1(Name), "//"));
    auto Main = NewWindow();
    Main->show();
    ASSERT_TRUE(Main->ActivateInitDone());
    QMenu* Scripts = Main->Menus()->ScriptsMenu();
    Scripts->popup(Main->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(WaitUntil([&] { return Scripts->isVisible(); }));
    QAction* Vbs = ItemNamed(Scripts, QStringLiteral("C.vbs"));
    QAction* Js = ItemNamed(Scripts, QStringLiteral("a.js"));
    ASSERT_NE(Vbs, nullptr);
    ASSERT_NE(Js, nullptr);
    const auto HintOver = [&](QAction* A) {
        const QPoint At = Scripts->actionGeometry(A).center();
        QHelpEvent Help(QEvent::ToolTip, At, Scripts->mapToGlobal(At));
        QApplication::sendEvent(Scripts, &Help);
    };
    HintOver(Vbs);
    EXPECT_TRUE(WaitUntil([&] { return QToolTip::isVisible(); }));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral(".js"))) << QToolTip::text().toStdString();
    EXPECT_EQ(QToolTip::text(), Vbs->toolTip());
    HintOver(Js);
    EXPECT_TRUE(WaitUntil([&] { return !QToolTip::isVisible(); }));
    Scripts->hide();
    Main->Terminate();
}
