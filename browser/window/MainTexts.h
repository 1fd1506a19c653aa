#pragma once
// The texts of the main window shared by its commands, dialogs and menus.

#include <QString>

namespace MainTexts {
inline const QString NewGroupName = QStringLiteral("新規グループ");
inline const QString DefaultGroupName = QStringLiteral("標準");
inline const QString GestureStatus = QStringLiteral("ジェスチャー %s %s");
inline const QString ConfirmCaption = QStringLiteral("確認");
inline const QString DoNotShowAgain = QStringLiteral("今後このメッセージを表示しない");
inline const QString ZoomPrompt = QStringLiteral("倍率を指定してください");
inline const QString ZoomCaption = QStringLiteral("ズーム倍率の入力");
inline const QString PresetNameCaption = QStringLiteral("プリセット名の入力");
inline const QString PresetNamePrompt = QStringLiteral("プリセット名");
inline const QString ToolbarSaveCaption = QStringLiteral("ツールバー設定の保存");
inline const QString ToolbarSaveText =
    QStringLiteral("現在のツールバーの構成に名前を付けて保存します。保存されたデータはプリセットとして呼び出す事ができます。");
inline const QString ThemeSaveCaption = QStringLiteral("テーマの保存");
inline const QString ThemeSaveText =
    QStringLiteral("現在のテーマに名前を付けて保存します。保存されたテーマは簡単に呼び出す事ができます。");
inline const QString RenameCaption = QStringLiteral("名前の変更");
inline const QString RenamePrompt = QStringLiteral("新しい名前を入力してください");
inline const QString QuitQuestion = QStringLiteral("%s を終了しますか？");
inline const QString DefaultBrowserQuestion = QStringLiteral("%s を標準のブラウザに設定しますか？");
inline const QString DefaultBrowserReason = QStringLiteral("すべての機能を使うには、標準のブラウザにする必要があります。");
inline const QString DefaultBrowserNotRegistered =
    QStringLiteral("標準のブラウザに設定できませんでした（xdg-mime で既定のプログラムを登録できませんでした）。");
inline const QString CloseRightQuestion = QStringLiteral("対象のウインドウの右にあるウインドウをすべて閉じます。よろしいですか？");
inline const QString CloseLeftQuestion = QStringLiteral("対象のウインドウの左にあるウインドウをすべて閉じます。よろしいですか？");
inline const QString CloseOthersQuestion = QStringLiteral("対象のウインドウ以外をすべて閉じます。よろしいですか？");
inline const QString CloseReadQuestion = QStringLiteral("既読のウインドウをすべて閉じます。よろしいですか？");
inline const QString CloseAllQuestion = QStringLiteral("すべてのウインドウを閉じます。よろしいですか？");
inline const QString OverwriteQuestion = QStringLiteral("既存のデータを上書きします。よろしいですか？");
inline const QString DeleteQuestion = QStringLiteral("%s を削除します。\nよろしいですか？");
inline const QString RestartNotice = QStringLiteral("設定を有効にするには %s を再起動してください");
inline const QString ReportTemplate = QStringLiteral(
    "特定のページで再現されるのであれば URL も書いてください\n状況がわかる画像を添付して頂けるとデバッグの効率が上がります");
inline const QString ExtContextMenuTitle = QStringLiteral("拡張コンテキストメニュー");
inline const QString BrowserTabMenuTitle = QStringLiteral("ブラウザタブメニュー");

inline const QString ApplicationTitle = QStringLiteral("Wendlarix");
// A file the start could not use: it stays as it is and is not written at close.
// One line of its own for each file name: a message box shortens a line that runs too long.
inline const QString ToolbarFileSetAside = QStringLiteral(
    "ツールバーの設定ファイルを読み込めませんでした。\n%1\n"
    "ツールバーは既定の配置で表示しています。ファイルはそのまま残してあり、終了時にも書き換えません。");
inline const QString MenuFileSetAside = QStringLiteral(
    "メニューファイルを読み込めませんでした（%2）。\n%1\n"
    "%3 は既定の項目で表示しています。ファイルは次の名前で残してあります。\n%4");
// The status-bar message of a hand-off whose pages the page limit refused; %1 is their count.
inline const QString PagesNotOpened = QStringLiteral("%1 件のページを開けませんでした");
// Kept as the system words it; the platform check always passes, so it is never shown.
inline const QString SorryCaption = QStringLiteral("Sorry");
inline const QString SorryText = QStringLiteral("\"Wendlarix\" is only supported on the WindowsNT platforrm.");
}  // namespace MainTexts
