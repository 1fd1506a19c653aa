#!/usr/bin/env python3
"""Writes the shipped shortcut table default/DefaultShortCut.ini$: one line per editable command
of the main window and of the bookmark editor, in the form the shortcut manager reads and writes
(UTF-16LE with a byte-order mark, CR LF line ends; a header line per category, categories in
ascending order, the commands of a category in ascending order of their names, an empty line after
each category). Run from the top of the source tree after changing the lists."""

# The main window's commands whose shortcut or gesture the user may change:
# category, name, caption (with its accelerator), built-in shortcut ("" for none).
MAIN = [
    ("Browser", "actionBrowserActiveNewWindow", "新しいブラウザをアクティブ(&A)", ""),
    ("Browser", "actionBrowserAddBookmark", "ブックマークに追加(&A)", ""),
    ("Browser", "actionBrowserAntiDialog", "すべてのダイアログを無視(&N)", ""),
    ("Browser", "actionBrowserBack", "前に戻る(&B)", "Alt+Left"),
    ("Browser", "actionBrowserClimbDir", "１つ上のディレクトリへ移動(&M)", "Alt+Up"),
    ("Browser", "actionBrowserCopyLinkSelection", "選択範囲のリンクをコピー(&S)", "Ctrl+Shift+G"),
    ("Browser", "actionBrowserCopyLocation", "場所をコピー(&L)", ""),
    ("Browser", "actionBrowserCopyTitle", "タイトルをコピー(&T)", ""),
    ("Browser", "actionBrowserCopyTitleWithLocation", "タイトルと場所をコピー(&W)", ""),
    ("Browser", "actionBrowserCreateInternetShortcut", "ショートカットの作成(&T)...", ""),
    ("Browser", "actionBrowserDocFind", "ドキュメントを検索", ""),
    ("Browser", "actionBrowserDocFindNext", "検索文字列の後方検索(&V)", "Ctrl+F2"),
    ("Browser", "actionBrowserDocFindPrevious", "検索文字列の前方検索(&H)", "Ctrl+F3"),
    ("Browser", "actionBrowserFind", "ページの検索(&F)", "Ctrl+F"),
    ("Browser", "actionBrowserForward", "次に進む(&O)", "Alt+Right"),
    ("Browser", "actionBrowserHomePage", "ホームページ(&H)", "Alt+Home"),
    ("Browser", "actionBrowserImportLink", "リンクの抽出(&I)...", "Ctrl+U"),
    ("Browser", "actionBrowserInternetOption", "インターネットオプション(&O)...", ""),
    ("Browser", "actionBrowserKillPopup", "ポップアップ広告のブロック(&U)", ""),
    ("Browser", "actionBrowserLoadFromFile", "開く(&O)...", "Ctrl+O"),
    ("Browser", "actionBrowserNavigateLock", "ナビゲートロック(&N)", "Alt+Z"),
    ("Browser", "actionBrowserOfflineToggle", "オフライン作業", ""),
    ("Browser", "actionBrowserOpenExternal", "外部ブラウザで開く(&E)", ""),
    ("Browser", "actionBrowserOpenRecentry", "最後に閉じたページを開く(&L)", "Ctrl+L"),
    ("Browser", "actionBrowserOrganizeFavorite", "お気に入りの整理(&O)...", "Ctrl+B"),
    ("Browser", "actionBrowserPageHighlight", "検索文字列のハイライト(&H)", "Ctrl+Shift+Enter"),
    ("Browser", "actionBrowserPragmaNoCache", "キャッシュを使用しない(&A)", ""),
    ("Browser", "actionBrowserProperties", "プロパティ(&P)...", ""),
    ("Browser", "actionBrowserRefresh", "更新(&W)", "F5"),
    ("Browser", "actionBrowserRefreshAll", "すべて更新(&A)", "Shift+F5"),
    ("Browser", "actionBrowserSaveToFile", "名前を付けて保存(&A)...", "Ctrl+S"),
    ("Browser", "actionBrowserSearchWebArchive", "キャッシュの検索(&R)", ""),
    ("Browser", "actionBrowserSilent", "IE に履歴を残さない(&S)", ""),
    ("Browser", "actionBrowserSilentMode", "サイレントモード(&L)", ""),
    ("Browser", "actionBrowserStatusTextOnlyAcceptURL", "ステータスバーに URL のみ表示(&U)", ""),
    ("Browser", "actionBrowserStop", "中止(&T)", "Esc"),
    ("Browser", "actionBrowserStopAll", "すべて中止(&A)", "Shift+Esc"),
    ("Browser", "actionBrowserTranslationEtoJ", "ページの英日翻訳(&J)", ""),
    ("Browser", "actionBrowserTranslationJtoE", "ページの日英翻訳(&E)", ""),
    ("Browser", "actionBrowserUpdateNoCache", "完全更新(&C)", "Ctrl+F5"),
    ("Browser", "actionBrowserUpdateNoCacheAll", "すべて完全更新(&L)", "Ctrl+Shift+F5"),
    ("Browser", "actionBrowserViewSource", "ソースの表示(&V)...", ""),
    ("Browser", "actionBrowserViewSourceSelection", "選択範囲のソースを表示(&W)...", ""),
    ("Browser (Cookie)", "actionBrowserCookies", "クッキー(&C)", ""),
    ("Browser (Cookie)", "actionBrowserCookiesIE6High", "高(&H)", ""),
    ("Browser (Cookie)", "actionBrowserCookiesIE6Low", "すべて許可(&A)", ""),
    ("Browser (Cookie)", "actionBrowserCookiesIE6Medium", "中(&I)", ""),
    ("Browser (Cookie)", "actionBrowserCookiesIE6MediumHigh", "中-高(&M)", ""),
    ("Browser (Cookie)", "actionBrowserCookiesIE6MediumLow", "低(&L)", ""),
    ("Browser (Cookie)", "actionBrowserCookiesIE6NoCookies", "すべてブロック(&N)", ""),
    ("Browser (Cookie)", "actionBrowserCookiesSession", "セッションごとのクッキー(&E)", ""),
    ("Browser (CreateNew)", "actionBrowserCreateNew", "新しいブラウザ(&N)", "Ctrl+Shift+N"),
    ("Browser (CreateNew)", "actionBrowserCreateNewCopy", "アクティブなタブのコピー(&D)", "Ctrl+N"),
    ("Browser (CreateNew)", "actionBrowserCreateNewFromClipBoard", "クリップボードから作成(&C)", "Ctrl+Shift+V"),
    ("Browser (CreateNew)", "actionBrowserCreateNewFromSelText", "選択文字列を開く(&S)", "Ctrl+J"),
    ("Browser (CreateNew)", "actionBrowserCreateNewSelection", "選択範囲のリンクを開く(&L)", "Ctrl+G"),
    ("Browser (FontSize)", "actionBrowserFontSizeLarge", "大", ""),
    ("Browser (FontSize)", "actionBrowserFontSizeMaximize", "最大", ""),
    ("Browser (FontSize)", "actionBrowserFontSizeMinimize", "最小", ""),
    ("Browser (FontSize)", "actionBrowserFontSizeNormal", "中", ""),
    ("Browser (FontSize)", "actionBrowserFontSizeSmall", "小", ""),
    ("Browser (FontSize)", "actionBrowserFontSizeToBig", "大きくする(&B)", "Ctrl+M"),
    ("Browser (FontSize)", "actionBrowserFontSizeToSmall", "小さくする(&M)", "Ctrl+E"),
    ("Browser (Print)", "actionBrowserPrint", "印刷(&P)...", ""),
    ("Browser (Proxy)", "actionBrowserProxyDirect", "ダイレクトに接続(&D)", ""),
    ("Browser (Proxy)", "actionBrowserProxySameAsInternetOption", "インターネットオプションで接続(&I)", ""),
    ("Browser (Proxy)", "actionBrowserProxySetup", "プロキシの編集(&E)...", ""),
    ("Browser (Security.Current)", "actionSecurityCurrentScript", "スクリプトの実行", ""),
    ("Browser (Security.Current)", "actionSecurityCurrentJava", "JAVA の実行", ""),
    ("Browser (Security.Current)", "actionSecurityCurrentRunActiveX", "ActiveX の実行", ""),
    ("Browser (Security.Current)", "actionSecurityCurrentDownloadActiveX", "ActiveX のダウンロード", ""),
    ("Browser (Security.Current)", "actionSecurityCurrentDownloadImage", "画像のダウンロード", ""),
    ("Browser (Security.Current)", "actionSecurityCurrentSound", "サウンドの再生", ""),
    ("Browser (Security.Current)", "actionSecurityCurrentVideo", "ビデオの再生", ""),
    ("Browser (Security.Default)", "actionSecurityDefaultScript", "スクリプトの実行", ""),
    ("Browser (Security.Default)", "actionSecurityDefaultJava", "JAVA の実行", ""),
    ("Browser (Security.Default)", "actionSecurityDefaultRunActiveX", "ActiveX の実行", ""),
    ("Browser (Security.Default)", "actionSecurityDefaultDownloadActiveX", "ActiveX のダウンロード", ""),
    ("Browser (Security.Default)", "actionSecurityDefaultDownloadImage", "画像のダウンロード", ""),
    ("Browser (Security.Default)", "actionSecurityDefaultSound", "サウンドの再生", ""),
    ("Browser (Security.Default)", "actionSecurityDefaultVideo", "ビデオの再生", ""),
    ("Browser (Security)", "actionSecurityInherit", "セキュリティの継承(&O)", ""),
    ("Browser (Security)", "actionSecurityPrivacyReport", "プライバシーレポート(&V)...", ""),
    ("Browser (StyleSheet)", "actionBrowserStyleSheetDefault", "デフォルトのスタイルシート(&D)", ""),
    ("Browser (StyleSheet)", "actionBrowserStyleSheetDisable", "スタイルシートの無効(&I)", ""),
    ("Browser (TabAction)", "actionBrowserTabClose", "このタブを閉じる(&T)", "Ctrl+W"),
    ("Browser (TabAction)", "actionBrowserTabClose2", "このタブを閉じて左をアクティブ(&U)", "Ctrl+Shift+F4"),
    ("Browser (TabAction)", "actionBrowserTabCloseAll", "すべて閉じる(&A)", "Ctrl+Shift+W"),
    ("Browser (TabAction)", "actionBrowserTabCloseDeactiveAll", "他のタブをすべて閉じる(&C)", "Ctrl+Q"),
    ("Browser (TabAction)", "actionBrowserTabCloseLeft", "左をすべて閉じる(&F)", ""),
    ("Browser (TabAction)", "actionBrowserTabCloseRead", "既読をすべて閉じる(&D)", "Ctrl+Shift+X"),
    ("Browser (TabAction)", "actionBrowserTabCloseRight", "右をすべて閉じる(&G)", "Ctrl+Shift+Q"),
    ("Browser (TabAction)", "actionBrowserTabNext", "次のタブへ移動(&N)", "F3"),
    ("Browser (TabAction)", "actionBrowserTabPrev", "前のタブへ移動(&P)", "F2"),
    ("Browser (Update)", "actionBrowserUpdateAutoNone", "自動更新しない(&N)", ""),
    ("Browser (Update)", "actionBrowserUpdateAuto15Second", "15 秒(&1)", ""),
    ("Browser (Update)", "actionBrowserUpdateAuto30Second", "30 秒(&2)", ""),
    ("Browser (Update)", "actionBrowserUpdateAuto1Minute", "1 分(&3)", ""),
    ("Browser (Update)", "actionBrowserUpdateAuto2Minute", "2 分(&4)", ""),
    ("Browser (Update)", "actionBrowserUpdateAuto5Minute", "5 分(&5)", ""),
    ("Browser (Update)", "actionBrowserUpdateAutoDisableIfCurrent", "アクティブなブラウザには無効(&A)", ""),
    ("Browser (Update)", "actionBrowserUpdateAutoDisableIfOffline", "オフライン中は無効(&O)", ""),
    ("Browser (Update)", "actionBrowserUpdateAutoStopAll", "すべての自動更新を停止(&S)", ""),
    ("Browser (Zoom)", "actionBrowserZoom50Percent", "50%", ""),
    ("Browser (Zoom)", "actionBrowserZoom80Percent", "80%", ""),
    ("Browser (Zoom)", "actionBrowserZoom90Percent", "90%", ""),
    ("Browser (Zoom)", "actionBrowserZoom100Percent", "100%", ""),
    ("Browser (Zoom)", "actionBrowserZoom120Percent", "120%", ""),
    ("Browser (Zoom)", "actionBrowserZoom150Percent", "150%", ""),
    ("Browser (Zoom)", "actionBrowserZoom200Percent", "200%", ""),
    ("Browser (Zoom)", "actionBrowserZoomCustom", "ユーザー指定(&U)...", ""),
    ("Browser (Zoom)", "actionBrowserZoomIn", "拡大(&I)", ""),
    ("Browser (Zoom)", "actionBrowserZoomOut", "縮小(&O)", ""),
    ("Edit", "actionEditCopy", "コピー(&C)", ""),
    ("Edit", "actionEditCut", "切り取り(&T)", ""),
    ("Edit", "actionEditPaste", "貼り付け(&P)", ""),
    ("Edit", "actionEditSelectAll", "すべて選択(&A)", ""),
    ("Edit", "actionEditUndo", "元に戻す(&U)", ""),
    ("Focus", "actionFocusToDocument", "ドキュメント(&D)", ""),
    ("Focus", "actionFocusAddressBar", "アドレスバー(&A)", "Alt+D"),
    ("Focus", "actionFocusSearchBar", "検索バー(&S)", "Alt+S"),
    ("Focus", "actionFocusSideBar", "サイドバー(&B)", "Alt+X"),
    ("Form", "actionGetFormData", "フォームの取得(&G)", "Ctrl+Shift+I"),
    ("Form", "actionSetFormData", "フォームの記入(&S)", "Ctrl+Shift+O"),
    ("Script", "actionScriptCreateNew", "スクリプトの新規作成(&N)", ""),
    ("Script", "actionScriptReload", "スクリプトの再読み込み(&R)", ""),
    ("Script", "actionScriptViewFolder", "スクリプトの整理(&E)...", ""),
    ("Scroll", "actionBrowserScrollPageTop", "ページの先頭(&T)", ""),
    ("Scroll", "actionBrowserScrollPageBottom", "ページの最後(&B)", ""),
    ("Scroll", "actionBrowserScrollPageUp", "１ページ上へ(&U)", ""),
    ("Scroll", "actionBrowserScrollPageDown", "１ページ下へ(&D)", ""),
    ("Setup", "actionSetupAction", "アクションの設定(&A)...", "Alt+K"),
    ("Setup", "actionSetupOption", "オプション設定(&O)...", "Alt+O"),
    ("Setup", "actionSetupUserDefineToolz", "ユーザー定義ツールの設定(&T)...", ""),
    ("Setup", "actionSetupPopupMenu", "ポップアップメニューのカスタマイズ(&P)...", ""),
    ("Theme", "actionThemeReload", "テーマを読み直す(&R)", ""),
    ("Theme", "actionThemeEdit", "テーマの編集(&E)...", ""),
    ("Theme", "actionThemeLoad", "テーマの読み込み(&L)...", ""),
    ("Theme", "actionThemeSaveAs", "テーマを保存する(&S)...", ""),
    ("Visibility", "actionVisibilityToggleMainMenu", "メインメニュートグル(&V)", ""),
    ("Visibility", "actionVisibilityToggleSideBar", "サイドバートグル(&B)", ""),
    ("Visual", "actionVisualChangePanelSizeAbove", "パネルサイズ切り替え(上)", "Ctrl+Up"),
    ("Visual", "actionVisualChangePanelSizeBelow", "パネルサイズ切り替え(下)", "Ctrl+Down"),
    ("Visual", "actionVisualChangePanelSizeLeft", "パネルサイズ切り替え(左)", "Ctrl+Left"),
    ("Visual", "actionVisualChangePanelSizeRight", "パネルサイズ切り替え(右)", "Ctrl+Right"),
    ("Visual", "actionVisualMaximizeHeadlineView", "ヘッドラインビュー最大化(&A)", "Ctrl+PageDown"),
    ("Visual", "actionVisualMaximizeSideBar", "サイドバーを最大化(&L)", ""),
]

# The bookmark editor's commands that carry a category; the two without one (the add button's
# copy of the add command and the outside-browser command) are not in the table. The three
# special-folder commands show the caption their update handler gives a folder without the role.
BOOKMARK = [
    ("Bookmark (Item)", "actionBookmarkAddBookmark", "ブックマーク(&B)", "Alt+B"),
    ("Bookmark (Item)", "actionBookmarkAddFolder", "フォルダ(&F)", "Alt+F"),
    ("Bookmark (Item)", "actionBookmarkAddSeparator", "セパレータ(&S)", "Alt+S"),
    ("Bookmark (Item)", "actionBookmarkMakeAlias", "エイリアス(&A)", ""),
    ("Bookmark (Item)", "actionBookmarkEditProperty", "プロパティ(&P)...", ""),
    ("Bookmark (Item)", "actionBookmarkDelete", "削除(&D)", "Del"),
    ("Bookmark (Item)", "actionBookmarkUndo", "やり直し(&U)", ""),
    ("Bookmark (Item)", "actionBookmarkRedo", "やり直しのやり直し(&R)", ""),
    ("Bookmark (Item)", "actionBookmarkCut", "切り取り(&T)", ""),
    ("Bookmark (Item)", "actionBookmarkCopy", "コピー(&C)", ""),
    ("Bookmark (Item)", "actionBookmarkPaste", "貼り付け(&P)", ""),
    ("Bookmark (Item)", "actionBookmarkCopyTextURLWithName", "名前と場所(&N)", ""),
    ("Bookmark (Item)", "actionBookmarkCopyTextURL", "場所(&U)", ""),
    ("Bookmark (Item)", "actionBookmarkBookmarkMenu", "ブックマークメニューに指定(&B)", ""),
    ("Bookmark (Item)", "actionBookmarkNewBookmarkFolder", "ブックマークフォルダに指定(&N)", ""),
    ("Bookmark (Item)", "actionBookmarkToolbarFolder", "ツールバーフォルダに指定(&T)", ""),
    ("Bookmark (Item)", "actionBookmarkFind", "検索(&F)...", "Ctrl+F"),
    ("Bookmark (Item)", "actionBookmarkFindNext", "次を検索(&N)", "Ctrl+G"),
    ("Bookmark (Item)", "actionBookmarkFindPrevious", "前を検索(&P)", "Ctrl+Shift+G"),
    ("Open", "actionBookmarkOpenSelected", "選択中のブックマークを開く(&O)", ""),
    ("Bookmark (View)", "actionBookmarkOutline", "アウトライン(&O)", "Alt+O"),
    ("Bookmark (View)", "actionSetupKeyword", "キーワードエディタ(&K)...", ""),
    ("Bookmark (View)", "actionBookmarkEditHeaderColumn", "カラムの設定(&C)...", ""),
    ("Bookmark (File)", "actionBookmarkLoadFromFile", "ブックマークファイルを開く(&O)...", ""),
    ("Bookmark (File)", "actionBookmarkSaveToFile", "上書き保存(&S)", ""),
    ("Bookmark (File)", "actionBookmarkSaveAs", "名前を付けて保存(&A)...", ""),
    ("Bookmark (File)", "actionBookmarkCreateShortCut", "ショートカットを作成(&S)...", ""),
    ("Bookmark (File)", "actionBookmarkGetTitle", "タイトルを取得(&E)", ""),
    ("Bookmark (Download)", "actionBookmarkDownloadTitle", "タイトルの更新(&T)", ""),
    ("Bookmark (Download)", "actionBookmarkDownloadFavIcon", "favicon の更新(&I)", ""),
    ("Bookmark (Download)", "actionBookmarkDownload", "ダウンロード(&D)...", ""),
]

# Key names as the shortcut text spells them.
KEY_NAMES = {"PageUp": "PgUp", "PageDown": "PgDn", "Escape": "Esc", "Delete": "Del", "Insert": "Ins",
             "Return": "Enter", "Backspace": "BkSp"}
KEYS = ({chr(c) for c in range(ord("A"), ord("Z") + 1)} | {str(d) for d in range(10)}
        | {f"F{n}" for n in range(1, 25)}
        | {"BkSp", "Tab", "Enter", "Esc", "Space", "PgUp", "PgDn", "End", "Home", "Left", "Up", "Right",
           "Down", "Ins", "Del"})


def shortcut_text(keys):
    """The shortcut text of "Ctrl+Shift+F5" and the like: modifiers in the order Shift, Ctrl, Alt."""
    if not keys:
        return ""
    *mods, key = keys.split("+")
    key = KEY_NAMES.get(key, key)
    assert key in KEYS, keys
    assert set(mods) <= {"Ctrl", "Shift", "Alt"} and len(set(mods)) == len(mods), keys
    return "".join(m + "+" for m in ("Shift", "Ctrl", "Alt") if m in mods) + key


def lines(entries):
    names = [name for _, name, _, _ in entries]
    assert len(set(names)) == len(names), "a command is listed twice"
    categories = sorted({c for c, _, _, _ in entries})
    # The order must not hang on whether names are compared with or without case.
    assert categories == sorted(categories, key=str.casefold)
    out = []
    for category in categories:
        out.append("//" + "=" * 60 + " " + category)
        items = sorted((e for e in entries if e[0] == category), key=lambda e: e[1])
        assert [e[1] for e in items] == sorted((e[1] for e in items), key=str.casefold)
        for _, name, caption, keys in items:
            assert "|" not in caption, caption
            out.append(f"{caption} | {name} | {shortcut_text(keys)} | (none)")
        out.append("")
    return out


def unique_keys(entries):
    keys = [shortcut_text(k) for _, _, _, k in entries if k]
    assert len(set(keys)) == len(keys), "two commands of one list share a shortcut"


def main():
    unique_keys(MAIN)
    unique_keys(BOOKMARK)
    text = "".join(line + "\r\n" for line in lines(MAIN + BOOKMARK))
    with open("default/DefaultShortCut.ini$", "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


if __name__ == "__main__":
    main()
