/*
 * Turns page events into list records: a visit for the history, a snapshot for the recently closed
 * pages. Each record is filled first and then moved into its list.
 */
#include "browser/pages/PageRecords.h"

#include "bookmarks/HistoryLists.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/EmbeddedWB.h"


void RecordVisit(TBrowserHistoryList* List, const QString& Title, const QString& URL)
{
    if (!List || URL.isEmpty())
        return;
    auto Rec = std::make_unique<TBrowserHistoryRec>();
    Rec->Title = Title;
    Rec->URL = URL;
    List->AddVisit(std::move(Rec));
}

bool RecordClosedPage(TBrowserRecentryList* List, TEmbeddedWB* Page, const TBrowserStates* States)
{
    if (!List || !Page)
        return false;
    // Address, title and travel log are read from the live page, so this must run before the page
    // is destroyed.
    const QString Address = Page->LocationURL();
    // Only the bare address is left out: "ABOUT:BLANK" is skipped, "about:blank#a" is recorded.
    if (Address.isEmpty() || Address.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0)
        return false;
    auto Rec = std::make_unique<TBrowserRecentryRec>();
    Rec->Title = Page->DocumentTitle();
    Rec->URL = Address;
    Rec->LastVisit = States ? States->LastCompleteTime : 0;
    // Only a page with somewhere to go back or forward to has a travel log worth keeping.
    if (QByteArray Log = TBrowserStates::SaveTravelLog(Page); !Log.isEmpty())
        Rec->Data = std::make_unique<TMemoryStream>(Log);
    List->AddRecord(std::move(Rec));
    List->Changed = true;
    return true;
}
