#pragma once
// The window's bookmark editor: made with the window, docked into the side bar's bookmark page
// at the first activation and bound to the bookmark tree once the bookmark file is open, closed
// with the window. The editor reaches the window through the host made here.

class TformMain;
class TformBookmarkEdit;

// Makes the editor (hidden, not bound yet).
void InstallBookmarkEditor(TformMain& Main);
// Puts the editor into the side bar's bookmark page; it binds to the bookmark tree right after
// the first activation has opened the bookmark file.
void DockBookmarkEditorIn(TformMain& Main);
// Binds the editor to the window's bookmark tree and gives the window's periodic save to it.
void BindBookmarkEditor(TformMain& Main);
// The window leaves a bookmark file that could not be read at start (it closes, or switches to
// another file) with bookmarks of this session: they can go to another file (then the bookmark
// file), be left unsaved, or the window stays with them. True when it may go on.
bool OfferBookmarksElsewhere(TformMain& Main, bool Closing);
// Lets go of the tree and frees the editor.
void CloseBookmarkEditorOf(TformMain& Main);
// The window's editor; absent before InstallBookmarkEditor and after the close.
TformBookmarkEdit* BookmarkEditorOf(const TformMain& Main);
