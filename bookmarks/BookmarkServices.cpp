/*
 * Ties the bookmark, launcher and history menus to the main window and holds the one registered
 * editor pointer. ConnectMenuHost fills the menus' event members with lambdas, so a choice in a
 * menu travels through its event to the host. Those lambdas keep the bare Host pointer, so Host
 * must outlive the menus' use of them.
 */
#include "bookmarks/BookmarkServices.h"

#include "controls/IconObjs.h"

namespace {
IBookmarkEditForm* BookmarkEditForm = nullptr;
}

IBookmarkEditForm* formBookmarkEdit()
{
    return BookmarkEditForm;
}

void SetFormBookmarkEdit(IBookmarkEditForm* Form)
{
    BookmarkEditForm = Form;
}

bool LoadItemEditIcon(const QString& FileName, int IconCount, TAdvancedIcon& Icon)
{
    if (IconCount >= MaxItemEditIcons)
        return false;
    try {
        TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
        return LoadIconFromStream(Stream, 16, 16, Icon, true);
    } catch (const EStreamError&) {
        // A stream error becomes False here; an exception of another type still reaches the
        // caller.
        return false;
    }
}

TLaunchMacroList StandardLaunchMacros()
{
    TLaunchMacroList M;
    M.MacroList = QStringList{QStringLiteral("$URL"), QStringLiteral("$EXENAME"), QStringLiteral("$EXEPATH"),
                              QStringLiteral("$BOOKMARK")};
    M.CommentList = QStringList{QStringLiteral("カレントブラウザのURL"), QStringLiteral("実行ファイルパス"),
                                QStringLiteral("実行フォルダパス"), QStringLiteral("ブックマークファイルのパス")};
    return M;
}

void ConnectMenuHost(IMenuHost* Host, TTBBookmarkMenu* Bookmarks, TTBLaunchMenu* Launcher, TTBHistoryMenu* History)
{
    if (Bookmarks)
        Bookmarks->OnSelected = [Host](TBaseMenuCreator*, TBookmarkItemNode* Node, bool& Visited, bool&) {
            TBookmarkItemData Data;
            GetBookmarkItemData(Node, Data);
            Host->OpenBookmark(Data);
            // Set after OpenBookmark returns, so a host that raises leaves the bookmark unstamped.
            Visited = true;
        };
    if (Launcher) {
        // S keeps the value it came with for a macro that neither branch matches; the comparison
        // ignores letter case.
        Launcher->OnMacroConvert = [Host](const QString& Macro, QString& S) {
            if (Macro.compare(QStringLiteral("$URL"), Qt::CaseInsensitive) == 0)
                S = Host->ActivePageURL();
            else if (Macro.compare(QStringLiteral("$BOOKMARK"), Qt::CaseInsensitive) == 0)
                S = Host->BookmarkFileName();
        };
        Launcher->OnSelected = [Host](TBaseMenuCreator*, const TLaunchCommand& C) { Host->StartProgram(C); };
    }
    if (History)
        History->OnSelected = [Host](TBaseMenuCreator*, const QString& FileName) { Host->LoadBookmarkFile(FileName); };
}
