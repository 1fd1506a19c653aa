/*
 * Holds the fixed tables that describe the options dialog: its tree of pages, and one row for each
 * plain control with the page it sits on and the option it edits. A page is known by its position
 * in OptionPages(), and both the parent numbers there and the page numbers in OptionBindings()
 * count on that order. Rows for multi-line texts name a side file instead of a section, which
 * OptionSideList turns into the matching string list of the options. OptionGroupOf tells whether a
 * control belongs under a common heading, looking it up by the control name used in the bindings.
 */
#include "browser/dialogs/SetupOptionTable.h"

#include "settings/WendlarixOptions.h"

namespace {
// One-letter names for the kinds, used in the sixth field of the binding rows. They hold
// throughout this source file, so a local variable with the same letter hides them.
constexpr auto C = TBindKind::Check;
constexpr auto N = TBindKind::Integer;
constexpr auto T = TBindKind::Text;
constexpr auto P = TBindKind::Path;
constexpr auto L = TBindKind::Choice;
constexpr auto M = TBindKind::Lines;

// Six entries separated by '|', shared by the double-click, right-click and wheel-click rows of
// the tab page. Those rows give the range 0 to 5, so an added or removed entry needs the upper
// limit changed in all three.
const char16_t* const TabClickItems = u"何もしない|ポップアップメニュー|閉じる|更新|戻る|ナビゲートロック";
}  // namespace

// Each entry holds a name, a caption and the position of its parent, with -1 for a page at the top
// level. For example, pageStartupURL names 5, which is pageStartup, and that in turn names 0,
// pageGeneral. Each parent stands before its children, so a single pass from the front can build
// the tree.
const std::vector<TOptionPage>& OptionPages()
{
    // The position is the page number, so inserting or moving an entry shifts those after it. The
    // parent numbers here, the first field of the binding rows and the page numbers in
    // TOptionListEditors::BuildPage and FillPage then have to change too. Adding at the end
    // disturbs none of them.
    static const std::vector<TOptionPage> Pages = {
        {"pageGeneral", u"全般", -1},
        {"pageAddressBar", u"アドレスバー", 0},
        {"pageSearchBar", u"検索バー", 0},
        {"pageLinkBar", u"リンクバー", 0},
        {"pageSideBar", u"サイドバー", 0},
        {"pageStartup", u"起動", 0},
        {"pageStartupURL", u"スタートアップURL", 5},
        {"pageConfirm", u"確認", 0},
        {"pageFinally", u"終了", 0},
        {"pageBrowser", u"ブラウザ", -1},
        {"pageBrowser2", u"ブラウザ2", 9},
        {"pageBrowserTab", u"タブ", 9},
        {"pageMouse", u"マウス", 9},
        {"pageSecurity", u"セキュリティ", 9},
        {"pagePopupBlock", u"ポップアップ広告", 13},
        {"pageIgnoreURL", u"禁止 URL", 13},
        {"pageIgnoreTitle", u"禁止タイトル", 13},
        {"pageBookmark", u"ブックマーク", -1},
        {"pageFormData", u"フォームデータ", -1},
    };
    // The table is built on the first call and lives until the program ends, so references and
    // pointers into it stay valid.
    return Pages;
}

// A row gives the page number, control name, caption, section, key and kind, then where needed the
// lowest and highest value and the choices. The gesture threshold row, for instance, puts an
// integer from 4 to 256 on page 12, pageMouse, and binds it to GestureThreshold in Browser.Mouse.
// Page and section are independent: AskDefaultBrowser is shown on the startup page 5 but belongs
// to General. Page 18 has no rows, as its form data table is made by TOptionListEditors.
const std::vector<TOptionBinding>& OptionBindings()
{
    // The rows are grouped by ascending page number. Integer rows without limits leave the range
    // at the defaults of TOptionBinding. For choices the limits run from 0 to the number of
    // entries less one, so four tab positions go with 0 to 3. A row of kind Lines has no key: its
    // section field holds a side file name, which must also be known to OptionSideList.
    static const std::vector<TOptionBinding> Bindings = {
        {0, "checkGeneralAllowScript", u"スクリプトによる Wendlarix の操作を許可する(&E)", u"General", u"AllowScript",
         C},
        {0, "checkGeneralAllowScriptAtDocumentComplete", u"読み込み完了時にスクリプトを有効にする(&O)", u"General",
         u"AllowScriptAtDocumentComplete", C},
        {0, "checkGeneralActivateIfGetParams", u"引数が渡されると Wendlarix をアクティブにする(&I)", u"General",
         u"ActivateIfGetParams", C},
        {0, "checkShowTaskTrayIcon", u"タスクトレイにアイコンを表示する(&T)", u"General", u"ShowTaskTrayIcon", C},
        {0, "checkGeneralMinimizeToTray", u"最小化時はタスクトレイに格納する(&N)", u"General", u"MinimizeToTray", C},
        {0, "editMaxRecentryCount", u"[最近閉じたページ] の最大履歴数(&R):", u"General", u"MaxRecentryCount", N, 0,
         1000000},
        {0, "checkGeneralUseMailer", u"ユーザー指定の電子メールソフトウエアを使用する(&U)", u"General", u"UseMailer",
         C},
        {0, "editGeneralMailerPath", u"パス(&P):", u"General", u"MailerPath", P},
        {0, "editGeneralMailerParams", u"引数(A):", u"General", u"MailerParams", T},
        {1, "checkAddressBarNewTabOpen", u"新しいタブで開く(&N)", u"AddressBar", u"NewTabOpen", C},
        {1, "checkAddressBarUseExtendedMenu", u"移動ボタンで拡張メニューを使用する(&E)", u"AddressBar",
         u"UseExtendedMenu", C},
        {1, "checkAddressBarLaunchIcon", u"アイコンのダブルクリックで外部ブラウザで開く(&D)", u"AddressBar",
         u"LaunchIcon", C},
        {1, "editAddressBarExternalBrowser", u"パス(&P):", u"AddressBar", u"ExternalBrowser", P},
        {1, "editAddressBarExternalBrowserUseDDE", u"DDE を使う(&D)", u"AddressBar", u"ExternalBrowserUseDDE", C},
        {1, "editAddressBarMaxCount", u"最大履歴数(&R): ", u"AddressBar", u"MaxCount", N},
        {2, "checkSearchBarForcePopup", u"検索エンジンの選択ボタンでポップアップメニューを利用する(&P)", u"SearchBar",
         u"ForcePopup", C},
        {2, "checkSearchBarPopupShowImage", u"検索エンジンの選択ポップアップメニューにアイコンを表示する(&I)",
         u"SearchBar", u"PopupShowImage", C},
        {2, "checkSearchBarComboShowImage", u"検索バーにアイコンを表示する(&N)", u"SearchBar", u"ComboShowImage", C},
        {2, "editSearchBarMaxCount", u"最大履歴数(&S): ", u"SearchBar", u"MaxCount", N},
        {3, "checkLinkBarNewTabOpen", u"新しいタブで開く(&N)", u"LinkBar", u"NewTabOpen", C},
        {3, "checkLinkBarShowImage", u"アイコンを表示する(&I)", u"LinkBar", u"ShowImage", C},
        {4, "checkSideBarSensorEnabled", u"カーソルをウインドウの端に持っていくとサイドバーを表示する(&A)", u"SideBar",
         u"SensorEnabled", C},
        {5, "checkStartupRestoreLastBrowser", u"起動時に前回終了時の状態を復元する(&R)", u"Startup",
         u"RestoreLastBrowser", C},
        {5, "checkStartupNoRestoreIfParamExists", u"起動時にパラメータが渡された場合は起動時連動処理を中止する(&I)",
         u"Startup", u"NoRestoreIfParamExists", C},
        {5, "checkStartupNoRestoreIfCtrlKeyDown",
         u"起動時にコントロールキーが押されている場合は起動時処理を中止する(&C)", u"Startup", u"NoRestoreIfCtrlKeyDown",
         C},
        {5, "checkStartupThemeLoadEnabled", u"起動時にテーマを読み込む(&A)", u"Startup", u"ThemeLoadEnabled", C},
        {5, "checkBrowserAskDefaultBrowser", u"起動時に標準のブラウザにするか問い合わせる(&Q)", u"General",
         u"AskDefaultBrowser", C},
        {6, "checkStartupURLEnabled", u"スタートアップ URL を有効にする(&E)", u"Startup", u"StartupURLEnabled", C},
        {6, "editStartupURL", u"", u"StartupURL.ini", nullptr, M},
        {7, "checkConfirmApplicationTerminate", u"アプリケーションの終了を確認する", u"Confirms",
         u"ApplicationTerminate", C},
        {7, "checkConfirmCloseRightAll", u"右のタブをすべて閉じる時に警告する(&R)", u"Confirms", u"CloseRightAll", C},
        {7, "checkConfirmCloseLeftAll", u"左のタブをすべて閉じる時に警告する(&L)", u"Confirms", u"CloseLeftAll", C},
        {7, "checkConfirmCloseDeactiveAll", u"アクティブタブ以外をすべて閉じる時に警告する(&N)", u"Confirms",
         u"CloseDeactiveAll", C},
        {7, "checkConfirmCloseRead", u"既読のタブをすべて閉じる時に警告する(&D)", u"Confirms", u"CloseRead", C},
        {7, "checkConfirmCloseAll", u"タブをすべて閉じる時に警告する(&A)", u"Confirms", u"CloseAll", C},
        {7, "checkConfirmDeleteBookmark", u"ブックマークを削除する時に警告する(&B)", u"Confirms", u"DeleteBookmark", C},
        {7, "checkConfirmDeleteGroup", u"グループを削除する時に警告する(&G)", u"Confirms", u"DeleteGroup", C},
        {7, "checkConfirmDeleteHistory", u"履歴を削除する時に警告する(&H)", u"Confirms", u"DeleteHistory", C},
        {7, "checkConfirmGroupRegister", u"グループの追加時に確認する(&C)", u"Confirms", u"GroupRegister", C},
        {8, "checkFinallyDeleteAddressBar", u"アドレスバーの履歴を削除する(&A)", u"Finally", u"DeleteAddressBar", C},
        {8, "checkFinallyDeleteHistory", u"履歴を削除する(&H)", u"Finally", u"DeleteHistory", C},
        {8, "checkFinallyDeleteSearchText", u"検索バーの履歴を削除する(&S)", u"Finally", u"DeleteSearchText", C},
        {8, "checkFinallyDeleteRecentry", u"最近閉じたページを削除する(&C)", u"Finally", u"DeleteRecentry", C},
        {8, "checkFinallyDeleteVisitCount", u"ブックマークの訪問回数をリセットする(&V)", u"Finally",
         u"DeleteVisitCount", C},
        {8, "checkFinallyDeleteIETemporary", u"テンポラリファイルを削除する(&T)", u"Finally", u"DeleteIETemporary", C},
        {8, "checkFinallyDeleteIEHistory", u"履歴を削除する(&I)", u"Finally", u"DeleteIEHistory", C},
        {8, "checkFinallyDeleteIECookie", u"クッキーを削除する(&O)", u"Finally", u"DeleteIECookie", C},
        {9, "checkBrowserUseLinkTarget", u"アンカータグのターゲット属性に従う(&T)", u"Browser", u"UseLinkTarget", C},
        {9, "checkBrowserUseFlatScrollBar", u"フラットスクロールバーを使用する(&F)", u"Browser", u"UseFlatScrollBar",
         C},
        {9, "checkBrowserDispProxyToCaption", u"タイトルバーにプロキシを表示する(&L)", u"Browser",
         u"DisplayProxyToCaption", C},
        {9, "checkBrowserNewTabOpen", u"リンクバーは新しいタブで開く(&N)", u"Browser", u"NewTabOpen", C},
        {9, "checkBrowserActiveNewTab", u"新しいタプをアクティブにする(&A)", u"Browser", u"ActiveNewTab", C},
        {9, "editMaxBrowserCount", u"ブラウザタブの最大数(&C)", u"Browser", u"MaxBrowserCount", N},
        {9, "checkUseBrowserHelperObject", u"Browser Helper Object を使う(&H)", u"Browser", u"UseBrowserHelperObject",
         C},
        {9, "checkBrowserSilent", u"IE に履歴を残さない(&S)", u"Browser", u"Silent", C},
        {9, "checkBrowserPageRank", u"Google PageRank を利用する(&G)", u"Browser", u"PageRank", C},
        {9, "checkBrowserEnableDDE", u"DDE を有効にする(&D)", u"Browser", u"EnableDDE", C},
        {9, "editBrowserHomePage", u"アドレス(&A):", u"Browser", u"HomePage", P},
        {10, "editBrowserExternalBrowser", u"パス(&P):", u"Browser", u"ExternalBrowser", P},
        {10, "editBrowserExternalBrowserUseDDE", u"DDE を使う(&D)", u"Browser", u"ExternalBrowserUseDDE", C},
        {11, "checkTabDispAlways", u"タブを常に表示する(&T)", u"Browser.Tab", u"DisplayAlways", C},
        {11, "checkTabAcceptWheel", u"タブ上のホイール回転でアクティブなブラウザを切り換える(&W)", u"Browser.Tab",
         u"AcceptWheel", C},
        {11, "checkTabBottomStyle", u"タブはウインドウ下部に表示する(&O)", u"Browser.Tab", u"BottomStyle", C},
        {11, "editTabWidth", u"タブの幅（0 なら文字列幅にあわせます）", u"Browser.Tab", u"Width", N},
        {11, "checkMultiLine", u"マルチラインタブ(&M)", u"Browser.Tab", u"MultiLine", C},
        {11, "comboDoubleClickAction", u"ダブルクリック(&D):", u"Browser.Tab", u"DoubleClickAction", L, 0, 5,
         TabClickItems},
        {11, "comboRightClickAction", u"右クリック(&R):", u"Browser.Tab", u"RightClickAction", L, 0, 5, TabClickItems},
        {11, "comboWheelClickAction", u"ホイールクリック(&H):", u"Browser.Tab", u"WheelClickAction", L, 0, 5,
         TabClickItems},
        {11, "comboNewTabPosition", u"新しいタブの追加位置(&P)", u"Browser.Tab", u"NewTabPosition", L, 0, 3,
         u"常に最後|常に先頭|アクティブなタブの左|アクティブなタブの右"},
        {11, "comboNextActiveTabPosition", u"アクティブタブを閉じた後の動作(&E)", u"Browser.Tab",
         u"NextActiveTabPosition", L, 0, 2, u"左のタブへ移動|右のタブへ移動|その前のカレントタブに移動"},
        {12, "checkMouseGestureAllow", u"マウスジェスチャーを有効にする(&G)", u"Browser.Mouse", u"GestureAllow", C},
        {12, "editMouseGestureThreshold", u"反応距離(&T) (ピクセル)", u"Browser.Mouse", u"GestureThreshold", N, 4, 256},
        {12, "checkMouseDoubleClickScroll", u"ダブルクリックスクロールを有効にする", u"Browser.Mouse",
         u"DoubleClickScroll", C},
        {12, "editMouseDoubleClickScrollThreshold", u"有効範囲(&T): (ピクセル)", u"Browser.Mouse",
         u"DoubleClickScrollThreshold", N, 4, 256},
        {12, "editMouseWheelAction", u"右ボタン＋ホイール回転(&X)", u"Browser.Mouse", u"WheelAction", L, 0, 4,
         u"なし|タブの切り替え|水平スクロール|戻る／進む|ズーム"},
        {13, "checkSecurityUpdateOnChange", u"セキュリティが変更された時にページを更新する(&R)", u"Browser.Security",
         u"UpdateOnChange", C},
        {14, "checkPopupBlockEnabled", u"ポップアップ広告のブロックを有効にする(&E)", u"Browser.Security", u"KillPopup",
         C},
        {14, "editPopupBlockExcept", u"", u"ExceptKillPopup.ini", nullptr, M},
        {15, "checkIgnoreURLEnabled", u"禁止 URL を有効にする(&E)", u"Browser", u"IgnoreURLEnabled", C},
        {16, "checkIgnoreTitleEnabled", u"禁止タイトルを有効にする(&E)", u"Browser", u"IgnoreTitleEnabled", C},
        {17, "checkBookmarkCloseAllIfOpenGroup", u"ブックマークグループを開く前にすべてのタブを閉じる(&C)", u"Bookmark",
         u"CloseAllIfOpenGroup", C},
        {17, "checkBookmarkCloseAllIfOpenFolder", u"フォルダを開く前にすべてのタブを閉じる(&C)", u"Bookmark",
         u"CloseAllIfOpenFolder", C},
        {17, "checkBookmarkNewTabOpen", u"ブックマークは新しいタブで開く(&N)", u"Bookmark", u"NewTabOpen", C},
        {17, "checkBookmarkDownloadFavIcon", u"FavIcon をダウンロードする(&D)", u"Bookmark", u"DownloadFavIcon", C},
        {17, "checkBookmarkReduceFavIcon", u"FavIcon を減色する(&R)", u"Bookmark", u"ReduceFavIcon", C},
        {17, "checkCaseSensitive", u"クエリー検索で大文字小文字を区別する(&V)", u"Bookmark", u"CaseSensitive", C},
    };
    return Bindings;
}

// Maps the file name in a Lines row to the string list inside Options. The result points into
// Options and is valid no longer than that object. The comparison is exact, including case, and
// any other name gives nullptr, so a new Lines row needs a branch here as well.
TWideStringList* OptionSideList(TWendlarixOptions& Options, const QString& File)
{
    if (File == u"StartupURL.ini")
        return &Options.Startup->StartupURLs;
    if (File == u"ExceptKillPopup.ini")
        return &Options.Browser->Security->ExceptKillPopup;
    return nullptr;
}

// Returns the group that lists Control, or nullptr for a control without one. Of the controls on
// the clean-up page 8, three belong to groupIE; checkFinallyDeleteHistory, for example, does not
// and gives nullptr. The returned pointer stays valid because the groups are static.
const TOptionGroup* OptionGroupOf(const QString& Control)
{
    // The engine's own stores, as the manual clean-up dialog groups them.
    static const std::vector<TOptionGroup> Groups = {
        {"groupIE", u"ウェブエンジンのデータ",
         {"checkFinallyDeleteIETemporary", "checkFinallyDeleteIEHistory", "checkFinallyDeleteIECookie"}},
    };
    // The names are compared in full and with case, so they have to be spelled as in the binding
    // rows. A control listed in two groups would get the first one. The loop variable C hides the
    // kind constant of the same name.
    for (const TOptionGroup& G : Groups)
        for (const char* C : G.Controls)
            if (Control == QLatin1String(C))
                return &G;
    return nullptr;
}
