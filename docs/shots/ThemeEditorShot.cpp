// Draws the README's picture of the theme editor: the shipped schema's outline, the browser tab
// group's values and the colour picker on the first colour, over a theme folder's theme.ini.
// Usage: themeeditor_shot FILE.png THEME_FOLDER (under a display, e.g. QT_QPA_PLATFORM=xcb xvfb-run -a);
// the schema is read from default/ beside the program.
#include "docs/shots/ShotSupport.h"
#include "platform/VirtualTree.h"
#include "themes/ThemeValueTree.h"
#include "themes/uThemeEditor.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    const QStringList Args = App.arguments();
    QTextStream Err(stderr);
    if (Args.size() != 3) {
        Err << "usage: themeeditor_shot FILE.png THEME_FOLDER\n";
        return 2;
    }
    const QFont F = ShotFont();
    App.setFont(F);

    const QString Folder = QDir(Args[2]).absolutePath() + u'/';
    TShotTargets Targets(Folder);
    TformThemeEditor Editor(Targets);
    Editor.LoadTheme(Folder + QStringLiteral("theme.ini"));
    if (!Editor.ValueTree || Editor.ValueTree->GroupCount() == 0) {
        Err << "no schema in " << ThemeSchemaFileName(Targets.ProgramFolder()) << "\n";
        return 1;
    }
    int Index = -1;
    if (Editor.ValueTree->FindGroup(QStringLiteral("BrowserTab"), Index)) {
        TThemeValueGroupNode* Group = Editor.ValueTree->Group(Index);
        Editor.vtGroups->setCurrentIndex(Editor.GroupIndex(Group));
        if (TThemeValueNode* Value = Editor.ValueTree->FindValue(QStringLiteral("BrowserTab"),
                                                                 QStringLiteral("Colors.ActiveTabColor")))
            Editor.vtProperties->setCurrentIndex(Editor.PropertyIndex(Value, 1));
    }
    Editor.show();
    if (!ShotShown(Editor))
        return 1;
    QTest::qWait(300);
    if (!SaveShot(Editor, Args[1]))
        return 1;
    return 0;
}
