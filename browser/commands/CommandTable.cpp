/*
 * Holds the fixed list of the window's commands, grouped by category, and gives it out whole or
 * one row at a time by name. A row joins a command's name to its texts, its shortcut and the two
 * numbers the state rules work with: the tag, whose low 28 bits are the state key, and the number
 * before the two closing flags, which is the rule's Param. For example, 0x3000013A gives 0x13A, or
 * 314, the key of ZoomRule, and the 150 in the row of actionBrowserZoom150Percent is the
 * percentage that rule compares. Nothing here changes while the program runs.
 */
#include "browser/commands/CommandTable.h"

#include <algorithm>
#include <array>

namespace {

// clang-format off
const TCommandDef CommandRows[] = {
    // "Browser"
    {u"actionBrowserActiveNewWindow", u"Browser", u"新しいブラウザをアクティブ(&A)", u"新しいブラウザを作成したときに，そのタブをアクティブにします", "", 0x30000154, -1, 0, true, true},
    {u"actionBrowserAddBookmark", u"Browser", u"ブックマークに追加(&A)", u"アクティブなブラウザが表示しているドキュメントへの URL をブックマークに追加します", "", 0x30000139, 36, 0, true, true},
    {u"actionBrowserAntiDialog", u"Browser", u"すべてのダイアログを無視(&N)", u"あらゆるダイアログを表示しません", "", 0x3000015D, -1, 0, true, true},
    {u"actionBrowserBack", u"Browser", u"前に戻る(&B)", u"前のページに戻ります", "Alt+Left", 0x3000012D, 0, 0, false, true},
    {u"actionBrowserClimbDir", u"Browser", u"１つ上のディレクトリへ移動(&M)", u"１つ上のディレクトリへ移動します", "Alt+Up", 0x30000131, 22, 0, true, true},
    {u"actionBrowserCopyLinkSelection", u"Browser", u"選択範囲のリンクをコピー(&S)", u"選択範囲に含まれているリンクをすべてクリップボードに送ります", "Ctrl+Shift+G", 0x3000015A, -1, 0, true, true},
    {u"actionBrowserCopyLocation", u"Browser", u"場所をコピー(&L)", u"アクティブなドキュメントの場所をクリップホボードに送ります", "", 0x3000013B, -1, 0, true, true},
    {u"actionBrowserCopyTitle", u"Browser", u"タイトルをコピー(&T)", u"アクティブなドキュメントのタイトルをクリップホボードに送ります", "", 0x3000013B, -1, 0, true, true},
    {u"actionBrowserCopyTitleWithLocation", u"Browser", u"タイトルと場所をコピー(&W)", u"アクティブなドキュメントのタイトルと場所をクリップホボードに送ります", "", 0x3000013B, -1, 0, true, true},
    {u"actionBrowserCreateInternetShortcut", u"Browser", u"ショートカットの作成(&T)...", u"インターネットショートカットを作成します", "", 0x30000139, -1, 0, true, true},
    {u"actionBrowserDocFind", u"Browser", u"ドキュメントを検索", u"検索バーに入力されている文字列を検索します", "", 0x30000139, 8, 0, true, true},
    {u"actionBrowserDocFindNext", u"Browser", u"検索文字列の後方検索(&V)", u"検索バーに入力されている文字列を後方に検索します", "Ctrl+F2", 0x3000013B, -1, 0, true, true},
    {u"actionBrowserDocFindPrevious", u"Browser", u"検索文字列の前方検索(&H)", u"検索バーに入力されている文字列を前方に検索します", "Ctrl+F3", 0x3000013B, -1, 0, true, true},
    {u"actionBrowserFind", u"Browser", u"ページの検索(&F)", u"表示しているページ内から文字列を検索します", "Ctrl+F", 0x3000013B, 8, 0, true, true},
    {u"actionBrowserForward", u"Browser", u"次に進む(&O)", u"次のページに進みます", "Alt+Right", 0x30000132, 1, 0, false, true},
    {u"actionBrowserGo", u"Browser", u"移動", u"アドレスバーに入力されているドキュメントを表示します", "", 0x00000000, 13, 0, true, true},
    {u"actionBrowserHomePage", u"Browser", u"ホームページ(&H)", u"ホームページを表示します", "Alt+Home", 0x30000000, 7, 0, true, true},
    {u"actionBrowserIgnoreChangeTitle", u"Browser", u"タイトルの変更を禁止(&I)", u"スクリプト等でタイトルが変更されるのを禁止します", "", 0x0000015C, -1, 0, true, true},
    {u"actionBrowserImportLink", u"Browser", u"リンクの抽出(&I)...", u"ドキュメントからリンクを抽出します", "Ctrl+U", 0x30000131, 54, 0, true, true},
    {u"actionBrowserInternetOption", u"Browser", u"インターネットオプション(&O)...", u"インターネットオプションの設定を変更します", "", 0x30000000, -1, 0, true, true},
    {u"actionBrowserKillPopup", u"Browser", u"ポップアップ広告のブロック(&U)", u"自動で開かれるブラウザを閉じます", "", 0x30000145, -1, 0, true, true},
    {u"actionBrowserLoadFromFile", u"Browser", u"開く(&O)...", u"ドキュメントを開きます", "Ctrl+O", 0x30000000, 3, 0, true, true},
    {u"actionBrowserNavigateLock", u"Browser", u"ナビゲートロック(&N)", u"ドキュメントのナビゲートをロックします", "Alt+Z", 0x3000015F, 53, 0, true, true},
    {u"actionBrowserOfflineToggle", u"Browser", u"オフライン作業", u"OS 全体のオフライン状態を切り替えます", "", 0x30000159, 33, 0, true, true},
    {u"actionBrowserOpenExternal", u"Browser", u"外部ブラウザで開く(&E)", u"ページを外部ブラウザで開きます", "", 0x30000139, -1, 0, true, true},
    {u"actionBrowserOpenRecentry", u"Browser", u"最後に閉じたページを開く(&L)", u"最後に閉じたページを開き直します", "Ctrl+L", 0x30000157, 25, 0, true, true},
    {u"actionBrowserOrganizeFavorite", u"Browser", u"お気に入りの整理(&O)...", u"お気に入りの整理ダイアログを起動します", "Ctrl+B", 0x30000000, -1, 0, true, true},
    {u"actionBrowserPageHighlight", u"Browser", u"検索文字列のハイライト(&H)", u"ページハイライトを実行します", "Ctrl+Shift+Enter", 0x30000155, 26, 0, true, true},
    {u"actionBrowserPragmaNoCache", u"Browser", u"キャッシュを使用しない(&A)", u"キャッシュを使用せずに新しいドキュメントを開きます", "", 0x30000146, -1, 0, true, true},
    {u"actionBrowserProperties", u"Browser", u"プロパティ(&P)...", u"アクティブなドキュメントのプロパティを表示します", "", 0x3000013B, -1, 0, true, true},
    {u"actionBrowserRefresh", u"Browser", u"更新(&W)", u"ブラウザの表示を更新します", "F5", 0x30000139, 6, 0, true, true},
    {u"actionBrowserRefreshAll", u"Browser", u"すべて更新(&A)", u"すべてのブラウザの表示を更新します", "Shift+F5", 0x30000139, 30, 0, true, true},
    {u"actionBrowserSaveToFile", u"Browser", u"名前を付けて保存(&A)...", u"ブラウザで表示中のドキュメントをファイルに保存します", "Ctrl+S", 0x3000013C, 4, 0, true, true},
    {u"actionBrowserSearchSelection", u"Browser", u"選択文字列の検索(&N)", u"選択文字列を検索エンジンで検索します", "", 0x0000015A, 51, 0, true, true},
    {u"actionBrowserSearchWebArchive", u"Browser", u"キャッシュの検索(&R)", u"web.archive.org からキャッシュを検索します", "", 0x3000012E, -1, 0, true, true},
    {u"actionBrowserSilent", u"Browser", u"IE に履歴を残さない(&S)", u"IE の履歴に記録されなくなります", "", 0x3000015E, -1, 0, true, true},
    {u"actionBrowserSilentMode", u"Browser", u"サイレントモード(&L)", u"エラーまたは警告以外のダイアログを表示しません", "", 0x30000158, -1, 0, true, true},
    {u"actionBrowserStatusTextOnlyAcceptURL", u"Browser", u"ステータスバーに URL のみ表示(&U)", u"ブラウザからのステータスメッセージを URL を含むもののみ表示します", "", 0x3000015B, -1, 0, true, true},
    {u"actionBrowserStop", u"Browser", u"中止(&T)", u"ブラウザの更新を中止します", "Esc", 0x30000139, 5, 0, true, true},
    {u"actionBrowserStopAll", u"Browser", u"すべて中止(&A)", u"すべてのブラウザの更新を中止します", "Shift+Esc", 0x30000139, 29, 0, true, true},
    {u"actionBrowserTranslationEtoJ", u"Browser", u"ページの英日翻訳(&J)", u"アクティブなドキュメントを日本語に翻訳します", "", 0x3000013B, 31, 0, true, true},
    {u"actionBrowserTranslationJtoE", u"Browser", u"ページの日英翻訳(&E)", u"アクティブなドキュメントを英語に翻訳します", "", 0x3000013B, 32, 0, true, true},
    {u"actionBrowserUpdateNoCache", u"Browser", u"完全更新(&C)", u"アクティブなドキュメントをキャッシュを使用せずに更新します", "Ctrl+F5", 0x30000000, -1, 0, true, true},
    {u"actionBrowserUpdateNoCacheAll", u"Browser", u"すべて完全更新(&L)", u"すべてのドキュメントをキャッシュを使用せずに更新します", "Ctrl+Shift+F5", 0x30000000, -1, 0, true, true},
    {u"actionBrowserViewSource", u"Browser", u"ソースの表示(&V)...", u"アクティブなドキュメントのソースを表示する", "", 0x3000013B, -1, 0, true, true},
    {u"actionBrowserViewSourceSelection", u"Browser", u"選択範囲のソースを表示(&W)...", u"選択部分のソースを表示します", "", 0x3000015A, -1, 0, true, true},
    {u"actionBrowserWebSearch", u"Browser", u"", u"検索エンジンを使って検索を行います", "", 0x00000156, 27, 0, true, true},
    // "Browser (Cookie)"
    {u"actionBrowserCookies", u"Browser (Cookie)", u"クッキー(&C)", u"クッキーの使用を許可します", "", 0x30000FA6, -1, 0, true, true},
    {u"actionBrowserCookiesIE6High", u"Browser (Cookie)", u"高(&H)", u"クッキーのセキュリティを[高]にします", "", 0x30000FA1, -1, 0, true, true},
    {u"actionBrowserCookiesIE6Low", u"Browser (Cookie)", u"すべて許可(&A)", u"クッキーをすべて受け入れます", "", 0x30000FA5, -1, 0, true, true},
    {u"actionBrowserCookiesIE6Medium", u"Browser (Cookie)", u"中(&I)", u"クッキーのセキュリティを[中]にします", "", 0x30000FA3, -1, 0, true, true},
    {u"actionBrowserCookiesIE6MediumHigh", u"Browser (Cookie)", u"中-高(&M)", u"クッキーのセキュリティを[中-高]にします", "", 0x30000FA2, -1, 0, true, true},
    {u"actionBrowserCookiesIE6MediumLow", u"Browser (Cookie)", u"低(&L)", u"クッキーのセキュリティを[底]にします", "", 0x30000FA4, -1, 0, true, true},
    {u"actionBrowserCookiesIE6NoCookies", u"Browser (Cookie)", u"すべてブロック(&N)", u"クッキーをすべてブロックします", "", 0x30000FA0, -1, 0, true, true},
    {u"actionBrowserCookiesSession", u"Browser (Cookie)", u"セッションごとのクッキー(&E)", u"セクションごとのクッキーを許可します", "", 0x30000FA7, -1, 0, true, true},
    // "Browser (CreateNew)"
    {u"actionBrowserCreateNew", u"Browser (CreateNew)", u"新しいブラウザ(&N)", u"新しいブラウザを作成します", "Ctrl+Shift+N", 0x30000130, 2, 0, true, true},
    {u"actionBrowserCreateNewCopy", u"Browser (CreateNew)", u"アクティブなタブのコピー(&D)", u"アクティブなドキュメントをコピーして新しくブラウザを開きます", "Ctrl+N", 0x30000139, -1, 0, true, true},
    {u"actionBrowserCreateNewFromClipBoard", u"Browser (CreateNew)", u"クリップボードから作成(&C)", u"クリップボードに含まれる URL を新しいページとして開きます", "Ctrl+Shift+V", 0x30000000, -1, 0, true, true},
    {u"actionBrowserCreateNewFromSelText", u"Browser (CreateNew)", u"選択文字列を開く(&S)", u"選択中の文字列を URL として新しくページを作成します", "Ctrl+J", 0x3000015A, -1, 0, true, true},
    {u"actionBrowserCreateNewSelection", u"Browser (CreateNew)", u"選択範囲のリンクを開く(&L)", u"選択範囲に含まれるリンクをすべて開きます", "Ctrl+G", 0x3000015A, 52, 0, true, true},
    // "Browser (FontSize)"
    {u"actionBrowserFontSize", u"Browser (FontSize)", u"文字のサイズ", u"ブラウザの文字のサイズを変更します", "", 0x00000139, 11, 0, true, true},
    {u"actionBrowserFontSizeLarge", u"Browser (FontSize)", u"大", u"ブラウザの文字のサイズを大きくします", "", 0x3000014D, -1, 3, true, true},
    {u"actionBrowserFontSizeMaximize", u"Browser (FontSize)", u"最大", u"ブラウザの文字のサイズを最大にします", "", 0x3000014E, -1, 4, true, true},
    {u"actionBrowserFontSizeMinimize", u"Browser (FontSize)", u"最小", u"ブラウザの文字のサイズを最小にします", "", 0x3000014A, -1, 0, true, true},
    {u"actionBrowserFontSizeNormal", u"Browser (FontSize)", u"中", u"ブラウザの文字のサイズを標準にします", "", 0x3000014C, -1, 2, true, true},
    {u"actionBrowserFontSizeSmall", u"Browser (FontSize)", u"小", u"ブラウザの文字のサイズを小さくします", "", 0x3000014B, -1, 1, true, true},
    {u"actionBrowserFontSizeToBig", u"Browser (FontSize)", u"大きくする(&B)", u"ブラウザの文字サイズを大きくします", "Ctrl+M", 0x30000140, -1, 0, true, true},
    {u"actionBrowserFontSizeToSmall", u"Browser (FontSize)", u"小さくする(&M)", u"ブラウザの文字サイズを小さくします", "Ctrl+E", 0x30000141, -1, 0, true, true},
    // "Browser (Print)"
    {u"actionBrowserPrint", u"Browser (Print)", u"印刷(&P)...", u"ページを印刷します", "", 0x1000013B, 9, 0, true, true},
    {u"actionBrowserPrintOptions", u"Browser (Print)", u"プリンタの設定(&R)...", u"プリンタの設定を行います", "", 0x00000000, -1, 0, true, true},
    {u"actionBrowserPrintPreview", u"Browser (Print)", u"印刷プレビュー(&V)...", u"ページの印刷プレビューを表示します", "", 0x0000013B, -1, 0, true, true},
    // "Browser (Proxy)"
    {u"actionBrowserProxyDirect", u"Browser (Proxy)", u"ダイレクトに接続(&D)", u"プロキシを使用しません", "", 0x30000C80, -1, 0, true, true},
    {u"actionBrowserProxySameAsInternetOption", u"Browser (Proxy)", u"インターネットオプションで接続(&I)", u"インターネットオプションの設定で接続します", "", 0x30000C81, -1, 0, true, true},
    {u"actionBrowserProxySetup", u"Browser (Proxy)", u"プロキシの編集(&E)...", u"プロキシの編集をおこないます", "", 0x30000000, -1, 0, true, true},
    // "Browser (Security.Current)"
    {u"actionSecurityCurrentScript", u"Browser (Security.Current)", u"スクリプトの実行", u"スクリプトの実行を許可します", "", 0x30000BB8, 15, 0, true, true},
    {u"actionSecurityCurrentJava", u"Browser (Security.Current)", u"JAVA の実行", u"JAVA の実行を許可します", "", 0x30000BB9, 16, 0, true, true},
    {u"actionSecurityCurrentRunActiveX", u"Browser (Security.Current)", u"ActiveX の実行", u"ActiveX の実行を許可します", "", 0x30000BBA, 17, 0, true, true},
    {u"actionSecurityCurrentDownloadActiveX", u"Browser (Security.Current)", u"ActiveX のダウンロード", u"ActiveX のダウンロードを許可します", "", 0x30000BBB, 18, 0, true, true},
    {u"actionSecurityCurrentDownloadImage", u"Browser (Security.Current)", u"画像のダウンロード", u"画像のダウンロードを許可します", "", 0x30000BBC, 19, 0, true, true},
    {u"actionSecurityCurrentSound", u"Browser (Security.Current)", u"サウンドの再生", u"サウンドの再生を許可します", "", 0x30000BBD, 20, 0, true, true},
    {u"actionSecurityCurrentVideo", u"Browser (Security.Current)", u"ビデオの再生", u"ビデオの再生を許可します", "", 0x30000BBE, 21, 0, true, true},
    // "Browser (Security.Default)"
    {u"actionSecurityDefaultScript", u"Browser (Security.Default)", u"スクリプトの実行", u"スクリプトの実行を許可します", "", 0x30000C1C, 15, 0, true, true},
    {u"actionSecurityDefaultJava", u"Browser (Security.Default)", u"JAVA の実行", u"JAVA の実行を許可します", "", 0x30000C1D, 16, 0, true, true},
    {u"actionSecurityDefaultRunActiveX", u"Browser (Security.Default)", u"ActiveX の実行", u"ActiveX の実行を許可します", "", 0x30000C1E, 17, 0, true, true},
    {u"actionSecurityDefaultDownloadActiveX", u"Browser (Security.Default)", u"ActiveX のダウンロード", u"ActiveX のダウンロードを許可します", "", 0x30000C1F, 18, 0, true, true},
    {u"actionSecurityDefaultDownloadImage", u"Browser (Security.Default)", u"画像のダウンロード", u"画像のダウンロードを許可します", "", 0x30000C20, 19, 0, true, true},
    {u"actionSecurityDefaultSound", u"Browser (Security.Default)", u"サウンドの再生", u"サウンドの再生を許可します", "", 0x30000C21, 20, 0, true, true},
    {u"actionSecurityDefaultVideo", u"Browser (Security.Default)", u"ビデオの再生", u"ビデオの再生を許可します", "", 0x30000C22, 21, 0, true, true},
    // "Browser (Security)"
    {u"actionSecurityInherit", u"Browser (Security)", u"セキュリティの継承(&O)", u"新しいブラウザを開いた時にセキュリティを継承します", "", 0x30000BC2, -1, 0, true, true},
    {u"actionSecurityPrivacyReport", u"Browser (Security)", u"プライバシーレポート(&V)...", u"プライバシーレポートダイアログを表示します", "", 0x3000013B, 34, 0, true, true},
    // "Browser (StyleSheet)"
    {u"actionBrowserStyleSheetDefault", u"Browser (StyleSheet)", u"デフォルトのスタイルシート(&D)", u"デフォルトで指定されているスタイルシートを使用します", "", 0x30000000, -1, 0, true, true},
    {u"actionBrowserStyleSheetDisable", u"Browser (StyleSheet)", u"スタイルシートの無効(&I)", u"スタイルシートを使用しません", "", 0x30000000, -1, 0, true, true},
    // "Browser (TabAction)"
    {u"actionBrowserTabClose", u"Browser (TabAction)", u"このタブを閉じる(&T)", u"このタブを閉じます", "Ctrl+W", 0x3000012E, 24, 0, true, true},
    {u"actionBrowserTabClose2", u"Browser (TabAction)", u"このタブを閉じて左をアクティブ(&U)", u"このタブを閉じます．左のタブがアクティブになります", "Ctrl+Shift+F4", 0x3000012E, -1, 0, true, true},
    {u"actionBrowserTabCloseAll", u"Browser (TabAction)", u"すべて閉じる(&A)", u"すべてのタブを閉じます", "Ctrl+Shift+W", 0x3000012E, -1, 0, true, true},
    {u"actionBrowserTabCloseDeactiveAll", u"Browser (TabAction)", u"他のタブをすべて閉じる(&C)", u"アクティブタブ以外をすべて閉じます", "Ctrl+Q", 0x3000012F, -1, 0, true, true},
    {u"actionBrowserTabCloseLeft", u"Browser (TabAction)", u"左をすべて閉じる(&F)", u"アクティブタブの左側にあるタブをすべて閉じます", "", 0x3000012F, -1, 0, true, true},
    {u"actionBrowserTabCloseRead", u"Browser (TabAction)", u"既読をすべて閉じる(&D)", u"既読状態のブラウザをすべて閉じます", "Ctrl+Shift+X", 0x3000012E, -1, 0, true, true},
    {u"actionBrowserTabCloseRight", u"Browser (TabAction)", u"右をすべて閉じる(&G)", u"アクティブタブの右側にあるタブをすべて閉じます", "Ctrl+Shift+Q", 0x3000012F, -1, 0, true, true},
    {u"actionBrowserTabNext", u"Browser (TabAction)", u"次のタブへ移動(&N)", u"次のタブをアクティブにします", "F3", 0x3000012F, -1, 0, true, true},
    {u"actionBrowserTabPrev", u"Browser (TabAction)", u"前のタブへ移動(&P)", u"前のタブをアクティブにします", "F2", 0x3000012F, -1, 0, true, true},
    // "Browser (Update)"
    {u"actionBrowserUpdateAutoNone", u"Browser (Update)", u"自動更新しない(&N)", u"自動更新をおこないません", "", 0x30001770, -1, 0, true, true},
    {u"actionBrowserUpdateAuto15Second", u"Browser (Update)", u"15 秒(&1)", u"15 秒ごとにドキュメントを更新します", "", 0x30001771, -1, 15, true, true},
    {u"actionBrowserUpdateAuto30Second", u"Browser (Update)", u"30 秒(&2)", u"30 秒ごとにドキュメントを更新します", "", 0x30001772, -1, 30, true, true},
    {u"actionBrowserUpdateAuto1Minute", u"Browser (Update)", u"1 分(&3)", u"1 分ごとにドキュメントを更新します", "", 0x30001773, -1, 60, true, true},
    {u"actionBrowserUpdateAuto2Minute", u"Browser (Update)", u"2 分(&4)", u"2 分ごとにドキュメントを更新します", "", 0x30001774, -1, 120, true, true},
    {u"actionBrowserUpdateAuto5Minute", u"Browser (Update)", u"5 分(&5)", u"5 分ごとにドキュメントを更新します", "", 0x30001775, -1, 300, true, true},
    {u"actionBrowserUpdateAutoDisableIfCurrent", u"Browser (Update)", u"アクティブなブラウザには無効(&A)", u"アクティブなタブのブラウザについては自動更新を行いません", "", 0x3000177B, -1, 0, true, true},
    {u"actionBrowserUpdateAutoDisableIfOffline", u"Browser (Update)", u"オフライン中は無効(&O)", u"オフライン作業中に自動更新を行いません", "", 0x3000177A, -1, 0, true, true},
    {u"actionBrowserUpdateAutoStopAll", u"Browser (Update)", u"すべての自動更新を停止(&S)", u"すべての自動更新を停止します", "", 0x30000000, -1, 0, true, true},
    // "Browser (Zoom)"
    {u"actionBrowserZoom50Percent", u"Browser (Zoom)", u"50%", u"表示中のページの倍率を 50% に変更します", "", 0x3000013A, -1, 50, true, true},
    {u"actionBrowserZoom80Percent", u"Browser (Zoom)", u"80%", u"表示中のページの倍率を 80% に変更します", "", 0x3000013A, -1, 80, true, true},
    {u"actionBrowserZoom90Percent", u"Browser (Zoom)", u"90%", u"表示中のページの倍率を 90% に変更します", "", 0x3000013A, -1, 90, true, true},
    {u"actionBrowserZoom100Percent", u"Browser (Zoom)", u"100%", u"表示中のページの倍率を 100% に変更します", "", 0x3000013A, -1, 100, true, true},
    {u"actionBrowserZoom120Percent", u"Browser (Zoom)", u"120%", u"表示中のページの倍率を 120% に変更します", "", 0x3000013A, -1, 120, true, true},
    {u"actionBrowserZoom150Percent", u"Browser (Zoom)", u"150%", u"表示中のページの倍率を 150% に変更します", "", 0x3000013A, -1, 150, true, true},
    {u"actionBrowserZoom200Percent", u"Browser (Zoom)", u"200%", u"表示中のページの倍率を 200% に変更します", "", 0x3000013A, -1, 200, true, true},
    {u"actionBrowserZoomCustom", u"Browser (Zoom)", u"ユーザー指定(&U)...", u"表示中のページの倍率を，ユーザー指定の倍率に変更します", "", 0x3000013B, -1, 0, true, true},
    {u"actionBrowserZoomIn", u"Browser (Zoom)", u"拡大(&I)", u"表示中のページの倍率を 10% 上げます", "", 0x3000013B, -1, 10, true, true},
    {u"actionBrowserZoomOut", u"Browser (Zoom)", u"縮小(&O)", u"表示中のページの倍率を 10% 下げます", "", 0x3000013B, -1, -10, true, true},
    // "Edit"
    {u"actionEditCopy", u"Edit", u"コピー(&C)", u"フォーカスを持つコントロールに対してコピーを行います", "", 0x10000000, 39, 0, true, true},
    {u"actionEditCut", u"Edit", u"切り取り(&T)", u"フォーカスを持つコントロールに対して切り取りを行います", "", 0x10000000, 37, 0, true, true},
    {u"actionEditPaste", u"Edit", u"貼り付け(&P)", u"フォーカスを持つコントロールに対して貼り付けを行います", "", 0x10000000, 41, 0, true, true},
    {u"actionEditSelectAll", u"Edit", u"すべて選択(&A)", u"フォーカスを持つコントロールに対してすべて選択を行います", "", 0x10000000, -1, 0, true, true},
    {u"actionEditUndo", u"Edit", u"元に戻す(&U)", u"フォーカスを持つコントロールに対して「元に戻す」を行います", "", 0x10000000, 46, 0, true, true},
    // "Focus"
    {u"actionFocusToDocument", u"Focus", u"ドキュメント(&D)", u"", "", 0x10000000, -1, 0, true, true},
    {u"actionFocusAddressBar", u"Focus", u"アドレスバー(&A)", u"", "Alt+D", 0x10000000, -1, 0, true, true},
    {u"actionFocusSearchBar", u"Focus", u"検索バー(&S)", u"", "Alt+S", 0x10000000, -1, 0, true, true},
    {u"actionFocusSideBar", u"Focus", u"サイドバー(&B)", u"", "Alt+X", 0x10000000, -1, 0, true, true},
    // "Form"
    {u"actionGetFormData", u"Form", u"フォームの取得(&G)", u"フォームデータを保存します", "Ctrl+Shift+I", 0x30000131, -1, 0, true, true},
    {u"actionSetFormData", u"Form", u"フォームの記入(&S)", u"フォームデータを復元します", "Ctrl+Shift+O", 0x30000133, -1, 0, true, true},
    // "Group (Browser)"
    {u"actionGroupBrowserAbort", u"Group (Browser)", u"中止(&A)", u"", "", 0x00001388, -1, 0, true, true},
    {u"actionGroupBrowserAddBookmark", u"Group (Browser)", u"ブックマークに追加(&B)...", u"", "", 0x00001389, -1, 0, true, true},
    {u"actionGroupBrowserCloseChildren", u"Group (Browser)", u"子ウインドウのみ閉じる(&I)", u"", "", 0x0000138A, -1, 0, true, true},
    {u"actionGroupBrowserCloseWithChildren", u"Group (Browser)", u"子ウインドウを含めて閉じる(&H)", u"", "", 0x0000138B, -1, 0, true, true},
    {u"actionGroupBrowserCopyLocation", u"Group (Browser)", u"場所をコピー(&L)", u"", "", 0x0000138C, -1, 0, true, true},
    {u"actionGroupBrowserCopyTitle", u"Group (Browser)", u"名前をコピー(&T)", u"", "", 0x0000138D, -1, 0, true, true},
    {u"actionGroupBrowserCopyTitleWithLocation", u"Group (Browser)", u"名前と場所をコピー(&W)", u"", "", 0x0000138E, -1, 0, true, true},
    {u"actionGroupBrowserNavigateLock", u"Group (Browser)", u"ナビゲートロック(&K)", u"", "", 0x0000138F, -1, 0, true, true},
    {u"actionGroupBrowserSaveToFile", u"Group (Browser)", u"名前を付けて保存(&S)...", u"", "", 0x00001390, -1, 0, true, true},
    {u"actionGroupBrowserUpdate", u"Group (Browser)", u"更新(&U)", u"", "", 0x00001391, -1, 0, true, true},
    {u"actionGroupBrowserUpdateFully", u"Group (Browser)", u"完全更新(&O)", u"", "", 0x00001392, -1, 0, true, true},
    // "Group (Main)"
    {u"actionGroupAddActivePage", u"Group (Main)", u"アクティブページを追加(&A)", u"アクティブタブのページをグループに追加します", "", 0x00000139, -1, 0, true, true},
    {u"actionGroupClone", u"Group (Main)", u"クローンを作成(&L)", u"グループのクローンを作成します", "", 0x000013A6, -1, 0, true, true},
    {u"actionGroupClose", u"Group (Main)", u"閉じる(&C)", u"", "", 0x0000139D, -1, 0, true, true},
    {u"actionGroupCreate", u"Group (Main)", u"新しいグループを作成する(&N)", u"新しいグループを作成します", "", 0x00000000, -1, 0, true, true},
    {u"actionGroupDelete", u"Group (Main)", u"削除(&D)", u"グループを削除します", "", 0x00000000, -1, 0, true, true},
    {u"actionGroupOpen", u"Group (Main)", u"グループを開く(&O)", u"グループのブックマークをブラウザで開きます", "", 0x00000000, -1, 0, true, true},
    {u"actionGroupRegister", u"Group (Main)", u"グループを登録する(&G)", u"グループを登録します", "", 0x0000139C, -1, 0, true, true},
    {u"actionGroupRename", u"Group (Main)", u"グループ名の変更(&R)...", u"グループの名前を変更します", "", 0x0000139E, -1, 0, true, true},
    // "Help"
    {u"actionAbout", u"Help", u"バージョン情報(&A)...", u"バージョン情報ダイアログを表示します", "", 0x00000000, -1, 0, true, true},
    {u"actionShowBugReport", u"Help", u"バグレポート(&R)...", u"バグを報告するためのテンプレートを表示します", "", 0x00000000, -1, 0, true, true},
    // "History"
    {u"actionHistoryDelete", u"History", u"削除(&D)", u"選択中の履歴を削除します", "", 0x00000000, -1, 0, true, true},
    // "QuickOption"
    {u"actionQuickOptionActiveNew", u"QuickOption", u"新しいタブをアクティブにする(&A)", u"新しいタブをアクティブにします", "", 0x00001B58, -1, 0, true, true},
    {u"actionQuickOptionAllowScript", u"QuickOption", u"スクリプトによる Wendlarix の操作を許可する(&E)", u"スクリプトによる Wendlarix の操作を許可します", "", 0x00001B59, -1, 0, true, true},
    {u"actionQuickOptionIgnoreTitleEnabled", u"QuickOption", u"禁止タイトルを有効にする(&T)", u"禁止タイトルを有効にします", "", 0x00001B5A, -1, 0, true, true},
    {u"actionQuickOptionIgnoreURLEnabled", u"QuickOption", u"禁止URLを有効にする(&U)", u"禁止 URL を有効にします", "", 0x00001B5B, -1, 0, true, true},
    {u"actionQuickOptionMaxBrowserCountEnabled", u"QuickOption", u"タブの数を制限する(&W)", u"作成されるブラウザタブの数を制限します", "", 0x00001B5C, -1, 0, true, true},
    // "Script"
    {u"actionScriptCreateNew", u"Script", u"スクリプトの新規作成(&N)", u"スクリプトを新しく作成します", "", 0x30000000, -1, 0, true, true},
    {u"actionScriptReload", u"Script", u"スクリプトの再読み込み(&R)", u"スクリプトメニューを再構築します", "", 0x30000000, -1, 0, true, true},
    {u"actionScriptViewFolder", u"Script", u"スクリプトの整理(&E)...", u"スクリプトフォルダをエクスプローラで開きます", "", 0x30000000, -1, 0, true, true},
    // "Scroll"
    {u"actionBrowserScrollPageTop", u"Scroll", u"ページの先頭(&T)", u"ページの先頭にスクロールします", "", 0x3000013B, -1, 0, true, true},
    {u"actionBrowserScrollPageBottom", u"Scroll", u"ページの最後(&B)", u"ページの最後にスクロールします", "", 0x3000013B, -1, 0, true, true},
    {u"actionBrowserScrollPageUp", u"Scroll", u"１ページ上へ(&U)", u"１ページ分上にスクロールします", "", 0x3000013B, -1, 0, true, true},
    {u"actionBrowserScrollPageDown", u"Scroll", u"１ページ下へ(&D)", u"１ページ分下にスクロールします", "", 0x3000013B, -1, 0, true, true},
    // "Setup"
    {u"actionSetupAction", u"Setup", u"アクションの設定(&A)...", u"ショートカットキーとマウスジェスチャーの設定をおこないます", "Alt+K", 0x300002BE, -1, 0, true, true},
    {u"actionSetupOption", u"Setup", u"オプション設定(&O)...", u"オプション設定をおこないます", "Alt+O", 0x300002BD, 10, 0, true, true},
    {u"actionSetupUserDefineToolz", u"Setup", u"ユーザー定義ツールの設定(&T)...", u"ユーザー定義ツールの登録をおこないます", "", 0x300002BF, 42, 0, true, true},
    {u"actionSetupPopupMenu", u"Setup", u"ポップアップメニューのカスタマイズ(&P)...", u"ポップアップメニューをカスタマイズします", "", 0x30000000, -1, 0, true, true},
    {u"actionSetupPopupBlockExcept", u"Setup", u"URLの有効無効の設定(&E)...", u"ポップアップブロックから除外するURLを設定します", "", 0x00000000, -1, 0, true, true},
    {u"actionSetupPopupBlockIgnoreTitle", u"Setup", u"禁止タイトルの設定(&T)...", u"", "", 0x00000000, -1, 0, true, true},
    // "TabControl"
    {u"actionTabControlClose", u"TabControl", u"", u"アクティブタブを閉じます", "", 0x00000000, -1, 0, true, true},
    {u"actionTabControlScrollLeft", u"TabControl", u"", u"左のタブをアクティブにします", "", 0x00000000, -1, 0, true, true},
    {u"actionTabControlScrollRight", u"TabControl", u"", u"右のタブをアクティブにします", "", 0x00000000, -1, 0, true, true},
    // "Theme"
    {u"actionThemeReload", u"Theme", u"テーマを読み直す(&R)", u"現在のテーマを読み直します", "", 0x300007D0, -1, 0, true, true},
    {u"actionThemeEdit", u"Theme", u"テーマの編集(&E)...", u"テーマを編集します", "", 0x30000000, -1, 0, true, true},
    {u"actionThemeLoad", u"Theme", u"テーマの読み込み(&L)...", u"他のテーマを読み込みます", "", 0x300007D1, -1, 0, true, true},
    {u"actionThemeSaveAs", u"Theme", u"テーマを保存する(&S)...", u"現在のテーマに名前を付けて保存します", "", 0x300007D0, -1, 0, true, true},
    // "Toolbar"
    {u"actionToolbarSaveAs", u"Toolbar", u"ツールバー設定の保存(&S)...", u"", "", 0x00000000, -1, 0, true, true},
    {u"actionToolbarSetup", u"Toolbar", u"カスタマイズ(&C)", u"ツールバーのカスタマイズを行います", "", 0x00000000, -1, 0, true, true},
    {u"actionToolbarShowLabel", u"Toolbar", u"ラベルを表示する(&L)", u"", "", 0x00000161, -1, 0, true, true},
    // "Visibility"
    {u"actionCloseSideBar", u"Visibility", u"サイドバーを閉じる", u"サイドバーを閉じます", "", 0x00000459, -1, 0, true, true},
    {u"actionOpenSideBar", u"Visibility", u"サイドバーを開く", u"サイドバーを開きます", "", 0x0000045A, -1, 0, true, true},
    {u"actionVisibilityToggleAutoHideSideBar", u"Visibility", u"", u"必要のなくなったサイドバーを自動で隠します", "", 0x00000000, -1, 0, true, true},
    {u"actionVisibilityToggleFixedToolbar", u"Visibility", u"ツールバーの固定(&X)", u"ツールバーを固定します", "", 0x00000528, -1, 0, true, true},
    {u"actionVisibilityToggleMainMenu", u"Visibility", u"メインメニュートグル(&V)", u"メインメニューの表示／非表示を切り替えます", "", 0x3000044E, -1, 0, true, true},
    {u"actionVisibilityToggleSideBar", u"Visibility", u"サイドバートグル(&B)", u"サイドバーの表示／非表示を切り替えます", "", 0x30000000, 35, 0, true, true},
    {u"actionVisibilityToggleSideTab", u"Visibility", u"", u"サイドバータブを表示します", "", 0x00000456, -1, 0, true, true},
    // "Visual"
    {u"actionVisualChangePanelSizeAbove", u"Visual", u"パネルサイズ切り替え(上)", u"コントロールページのサイズを切り替えます", "Ctrl+Up", 0x3000044F, -1, 0, true, true},
    {u"actionVisualChangePanelSizeBelow", u"Visual", u"パネルサイズ切り替え(下)", u"ヘッドラインビューのサイズを切り替えます", "Ctrl+Down", 0x30000450, -1, 0, true, true},
    {u"actionVisualChangePanelSizeLeft", u"Visual", u"パネルサイズ切り替え(左)", u"メインパネルのサイズを切り替えます", "Ctrl+Left", 0x30000451, -1, 0, true, true},
    {u"actionVisualChangePanelSizeRight", u"Visual", u"パネルサイズ切り替え(右)", u"サイドバーのサイズを切り替えます", "Ctrl+Right", 0x30000452, -1, 0, true, true},
    {u"actionVisualMaximizeBrowser", u"Visual", u"ブラウザの最大化(&B)", u"", "Ctrl+PgUp", 0x00000454, -1, 0, true, true},
    {u"actionVisualMaximizeHeadlineView", u"Visual", u"ヘッドラインビュー最大化(&A)", u"ヘッドラインビューを最大化します", "Ctrl+PgDown", 0x30000453, -1, 0, true, true},
    {u"actionVisualMaximizeSideBar", u"Visual", u"サイドバーを最大化(&L)", u"サイドバーを最大化します", "", 0x30000455, -1, 0, true, true},
    {u"actionVisualToggleVerticalStyle", u"Visual", u"垂直３ペインモード(&V)", u"ペインを縦に３つ並べて表示します", "", 0x00000000, -1, 0, true, false},
    {u"actionVisualToggleAlignSideBar", u"Visual", u"サイドバーを右側に表示", u"サイドバーを右側に表示します", "", 0x0000045B, -1, 0, true, true},
    // no category
    {u"actionDeletePrivacyInfo", u"", u"個人情報の削除(&D)...", u"個人情報を削除します", "", 0x00000000, -1, 0, true, true},
    {u"actionExit", u"", u"アプリケーションを終了(&X)", u"アプリケーションを終了します", "", 0x00000000, -1, 0, true, true},
    {u"actionExtendedMenuPopup", u"", u"拡張ポップアップメニューを開きます", u"", "", 0x00000000, -1, 0, true, true},
    {u"actionMaximize", u"", u"全画面表示(&X)", u"Wendlarix を全画面表示します", "F11", 0x00000000, -1, 0, true, true},
    {u"actionMinimizeMainForm", u"", u"ウインドウを最小化する(&M)", u"メインウインドウを最小化します", "", 0x00000000, -1, 0, true, true},
    {u"actionOpenNewBrowser", u"", u"新しいブラウザで開く(&N)", u"", "", 0x00000000, -1, 0, true, true},
    {u"actionShowMainForm", u"", u"ウインドウを表示する(&S)", u"メインウインドウを表示します", "", 0x00000000, -1, 0, true, true},
    {u"actionToTaskTray", u"", u"タスクトレーに入れる(&Y)", u"タスクトレーにアイコンを表示してメインウインドウを隠します", "F9", 0x00000000, -1, 0, true, true},
    {u"actionPageRankEnabled", u"", u"Google PageRank を取得する", u"", "", 0x00000160, -1, 0, true, true},
};
// clang-format on

}  // namespace

// Gives the rows in the order they are written, category by category. A new row needs a tag whose
// low 28 bits suit its rule: several commands may share a key, as the scroll commands do with
// 0x13B (315), which needs an HTML document. A key without a rule, 0 included, leaves the command
// enabled at all times. Where a rule works with the key's offset the value must fit exactly:
// 0x30001773 is 6003, which AutoRefreshRule ticks at 60 seconds, so that row also carries 60 as
// its number.
std::span<const TCommandDef> CommandTable()
{
    // The span takes its length from the array, so a row can be added without a count to keep in
    // step. It refers to the rows without copying them, and as the array lives as long as the
    // program, a caller may keep the span or pointers into it.
    return CommandRows;
}

// Finds a row by the command's name, the first value in it, and not by category, caption or tag.
// The tag would not do as a key, since many rows share one: the five fixed zoom commands from 50
// to 120 percent, for instance, all have 0x3000013A. Null is the answer for an unknown name, an
// empty one included, so callers must test the result before they use it.
const TCommandDef* FindCommandDef(QStringView Name)
{
    // Compares from the first row on until one matches. The comparison covers the whole name and
    // heeds upper and lower case, so "actionbrowserback" does not find actionBrowserBack, and
    // actionBrowserTabClose does not stop at actionBrowserTabClose2. Names must stay unique: a
    // second row with the same name would still be listed by CommandTable but could not be reached
    // from here. The view passed in is read only during the search, so the caller's string need
    // not outlive the call.
    const auto It = std::find_if(std::begin(CommandRows), std::end(CommandRows),
                                 [&](const TCommandDef& D) { return QStringView(D.Name) == Name; });
    // The end is tested first because it points past the last row and must not be dereferenced.
    // Otherwise the result is the address of the row in the table, not of a copy, so it stays
    // valid for the life of the program and two searches for the same name give the same pointer.
    return It == std::end(CommandRows) ? nullptr : &*It;
}
