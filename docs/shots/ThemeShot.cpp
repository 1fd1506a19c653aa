// Draws one picture of the pair that the README shows for themes: the browser tab strip and the
// side bar under the default look, or under a theme folder's theme.ini applied by the theme
// manager exactly as the main window applies it.
// Usage: theme_shot FILE.png [THEME_FOLDER] (under a display, e.g. QT_QPA_PLATFORM=xcb xvfb-run -a).
#include "controls/FlatTabs.h"
#include "docs/shots/ShotSupport.h"
#include "themes/LocalThemes.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    const QStringList Args = App.arguments();
    QTextStream Err(stderr);
    if (Args.size() != 2 && Args.size() != 3) {
        Err << "usage: theme_shot FILE.png [THEME_FOLDER]\n";
        return 2;
    }
    const QString File = Args[1];

    QWidget Window;
    Window.setWindowTitle(QStringLiteral("Wendlarix theme"));
    Window.resize(640, 400);
    const QFont F = ShotFont();
    Window.setFont(F);

    auto* Tabs = new TFlatTabControl(&Window);
    Tabs->setFont(F);
    Tabs->SetTabHeight(21);
    Tabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (const QString& P : {QStringLiteral("ホーム"), QStringLiteral("ニュース - 今日の話題"),
                             QStringLiteral("天気予報"), QStringLiteral("Wendlarix について")})
        Tabs->Tabs()->Add(P);
    Tabs->SetActiveIndex(1);

    auto* Side = new TFlatPageControl(&Window);
    Side->setFont(F);
    Side->SetTabHeight(21);
    Side->SetTabPosition(tpLeft);
    for (const QString& P : {QStringLiteral("ブックマーク"), QStringLiteral("グループ"),
                             QStringLiteral("履歴"), QStringLiteral("最近閉じたページ")}) {
        auto* Sheet = new TFlatTabSheet(Side);
        Sheet->SetCaption(P);
        auto* Box = new QVBoxLayout(Sheet);
        auto* L = new QLabel(P + QStringLiteral(" のペイン"), Sheet);
        L->setAlignment(Qt::AlignCenter);
        Box->addWidget(L);
    }
    Side->SetActivePageIndex(0);

    if (Args.size() == 3) {
        QString Folder = QDir(Args[2]).absolutePath();
        if (!QFileInfo::exists(Folder + QStringLiteral("/theme.ini"))) {
            Err << "no theme.ini in " << Folder << "\n";
            return 2;
        }
        TShotTargets Targets(Folder + u'/');
        Targets.tabsBrowser = Tabs;
        Targets.tabsSideBar = Side;
        Targets.pagesSideBar = Side;
        LoadCurrentTheme(Targets);
        if (Targets.Failed)
            return 1;
    }

    auto* Box = new QVBoxLayout(&Window);
    Box->setContentsMargins(0, 0, 0, 0);
    Box->setSpacing(4);
    Box->addWidget(Tabs);
    Box->addWidget(Side, 1);
    Window.show();
    if (!ShotShown(Window))
        return 1;
    QTest::qWait(200);
    if (!SaveShot(Window, File))
        return 1;
    return 0;
}
