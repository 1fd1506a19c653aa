/*
 * Carries a window's geometry to and from the options tree as one text, made by FormPlacementToStr
 * and read back by StrToFormPlacement. Reads and writes go to the tree's current section, so the
 * section is chosen before a key is touched.
 */
#include "browser/window/MainPlacement.h"

#include "Common/IniTrees.h"
#include "settings/WendlarixOptions.h"

#include <QWidget>

namespace {

const QString SMain = QStringLiteral("Main");
const QString SPlacement = QStringLiteral("Placement");
const QString SWindowState = QStringLiteral("WindowState");

}  // namespace

void RestoreMainPlacement(QWidget* Window, TWendlarixOptions* Options)
{
    if (!Window || !Options)
        return;
    TIniTree* Tree = Options->Tree();
    if (!Tree->SelectSection(SMain))
        return;
    const QString Text = Tree->ReadString(SPlacement, QString());
    if (!Text.trimmed().isEmpty())
        StrToFormPlacement(Text, Window);
}

void SaveMainPlacement(QWidget* Window, TWendlarixOptions* Options)
{
    if (!Window || !Options)
        return;
    TIniTree* Tree = Options->Tree();
    Tree->OpenSection(SMain);
    Tree->WriteString(SPlacement, FormPlacementToStr(Window));
    // Minimised is tested first: a window that is both minimised and maximised is stored as 1.
    Tree->WriteInteger(SWindowState, Window->isMinimized() ? 1 : Window->isMaximized() ? 2 : 0);
}
