/*
 * Connects the bookmark editor to the main window. A host object answers the editor's requests
 * from the window's pages, stores, menus and options, and a second object publishes the editor for
 * the key hook and the theme. The editor is created hidden, moved into the side bar, and bound to
 * the bookmark menu's tree once the stores have it. Binding also gives the window the functions
 * with which its housekeeping timer checks for and saves changes. Closing detaches the editor from
 * the menus and its tree before deleting it.
 */
#include "browser/window/MainBookmarkEditor.h"

#include "bookmarks/BookmarkServices.h"
#include "bookmarks/editor/BookmarkEditor.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/frame/SideBar.h"
#include "browser/window/Main.h"
#include "browser/window/MainMenus.h"
#include "browser/window/MainServiceOps.h"
#include "browser/window/MainTexts.h"
#include "platform/ImageList.h"
#include "platform/WideStrings.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString SEditorHost = QStringLiteral("BookmarkEditorHost");

// What the editor asks of the window.
class TMainBookmarkEditorHost final : public QObject, public IBookmarkEditorHost {
public:
    // A child of the window, so it stays alive when the editor alone is deleted.
    explicit TMainBookmarkEditorHost(TformMain& Main) : QObject(&Main), FMain(Main) { setObjectName(SEditorHost); }

    void OpenBookmarks(const std::vector<TBookmarkItemData>& Items) override
    {
        TWendlarixOptions* O = FMain.MainOptions();
        const bool NewPage = O && O->Bookmark->GetBoolean(OptionIndex::Bookmark::NewTabOpen);
        // Only a single item follows the NewTabOpen option; several items go to OpenURLs as a
        // list, without that choice.
        if (Items.size() == 1) {
            FMain.Pages().OpenURL(Items.front().URL, &Items.front(), NewPage);
            return;
        }
        TWideStringList List;
        // Each address carries its own heap copy of the item, so the list does not point into the
        // caller's vector.
        for (const TBookmarkItemData& D : Items)
            List.AddObject(D.URL, new TBookmarkItemData(D));
        FMain.Pages().OpenURLs(List);
    }
    bool SaveBookmarkFile(QString& Error) override { return FMain.Stores().SaveBookmarkFile(Error); }
    bool SaveBookmarkFileAs(const QString& FileName, QString& Error) override
    {
        return FMain.Stores().SaveBookmarkFileAs(FileName, Error);
    }
    bool BookmarkFileUnreadable() const override { return FMain.Stores().BookmarkFileUnreadable(); }
    bool BookmarkFileChangedOutside() const override { return FMain.Stores().BookmarkFileChangedOutside(); }
    bool WindowBookmarksModified() const override { return FMain.Stores().BookmarksModified(); }
    void DropWindowBookmarkChanges() override { FMain.Stores().ClearBookmarksModified(); }
    void LoadBookmarkFile(const QString& FileName) override
    {
        if (TMainMenus* Menus = FMain.Menus())
            Menus->LoadBookmarkFile(FileName);
    }
    void ShowStatusMessage(const QString& Text, int Milliseconds) override
    {
        // The status bar takes whole seconds, rounded down but at least one: 2500 ms gives 2, 400
        // ms gives 1.
        if (TMainStatusBar* S = FMain.StatusBar())
            S->ShowMessage(Text, std::max(1, Milliseconds / 1000));
    }
    bool ConfirmDeleteBookmark(const QString& Text) override
    {
        TWendlarixOptions* O = FMain.MainOptions();
        if (!O || !O->Confirm->GetBoolean(OptionIndex::Confirm::DeleteBookmark))
            return true;
        // The box can switch the question off for good.
        bool AskAgain = true;
        const bool Yes = TMainServiceOps::Of(FMain).ConfirmWithCheck(Text, AskAgain);
        // Stored whatever the answer was, so switching the question off counts even when this
        // deletion is refused.
        O->Confirm->SetBoolean(OptionIndex::Confirm::DeleteBookmark, AskAgain);
        return Yes;
    }
    QString ExternalBrowser() const override
    {
        TWendlarixOptions* O = FMain.MainOptions();
        return O ? O->Browser->GetString(OptionIndex::Browser::ExternalBrowser) : QString();
    }
    TWendlarixOptions* Options() const override { return FMain.MainOptions(); }
    std::vector<QPixmap> BookmarkImages() const override
    {
        // The pictures keep the order of the image list, so an index means the same in both;
        // without a list the result is empty.
        std::vector<QPixmap> Pictures;
        if (TImageList* L = FMain.ImageList(ilBookmark))
            for (int I = 0; I < L->Count(); ++I)
                Pictures.push_back(QPixmap::fromImage(L->Image(I)));
        return Pictures;
    }

private:
    TformMain& FMain;
};

// The editor as the window's key hook and the theme reach it, for as long as it exists.
class TBookmarkEditForm final : public QObject, public IBookmarkEditForm {
public:
    explicit TBookmarkEditForm(TformBookmarkEdit* Editor) : QObject(Editor), FEditor(Editor) { SetFormBookmarkEdit(this); }
    // Runs while the editor's base class deletes its children, when the editor's own members are
    // already gone, so FEditor must not be used here. The registration is cleared only if it is
    // still this object's, which leaves a later editor's in place.
    ~TBookmarkEditForm() override
    {
        if (formBookmarkEdit() == this)
            SetFormBookmarkEdit(nullptr);
    }
    TVirtualStringTree* vtBookmark() const override { return FEditor->vtBookmark; }
    QWidget* formWidget() const override { return FEditor; }
    QList<QAction*> actionsBookmark() const override
    {
        return QList<QAction*>(FEditor->Actions().begin(), FEditor->Actions().end());
    }
    QMenu* pmenuBookmark() const override { return FEditor->pmenuBookmark; }
    bool TreeTakesKey(const QWidget* Focus, const QKeyEvent& Key) const override
    {
        // The tree itself must have the focus; a widget inside it does not count.
        return Focus == FEditor->vtBookmark && FEditor->vtBookmark->TakesKey(Key);
    }

private:
    TformBookmarkEdit* FEditor;
};

}  // namespace

TformBookmarkEdit* BookmarkEditorOf(const TformMain& Main)
{
    // The search covers all descendants, so the editor is still found after docking has moved it
    // to a side bar page. Null before installation and after closing.
    return Main.findChild<TformBookmarkEdit*>(QStringLiteral("formBookmarkEdit"));
}

void InstallBookmarkEditor(TformMain& Main)
{
    auto* Host = new TMainBookmarkEditorHost(Main);
    TformBookmarkEdit::ShowBookmarkItemDialog = &TformBookmarkEdit::RunBookmarkItemDialog;
    auto* Editor = new TformBookmarkEdit(Host, &Main);
    // Its shortcuts are the window's key hook's to run, while the focus is inside it.
    new TBookmarkEditForm(Editor);
    // An explicitly hidden child is not shown along with its parent, so the editor stays out of
    // sight until it is docked.
    Editor->hide();
}

void DockBookmarkEditorIn(TformMain& Main)
{
    TformBookmarkEdit* Editor = BookmarkEditorOf(Main);
    if (!Editor)
        return;
    QWidget* Page = Main.Frame().SideBar().Page(sbpBookmark);
    if (Page) {
        // A widget holds only one layout, so an existing one is reused.
        auto* Layout = Page->layout() ? Page->layout() : new QVBoxLayout(Page);
        Layout->setContentsMargins(0, 0, 0, 0);
        // Changing the parent hides a widget, hence the show() after it has been added to the
        // layout.
        Editor->setParent(Page);
        Layout->addWidget(Editor);
        Editor->show();
    }
    if (TMainMenus* Menus = Main.Menus())
        Menus->InstallBookmarkTreeFocusHandlers(Editor);
    // The bookmark file opens in a later step of the same activation.
    QTimer::singleShot(0, Editor, [&Main] { BindBookmarkEditor(Main); });
}

void BindBookmarkEditor(TformMain& Main)
{
    // A bookmark file still on its thread binds the editor when the window takes it.
    if (Main.Stores().BookmarksArriving())
        return;
    TformBookmarkEdit* Editor = BookmarkEditorOf(Main);
    TTBBookmarkMenu* Menu = Main.Stores().BookmarkMenu();
    // Makes repeated calls harmless: an editor that already shows this menu's tree is left alone,
    // and one without a menu waits for a later call.
    if (!Editor || !Menu || Editor->Tree() == Menu->GetTree())
        return;
    Editor->ShowEditor(Menu);
    Editor->SetFileName(Main.Stores().BookmarkFileName());
    if (TWendlarixOptions* O = Main.MainOptions(); O && O->Bookmark->GetBoolean(OptionIndex::Bookmark::SingleClickMode))
        Editor->UpdateOpenOnClick();
    // The editor's changes and the window's own (visits) are saved together.
    TMainStores& Stores = Main.Stores();
    // The window keeps both functions and may call them after the editor is deleted. The guard is
    // null by then, and the stores' own modified state and save are used instead.
    QPointer<TformBookmarkEdit> Guard(Editor);
    Main.SetBookmarkSave([&Stores, Guard] { return Stores.BookmarksModified() || (Guard && Guard->IsModified()); },
                         [&Stores, Guard] {
                             if (Guard) {
                                 Guard->SaveBookmarks(false);
                                 return;
                             }
                             QString Error;
                             Stores.SaveBookmarkFile(Error);
                         });
}

// True means the caller may go on: the user gave up the changes or they were saved to another
// file. False means cancelled or not saved. Closing only selects the wording of the button that
// discards.
bool OfferBookmarksElsewhere(TformMain& Main, bool Closing)
{
    TMainStores& Stores = Main.Stores();
    QMessageBox Box(QMessageBox::Warning, MainTexts::ConfirmCaption,
                    TformBookmarkEdit::UnreadableFileText(Stores.BookmarkFileName()), QMessageBox::NoButton, &Main);
    // Keeps a file name that contains markup characters from being read as rich text.
    Box.setTextFormat(Qt::PlainText);
    QPushButton* Elsewhere = Box.addButton(QStringLiteral("別のファイルに保存(&S)..."), QMessageBox::AcceptRole);
    QPushButton* Quit = Box.addButton(Closing ? QStringLiteral("保存せずに終了(&Q)") : QStringLiteral("保存せずに切り替え(&Q)"),
                                      QMessageBox::DestructiveRole);
    QPushButton* Stay = Box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    Box.setDefaultButton(Elsewhere);
    // Escape or closing the box counts as cancel, so changes are never dropped by dismissing the
    // question.
    Box.setEscapeButton(Stay);
    Box.exec();
    if (Box.clickedButton() == Quit)
        return true;
    if (Box.clickedButton() != Elsewhere)
        return false;
    if (TformBookmarkEdit* Editor = BookmarkEditorOf(Main); Editor && Editor->Tree())
        return Editor->SaveBookmarks(true);
    // Without an editor tree the stores save by themselves. A cancelled file dialog gives an empty
    // name, which ends in false before any save is tried.
    const QString Name = AskXBELSaveFileName(&Main, QFileInfo(Stores.BookmarkFileName()).absolutePath());
    QString Error;
    return !Name.isEmpty() && Stores.SaveBookmarkFileAs(Name, Error);
}

void CloseBookmarkEditorOf(TformMain& Main)
{
    if (TformBookmarkEdit* Editor = BookmarkEditorOf(Main)) {
        if (TMainMenus* Menus = Main.Menus())
            Menus->DetachBookmarkTreeFocusHandlers();
        Editor->Unbind();
        // Also deletes the published form object, which clears its registration, nulls the guard
        // in the save functions and drops a binding still queued by docking.
        delete Editor;
    }
}
