#pragma once
// The periodic bookmark save of the running window: the housekeeping timer asks whether the
// bookmark tree holds unsaved changes and saves the bookmark file while it does.

class TformMain;

// Gives the window's timer its modified test and save: the stores' modified flag and the
// bookmark file's save.
void InstallBookmarkSave(TformMain& Main);
