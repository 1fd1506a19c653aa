// The 1-second housekeeping of the main window: the status message hold, the close queue,
// automatic refresh, the bookmark save every 10 seconds and the address-bar menu rebuild.
// (The class library's application hook that swallowed two internal key messages has no
// counterpart here: Qt never delivers them.)
#include "browser/window/Main.h"
#include "browser/window/MainBookmarkSave.h"

#include "browser/frame/MainStatusBar.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/frame/BrowsersView.h"
#include "controls/FlatTabs.h"

#include <QPointer>
#include <QTime>

void TformMain::HousekeepingTimer()
{
    FStatusBar->Tick();

    FPages->CloseQueuedPages();
    FPages->RefreshPages();
    FFrame->Browsers().RepaintRefreshingRows();

    // A save is due in every 10-second slot in which the bookmarks were modified; comparing
    // slots instead of looking for second 0, 10, ... keeps a late tick from skipping one.
    // A file another program changed is read again, or the user is asked, before any save;
    // the save does not write over it meanwhile.
    CheckBookmarkFileOnDisk(*this);
    const int Seconds = ClockSeconds ? ClockSeconds() : QTime::currentTime().second();
    const int Slot = Seconds / 10;
    if (Slot != FLastSaveSlot && (FLastSaveSlot >= 0 || Seconds % 10 == 0) && BookmarksUnsaved() && SaveBookmark &&
        !FStores->BookmarkFileChangedOutside())
        SaveBookmark();
    FLastSaveSlot = Slot;

    FAddressBarMenuRebuild = false;
}
