// Draws the picture of the tab strips that the README shows: a multi-row strip on the top edge
// with the skinned active tab and a multi-row page control on the left edge in the flat style.
// Usage: tabstrip_shot FILE.png (under a display, e.g. QT_QPA_PLATFORM=xcb xvfb-run -a).
#include "docs/shots/ShotSupport.h"
#include "controls/FlatTabs.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>

// Builds both strips as children of one window, shows it, lets the event loop settle, checks that
// each strip really has more than one row, and only then saves the PNG. The exit code tells a
// caller what happened: 2 for a wrong argument count, 1 when showing, row breaking or saving
// fails, 0 once the file is written. The child widgets are made with new but belong to Window,
// which deletes them when main returns, before App goes.
int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    const QStringList Args = App.arguments();
    QTextStream Err(stderr);
    if (Args.size() != 2) {
        Err << "usage: tabstrip_shot FILE.png\n";
        return 2;
    }
    const QString File = Args[1];

    QWidget Window;
    Window.setWindowTitle(QStringLiteral("Wendlarix tab strips"));
    Window.resize(720, 420);
    const QFont F = ShotFont();
    Window.setFont(F);

    auto* Top = new TFlatTabControl(&Window);
    Top->setFont(F);
    Top->SetTabHeight(21);
    Top->SetMultiLine(true);
    // Fixed height holds the strip at its size hint, so the stretch factor given to the page
    // control below hands that one all spare height.
    Top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // follows the rows
    const QStringList Pages = {
        QStringLiteral("ホーム"), QStringLiteral("ニュース - 今日の話題"), QStringLiteral("天気予報"),
        QStringLiteral("Wendlarix について"), QStringLiteral("検索結果: 栞"), QStringLiteral("地図"),
        QStringLiteral("メール (3)"), QStringLiteral("ブックマークの整理"), QStringLiteral("履歴"),
        QStringLiteral("とても長いページの題名がここに入ります"), QStringLiteral("設定")};
    for (const QString& P : Pages)
        Top->Tabs()->Add(P);
    Top->SetActiveIndex(3);

    auto* Side = new TFlatPageControl(&Window);
    Side->setFont(F);
    Side->SetTabHeight(21);
    Side->SetTabPosition(tpLeft);
    Side->SetMultiLine(true);
    Side->SetDrawStyle(dsOfficeXP);
    Side->Colors()->SetActiveTabColor(0x00FFFFFF);

    const QStringList Panes = {QStringLiteral("ブックマーク"), QStringLiteral("グループ"),
                               QStringLiteral("開いているページ"), QStringLiteral("履歴"),
                               QStringLiteral("最近閉じたページ"), QStringLiteral("検索結果"),
                               QStringLiteral("ダウンロード")};
    for (const QString& P : Panes) {
        auto* Sheet = new TFlatTabSheet(Side);
        Sheet->SetCaption(P);
        auto* Box = new QVBoxLayout(Sheet);
        auto* L = new QLabel(P + QStringLiteral(" のペイン"), Sheet);
        L->setAlignment(Qt::AlignCenter);
        Box->addWidget(L);
        // A plain child widget does not fill its own background, so without this flag the white
        // set in the palette would not be painted.
        Sheet->setAutoFillBackground(true);
        QPalette Pal = Sheet->palette();
        Pal.setColor(QPalette::Window, Qt::white);
        Sheet->setPalette(Pal);
    }
    Side->SetActivePageIndex(2);

    auto* Box = new QVBoxLayout(&Window);
    Box->setContentsMargins(0, 0, 0, 0);
    Box->setSpacing(4);
    Box->addWidget(Top);
    Box->addWidget(Side, 1);
    Window.show();
    if (!ShotShown(Window))
        return 1;
    // Exposure only means the window is on the screen; these 200 ms of running events let pending
    // layout and paint work finish before rows are counted.
    QTest::qWait(200);
    // A font or width that lets the captions fit in one row ends here, before any file is written.
    if (Top->LineCount() < 2 || Side->LineCount() < 2) {
        Err << "the strips did not break into rows\n";
        return 1;
    }
    if (!SaveShot(Window, File))
        return 1;
    return 0;
}
