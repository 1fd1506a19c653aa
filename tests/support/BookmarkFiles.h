#pragma once
// Bookmark files as the window tests look at them: whether a file holds a bookmark, the
// window's editor once it is bound to the window's tree, and the link bar's captions.

#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/editor/BookmarkEditor.h"
#include "browser/address/LinkBar.h"
#include "browser/window/Main.h"
#include "browser/window/MainBookmarkEditor.h"
#include "support/WaitUntil.h"

#include <QString>
#include <QStringList>
#include <QToolButton>
#include <exception>

// Whether the XBEL file FileName, read whole, holds a node captioned Caption.
inline bool BookmarkFileHolds(const QString& FileName, const QString& Caption)
{
    try {
        auto Tree = TCustomTree::New<TBookmarkMenuTree>();
        Tree->LoadFromXMLFile(FileName);
        for (TBaseBookmarkNode* N = Tree->GetFirstNode(); N; N = Tree->GetNextNode(N))
            if (N->GetCaption() == Caption)
                return true;
    } catch (const std::exception&) {
    }
    return false;
}

// The window's editor, shown and up, once it is bound to the window's bookmark tree; null when
// that does not happen.
inline TformBookmarkEdit* BoundBookmarkEditor(TformMain& Main)
{
    Main.show();
    if (!Main.ActivateInitDone())
        return nullptr;
    TformBookmarkEdit* Editor = BookmarkEditorOf(Main);
    return Editor && WaitUntil([&] { return Editor->Tree() && Editor->Tree() == Main.BookmarkTree(); }) ? Editor : nullptr;
}

// The captions of the link bar's buttons, in their order.
inline QStringList LinkBarCaptions(TMainLinkBar* Bar)
{
    QStringList Texts;
    for (QToolButton* B : Bar->Buttons())
        Texts << B->text();
    return Texts;
}
