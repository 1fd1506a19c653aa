#include "browser/window/MainBookmarkSave.h"

#include "bookmarks/editor/BookmarkEditor.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/window/Main.h"
#include "browser/window/MainBookmarkEditor.h"
#include "browser/window/MainMenus.h"
#include "browser/stores/StoreSteps.h"
#include "platform/DamagedFiles.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace {

const QString SWatchName = QStringLiteral("BookmarkFileWatch");

// What the watch knows between two ticks.
class TBookmarkFileWatch final : public QObject {
public:
    explicit TBookmarkFileWatch(QObject* Parent) : QObject(Parent) { setObjectName(SWatchName); }
    // The version of the file last read again or asked about: each version is handled once.
    TFileIdentity Handled;
    bool Asking = false;
    // The tree was kept over a version on disk that could not be read, and marked unsaved.
    bool KeptOverUnreadable = false;
};

TBookmarkFileWatch* WatchOf(TformMain& Main)
{
    auto* W = Main.findChild<TBookmarkFileWatch*>(SWatchName, Qt::FindDirectChildrenOnly);
    return W ? W : new TBookmarkFileWatch(&Main);
}

void ShowStatus(TformMain& Main, const QString& Text)
{
    if (TMainStatusBar* S = Main.StatusBar())
        S->ShowMessage(Text, 10);
}

// The other program may have removed the file, which leaves nothing to take either.
void RaiseWhenMissing(const QString& File)
{
    if (!QFileInfo(File).isFile())
        throw Exception(QStringLiteral("ブックマークファイル %1 がありません。").arg(File));
}

// The file as the other program left it becomes the window's tree; the editor is bound to it
// afresh, so its undo history ends. The session's own tree and its unsaved changes are dropped
// only once the file has been read whole; false, with the reason in Why, when it could not be,
// and then nothing has changed.
bool ReadBookmarkFileAgain(TformMain& Main, QString& Why)
{
    TMainMenus* Menus = Main.Menus();
    if (!Menus)
        return false;
    const QString File = Main.Stores().BookmarkFileName();
    try {
        RaiseWhenMissing(File);
        Menus->ReplaceBookmarksFromFile(File);
    } catch (const std::exception& E) {
        // Still being written, or not a bookmark file: the session keeps its tree.
        Why = StoreErrorMessage(E);
        qCWarning(lcMain).noquote() << "the bookmark file changed by another program cannot be read:" << File << ":" << Why;
        return false;
    }
    if (TformBookmarkEdit* Editor = BookmarkEditorOf(Main))
        Editor->MarkSaved(true);
    Main.Stores().ClearBookmarksModified();
    ShowStatus(Main, QStringLiteral("ブックマークファイルが他のプログラムによって変更されたため、読み込み直しました（元に戻す履歴は消去されました）"));
    return true;
}

// Reads the file the other program left, for the question's "keep theirs" at the close: false,
// with the reason in Why, when it cannot be read as a bookmark file.
bool BookmarkFileOnDiskReadable(const QString& File, QString& Why)
{
    try {
        RaiseWhenMissing(File);
        TMainMenus::CheckBookmarkFileReadable(File);
    } catch (const std::exception& E) {
        Why = StoreErrorMessage(E);
        return false;
    }
    return true;
}

bool EditorModified(TformMain& Main)
{
    const TformBookmarkEdit* Editor = BookmarkEditorOf(Main);
    return Editor && Editor->IsModified();
}

void DropSessionChanges(TformMain& Main)
{
    if (TformBookmarkEdit* Editor = BookmarkEditorOf(Main))
        Editor->MarkSaved(true);
    Main.Stores().ClearBookmarksModified();
}

}  // namespace

bool LoopOfADialogOpen()
{
    return QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

void InstallBookmarkSave(TformMain& Main)
{
    TMainStores& Stores = Main.Stores();
    // A failed save is logged by the stores and leaves the flag set: the next slot tries
    // again, and the close asks.
    Main.SetBookmarkSave([&Stores] { return Stores.BookmarksModified(); },
                         [&Stores] {
                             QString Error;
                             Stores.SaveBookmarkFile(Error);
                         });
    WatchOf(Main);
}

void CheckBookmarkFileOnDisk(TformMain& Main)
{
    TBookmarkFileWatch* Watch = WatchOf(Main);
    TMainStores& Stores = Main.Stores();
    if (Watch->Asking || !Stores.BookmarkFileChangedOutside() || LoopOfADialogOpen())
        return;
    const TFileIdentity Now = FileIdentityOf(Stores.BookmarkFileName());
    if (Now == Watch->Handled)
        return;
    Watch->Handled = Now;
    // Unsaved only because a version that could not be read was not taken: the next version
    // is read again as if nothing were unsaved, unless the user has changed something since.
    const bool OnlyKept = Watch->KeptOverUnreadable && !EditorModified(Main);
    if (!Main.BookmarksUnsaved() || OnlyKept) {
        QString Why;
        if (ReadBookmarkFileAgain(Main, Why)) {
            Watch->KeptOverUnreadable = false;
            return;
        }
        // The tree in memory is the last good version and the file on disk is not: it counts as
        // unsaved, so the close asks what becomes of it rather than forgetting it.
        Watch->KeptOverUnreadable = true;
        Stores.SetBookmarksModified();
        ShowStatus(Main, QStringLiteral("ブックマークファイル %1 が他のプログラムによって変更されましたが、読み込めませんでした。"
                                        "このセッションのブックマークは保存されていないものとして残ります")
                             .arg(Stores.BookmarkFileName()));
        return;
    }
    // Asked on a turn of its own, not inside the timer's tick.
    QPointer<TformMain> Window(&Main);
    QTimer::singleShot(0, Watch, [Window, Watch] {
        if (!Window || Watch->Asking || !Window->Stores().BookmarkFileChangedOutside())
            return;
        if (LoopOfADialogOpen()) {
            Watch->Handled = TFileIdentity();
            return;
        }
        ResolveBookmarkFileConflict(*Window, false);
    });
}

namespace {

enum class TConflictAnswer { Later, Theirs, Mine, Elsewhere };

TConflictAnswer AskBookmarkFileConflict(TformMain& Main, const QString& File, bool Closing)
{
    QMessageBox Box(QMessageBox::Warning, QStringLiteral("ブックマーク"),
                    QStringLiteral("ブックマークファイル %1 は、このセッションが読み込んだ後に他のプログラムによって変更されました。"
                                   "このセッションのブックマークにも保存していない変更があります。\n\n"
                                   "どちらを残しますか？")
                        .arg(File),
                    QMessageBox::NoButton, &Main);
    Box.setTextFormat(Qt::PlainText);
    QPushButton* Theirs = Box.addButton(Closing ? QStringLiteral("他のプログラムの内容を残す(&R)")
                                                : QStringLiteral("ディスクのファイルを読み込む(&R)"),
                                        QMessageBox::DestructiveRole);
    QPushButton* Mine = Box.addButton(QStringLiteral("このセッションの内容で上書き(&O)"), QMessageBox::AcceptRole);
    QPushButton* Elsewhere = Box.addButton(QStringLiteral("別の名前で保存(&S)..."), QMessageBox::AcceptRole);
    QPushButton* Later = Box.addButton(Closing ? QStringLiteral("キャンセル") : QStringLiteral("後で(&L)"), QMessageBox::RejectRole);
    Box.setInformativeText(QStringLiteral("上書きすると、他のプログラムの内容は %1.theirs として残ります。"
                                          "ディスクのファイルを選ぶと、このセッションの変更は失われます。")
                               .arg(File));
    Box.setDefaultButton(Elsewhere);
    Box.setEscapeButton(Later);
    Box.exec();
    QAbstractButton* Chosen = Box.clickedButton();
    return Chosen == Theirs ? TConflictAnswer::Theirs
           : Chosen == Mine ? TConflictAnswer::Mine
           : Chosen == Elsewhere ? TConflictAnswer::Elsewhere
                                 : TConflictAnswer::Later;
}

void TellBookmarksNotSaved(TformMain& Main, const QString& Text)
{
    // On the heap, as the window's child: it goes with the window whatever happens meanwhile.
    auto* Failed = new QMessageBox(QMessageBox::Warning, QStringLiteral("ブックマーク"), Text, QMessageBox::Ok, &Main);
    Failed->setAttribute(Qt::WA_DeleteOnClose);
    Failed->setTextFormat(Qt::PlainText);
    Failed->exec();
}

}  // namespace

bool ResolveBookmarkFileConflict(TformMain& Main, bool Closing)
{
    TMainStores& Stores = Main.Stores();
    const QString File = Stores.BookmarkFileName();
    // One question at a time: the timer's look waits while this one is open.
    const QPointer<TBookmarkFileWatch> Watch(WatchOf(Main));
    Watch->Asking = true;
    const auto Asked = qScopeGuard([Watch] {
        if (Watch)
            Watch->Asking = false;
    });
    const QPointer<TformMain> Window(&Main);
    for (;;) {
        const TConflictAnswer Answer = AskBookmarkFileConflict(Main, File, Closing);
        if (!Window || Window->Terminating() || Answer == TConflictAnswer::Later)
            return false;
        if (Answer == TConflictAnswer::Theirs) {
            // The session's bookmarks go only for a file that can be read: a cut or damaged one
            // would leave nothing of them, nor of the file.
            QString Why;
            const bool Taken = Closing ? BookmarkFileOnDiskReadable(File, Why) : ReadBookmarkFileAgain(Main, Why);
            if (Taken) {
                if (Closing)
                    DropSessionChanges(Main);
                if (Watch)
                    Watch->KeptOverUnreadable = false;
                return true;
            }
            TellBookmarksNotSaved(Main, Why + QStringLiteral("\n\nこのセッションのブックマークは保存されていないまま残ります。"));
            if (!Window || Window->Terminating())
                return false;
            continue;
        }
        if (Answer == TConflictAnswer::Elsewhere) {
            if (TformBookmarkEdit* Editor = BookmarkEditorOf(Main); Editor && Editor->Tree())
                return Editor->SaveBookmarks(true);
            const QString Name = AskXBELSaveFileName(&Main, QFileInfo(File).absolutePath());
            QString Error;
            return !Name.isEmpty() && Stores.SaveBookmarkFileAs(Name, Error);
        }
        QString Error;
        if (!Stores.SaveBookmarkFileOverOutside(Error)) {
            TellBookmarksNotSaved(Main, QStringLiteral("ブックマークを保存できませんでした。\n%1").arg(Error));
            return false;
        }
        if (TformBookmarkEdit* Editor = BookmarkEditorOf(Main))
            Editor->MarkSaved(true);
        if (Watch)
            Watch->KeptOverUnreadable = false;
        ShowStatus(Main, QStringLiteral("ブックマークを保存しました（他のプログラムの内容は %1.theirs に残しました）").arg(File));
        return true;
    }
}
