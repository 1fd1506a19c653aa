// Demonstration window: a multi-row strip on the top edge and a multi-row page control on the
// left edge. Runs only when WLX_TABSTRIP_SHOT names the PNG file to write, e.g.
//   WLX_TABSTRIP_SHOT=docs/tabstrip.png QT_QPA_PLATFORM=xcb xvfb-run -a build-test/test_controls
//       --gtest_filter='FlatTabsScreenshot*'   (one command line)
#include "controls/FlatTabs.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

// Builds both strips in one window, lets the event loop settle their sizes, then saves a rendering
// of the window. It checks only that both strips wrapped and that the file was written; the look
// of the picture is left to the reader. The widgets made with new belong to Window, which deletes
// them when the test ends.
TEST(FlatTabsScreenshot, TopAndLeftStrips)
{
    const QString File = qEnvironmentVariable("WLX_TABSTRIP_SHOT");
    if (File.isEmpty())
        GTEST_SKIP() << "WLX_TABSTRIP_SHOT not set";

    QWidget Window;
    Window.setWindowTitle(QStringLiteral("Wendlarix tab strips"));
    Window.resize(720, 420);
    QFont F(QStringLiteral("Noto Sans CJK JP"));
    F.setPixelSize(12);
    Window.setFont(F);

    auto* Top = new TFlatTabControl(&Window);
    Top->setFont(F);
    Top->SetTabHeight(21);
    Top->SetMultiLine(true);
    Top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // follows the rows
    const QStringList Pages = {
        QStringLiteral("ホーム"), QStringLiteral("ニュース - 今日の話題"), QStringLiteral("天気予報"),
        QStringLiteral("Wendlarix について"), QStringLiteral("検索結果: 栞"), QStringLiteral("地図"),
        QStringLiteral("メール (3)"), QStringLiteral("ブックマークの整理"), QStringLiteral("履歴"),
        QStringLiteral("とても長いページの題名がここに入ります"), QStringLiteral("設定")};
    for (const QString& P : Pages)
        Top->Tabs()->Add(P);
    // The captions must be in place first, as an index without a tab raises an exception.
    Top->SetActiveIndex(3);

    auto* Side = new TFlatPageControl(&Window);
    Side->setFont(F);
    Side->SetTabHeight(21);
    Side->SetTabPosition(tpLeft);
    Side->SetMultiLine(true);
    Side->SetDrawStyle(dsOfficeXP);
    // White like the sheets below, so the active tab blends into its page.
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
        // Without this a plain child widget would not paint the white Window colour set in its
        // palette.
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    // A strip changes its thickness only once the event loop runs; two rows of 21 with the default
    // spacing of 2 make Top 2 * (21 + 2) = 46 high.
    QTest::qWait(200);
    EXPECT_GE(Top->LineCount(), 2);
    EXPECT_GE(Side->LineCount(), 2);
    // save returns false when the file cannot be written, which fails the test.
    ASSERT_TRUE(Window.grab().save(File, "PNG"));
}
