/*
 * Answers questions about a status panel from its number: its command, width, tool tip, menu and
 * zoom text. The functions hold no state that changes between calls, and commands are handed out
 * as names, so no action object is touched here. A number without a case of its own is no error:
 * it gets the default answer of the function asked.
 */
#include "browser/frame/StatusPanels.h"

#include "browser/window/MainServices.h"

#include <QRegularExpression>
#include <QStringList>

namespace StatusPanels {

TPanelCommand PanelCommand(int Panel)
{
    // Both names come from one suffix: "Script" gives actionSecurityCurrentScript for the page and
    // actionSecurityDefaultScript for new pages. A new switch needs actions under both names.
    auto Security = [](const char* Name, int Image) {
        return TPanelCommand{QStringLiteral("actionSecurityCurrent") + QLatin1String(Name),
                             QStringLiteral("actionSecurityDefault") + QLatin1String(Name), Image};
    };
    switch (Panel) {
    case spConnection:
        return {QStringLiteral("actionBrowserOfflineToggle"), QStringLiteral("actionBrowserOfflineToggle"), 0};
    case spScript: return Security("Script", 1);
    case spJava: return Security("Java", 2);
    case spRunActiveX: return Security("RunActiveX", 3);
    case spDownloadActiveX: return Security("DownloadActiveX", 4);
    case spDownloadImage: return Security("DownloadImage", 5);
    case spSound: return Security("Sound", 6);
    case spVideo: return Security("Video", 7);
    case spPrivacy:
        return {QStringLiteral("actionSecurityPrivacyReport"), QStringLiteral("actionSecurityPrivacyReport"), 11};
    default:
        // The struct's own defaults apply, two empty names and Image -1, and PanelCommandName
        // passes the empty name on.
        return {};
    }
}

QString PanelCommandName(int Panel, bool HasPage)
{
    const TPanelCommand C = PanelCommand(Panel);
    return HasPage ? C.Current : C.Default;
}

int PanelWidth(int Panel)
{
    switch (Panel) {
    case spHint: return 0;
    case spConnection: return 20;
    case spProgress: return 56;
    case spZoom: return 66;
    case spPageRank:
    case spBlockCount: return 50;
    // Also the answer for a number that is no panel at all.
    default: return 21;  // the security switches, the privacy report and the secure sign
    }
}

QString PanelHint(int Panel)
{
    switch (Panel) {
    case spConnection: return QStringLiteral("接続状態");
    case spProgress: return QStringLiteral("進捗率");
    case spPrivacy: return QStringLiteral("プライバシーレポート");
    case spSecurity: return QStringLiteral("セキュア");
    case spZoom: return QStringLiteral("ズーム倍率");
    case spPageRank: return QStringLiteral("Google PageRank");
    case spBlockCount: return QStringLiteral("ブロックしたポップアップ広告の数");
    default: return QString();
    }
}

QString ZoomPanelText(const QString& Zoom)
{
    // Digits before the point are optional, but at least one must end the number: "1.5", ".5" and
    // "80 %" match, while "1.", "-1" and "1e2" do not and end as "100%".
    static const QRegularExpression Number(QStringLiteral("^\\s*([0-9]*\\.?[0-9]+)\\s*(%?)\\s*$"));
    const QString Text = Zoom.trimmed();
    if (Text.isEmpty())
        return QStringLiteral("100%");
    const QRegularExpressionMatch M = Number.match(Text);
    if (!M.hasMatch())
        return QStringLiteral("100%");
    // Without a percent sign the number is a factor, with one it is already a percentage: ".5"
    // becomes 50 and "80%" stays 80. Going through a double also tidies the text, so "150.0%"
    // reads "150%".
    const double Value = M.captured(1).toDouble() * (M.captured(2).isEmpty() ? 100 : 1);
    // Fifteen significant digits, so 1.1 * 100 reads "110" and not "110.00000000000001".
    return QString::number(Value, 'g', 15) + u'%';
}

QStringList PopupCommands(int Panel)
{
    switch (Panel) {
    case spZoom:
        return {QStringLiteral("actionBrowserZoom50Percent"), QStringLiteral("actionBrowserZoom80Percent"),
                QStringLiteral("actionBrowserZoom90Percent"), QStringLiteral("actionBrowserZoom100Percent"),
                QStringLiteral("actionBrowserZoom120Percent"), QStringLiteral("actionBrowserZoom150Percent"),
                QStringLiteral("actionBrowserZoom200Percent"), QString(), QStringLiteral("actionBrowserZoomIn"),
                QStringLiteral("actionBrowserZoomOut"), QStringLiteral("actionBrowserZoomCustom")};
    case spPageRank:
        return {QStringLiteral("actionPageRankEnabled")};
    case spBlockCount:
        return {QStringLiteral("actionBrowserKillPopup"), QString(), QStringLiteral("actionSetupPopupBlockExcept"),
                QStringLiteral("actionSetupPopupBlockIgnoreTitle")};
    default:
        // An empty list means the panel has no menu of its own.
        return {};
    }
}

}  // namespace StatusPanels
