#include "browser/window/MainBookmarkSave.h"

#include "browser/window/Main.h"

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
}
