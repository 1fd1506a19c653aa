#include "browser/window/MainBookmarkSave.h"

#include "bookmarks/editor/BookmarkEditor.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/window/Main.h"
#include "browser/window/MainBookmarkEditor.h"
#include "browser/window/MainMenus.h"
#include "browser/stores/StoreSteps.h"
#include "platform/DamagedFiles.h"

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

// The file as the other program left it becomes the window's tree; the editor is bound to it
// afresh, so its undo history ends.
void ReadBookmarkFileAgain(TformMain& Main)
{
    TMainMenus* Menus = Main.Menus();
    if (!Menus)
        return;
    const QString File = Main.Stores().BookmarkFileName();
    try {
        Menus->LoadBookmarkFile(File);
    } catch (const std::exception& E) {
        // Still being written, or not a bookmark file: the session keeps its tree.
        qCWarning(lcMain).noquote() << "the bookmark file changed by another program cannot be read:" << File << ":"
                                    << StoreErrorMessage(E);
        ShowStatus(Main, QStringLiteral("ブックマークファイル %1 が他のプログラムによって変更されましたが、読み込めませんでした").arg(File));
        return;
    }
    ShowStatus(Main, QStringLiteral("ブックマークファイルが他のプログラムによって変更されたため、読み込み直しました（元に戻す履歴は消去されました）"));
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
    if (!Main.BookmarksUnsaved()) {
        ReadBookmarkFileAgain(Main);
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
    const QPointer<TformMain> Window(&Main);
    Box.exec();
    QAbstractButton* Chosen = Box.clickedButton();
    if (!Window || !Chosen || Chosen == Later)
        return false;
    if (Chosen == Theirs) {
        DropSessionChanges(Main);
        if (!Closing)
            ReadBookmarkFileAgain(Main);
        return true;
    }
    if (Chosen == Elsewhere) {
        if (TformBookmarkEdit* Editor = BookmarkEditorOf(Main); Editor && Editor->Tree())
            return Editor->SaveBookmarks(true);
        const QString Name = AskXBELSaveFileName(&Main, QFileInfo(File).absolutePath());
        QString Error;
        return !Name.isEmpty() && Stores.SaveBookmarkFileAs(Name, Error);
    }
    if (Chosen != Mine)
        return false;
    QString Error;
    if (!Stores.SaveBookmarkFileOverOutside(Error)) {
        QMessageBox Failed(QMessageBox::Warning, QStringLiteral("ブックマーク"),
                           QStringLiteral("ブックマークを保存できませんでした。\n%1").arg(Error), QMessageBox::Ok, &Main);
        Failed.setTextFormat(Qt::PlainText);
        Failed.exec();
        return false;
    }
    if (TformBookmarkEdit* Editor = BookmarkEditorOf(Main))
        Editor->MarkSaved(true);
    ShowStatus(Main, QStringLiteral("ブックマークを保存しました（他のプログラムの内容は %1.theirs に残しました）").arg(File));
    return true;
}
