#pragma once
// The periodic bookmark save of the running window: the housekeeping timer asks whether the
// bookmark tree holds unsaved changes and saves the bookmark file while it does. The same timer
// watches the file for changes of other programs (the file is shared with other bookmark
// programs): a file changed while this session has nothing unsaved is read again; one changed
// while it has is not written over, and the user is asked once what becomes of both versions.
// A changed file that cannot be read leaves the session's tree in place, counted as unsaved,
// so the close asks about it.

class TformMain;

// A dialog or menu open over the program runs a loop of its own, and the code that opened it may
// hold nodes of the bookmark tree (the editor's delete question, a bookmark's properties): while
// one is open the tree is neither read again, nor replaced, nor asked about.
bool LoopOfADialogOpen();
// Gives the window's timer its modified test and save: the stores' modified flag and the
// bookmark file's save.
void InstallBookmarkSave(TformMain& Main);
// One look at the bookmark file on disk, from the housekeeping timer.
void CheckBookmarkFileOnDisk(TformMain& Main);
// Asks what becomes of this session's bookmarks and the other program's file: the file read
// again (this session's changes dropped), this session's written over it (the other version
// kept as "<name>.theirs") or saved under another name. True when that is settled; false when
// the user left it for later. Closing: the window closes after it, so the file is only checked.
// A file on disk that cannot be read is never taken: the user is told why, this session's
// bookmarks stay unsaved, and the question comes again.
bool ResolveBookmarkFileConflict(TformMain& Main, bool Closing);
