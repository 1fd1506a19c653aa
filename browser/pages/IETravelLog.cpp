/*
 * Joins the engine's history with the lists kept beside it, so that listing, travelling and saving
 * work on one sequence. A step inside the engine's part is left to the engine; a step beyond it
 * loads the address anew and holds the recomputed lists back until that load finishes. Navigation
 * requests of the page decide meanwhile whether the forward list and a waiting travel stay valid.
 * Loading a stream only extends the lists; it moves the page nowhere.
 */
#include "browser/pages/IETravelLog.h"

#include "RUV/RuvClasses.h"
#include "browser/pages/EmbeddedWB.h"
#include "platform/AppException.h"

#include <QWebEngineHistory>
#include <QWebEngineNavigationRequest>

#include <algorithm>
#include <limits>

// ---------------------------------------------------------------- stream form

namespace {

void WriteBlock(TStream* Stream, const TTravelLogEntries& Entries)
{
    StreamWriteInteger(Stream, int32_t(Entries.size()));
    for (const TTravelLogEntry& E : Entries) {
        StreamWriteWideString(Stream, E.Title);
        StreamWriteWideString(Stream, E.Url);
    }
}

void ReadBlock(TStream* Stream, TTravelLogEntries& Entries)
{
    Entries.clear();
    // The size check below multiplies in 64 bits, so a huge count cannot wrap past it; a count of
    // 3 needs at least 24 bytes left. It stands before reserve, which would otherwise ask for
    // memory on the stream's word alone.
    const int32_t Count = StreamReadInteger(Stream);
    if (Count <= 0)
        return;
    // Every pair takes at least its two lengths.
    if (int64_t(Count) * 8 > Stream->Size() - Stream->Position())
        throw EReadError(QStringLiteral("TIETravelLog.LoadFromStream: count beyond the stream"));
    Entries.reserve(Count);
    for (int32_t I = 0; I < Count; ++I) {
        TTravelLogEntry E;
        E.Title = StreamReadWideString(Stream);
        E.Url = StreamReadWideString(Stream);
        Entries.append(std::move(E));
    }
}

}  // namespace

void WriteTravelLogStream(TStream* Stream, const TTravelLogEntries& Back, const TTravelLogEntries& Forward)
{
    if (Back.isEmpty() && Forward.isEmpty())
        return;
    // Both blocks are written even if one list is empty: its zero count keeps the forward block
    // where the reader looks for it.
    WriteBlock(Stream, Back);
    WriteBlock(Stream, Forward);
}

void ReadTravelLogStream(TStream* Stream, TTravelLogEntries& Back, TTravelLogEntries& Forward)
{
    Back.clear();
    Forward.clear();
    if (Stream->Position() >= Stream->Size())
        return;
    ReadBlock(Stream, Back);
    ReadBlock(Stream, Forward);
}

// ---------------------------------------------------------------- TPageTravelLog

TPageTravelLog::TPageTravelLog(TEmbeddedWB* Browser) : QObject(Browser), FBrowser(Browser)
{
    // Of() finds the log by this name, so the two texts must stay equal.
    setObjectName(QStringLiteral("PageTravelLog"));
    connect(Browser->page(), &QWebEnginePage::loadFinished, this, [this] { GuardedCall([&] { LoadFinished(); }); });
    // A new navigation of the page itself drops what lay ahead of it, as the engine does with its
    // own forward entries; a travel of this log does not.
    connect(Browser->page(), &QWebEnginePage::navigationRequested, this, [this](QWebEngineNavigationRequest& R) {
        if (!R.isMainFrame())
            return;
        // Reading the flag also clears it, so one main-frame request after Travel is exempt and
        // the next is judged by its type.
        if (std::exchange(FOwnNavigation, false))
            return;
        const auto Type = R.navigationType();
        if (Type == QWebEngineNavigationRequest::BackForwardNavigation ||
            Type == QWebEngineNavigationRequest::ReloadNavigation ||
            Type == QWebEngineNavigationRequest::RedirectNavigation)
            return;
        // The waiting travel is given up too; otherwise the end of this other load would install
        // lists computed for the abandoned target. Back stays, since those entries still lie
        // behind the page.
        FPending = false;
        Forward.clear();
    });
}

TPageTravelLog* TPageTravelLog::Of(TEmbeddedWB* Browser, bool Create)
{
    if (!Browser)
        return nullptr;
    auto* Log = Browser->findChild<TPageTravelLog*>(QStringLiteral("PageTravelLog"), Qt::FindDirectChildrenOnly);
    if (!Log && Create)
        Log = new TPageTravelLog(Browser);
    return Log;
}

void TPageTravelLog::Travel(const TTravelLogEntry& Target, TTravelLogEntries NewBack, TTravelLogEntries NewForward,
                            bool Prune)
{
    // Everything is set before load(), so the two signal handlers find it ready whenever they run.
    // With Prune false the engine keeps its history and the target is added to it.
    FPending = true;
    FPrune = Prune;
    FNewBack = std::move(NewBack);
    FNewForward = std::move(NewForward);
    FOwnNavigation = true;
    FBrowser->load(QUrl(Target.Url));
}

void TPageTravelLog::LoadFinished()
{
    // Loads that no Travel started end here and leave the lists alone.
    if (!std::exchange(FPending, false))
        return;
    // What the engine still holds before the target is already part of the new lists.
    if (FPrune)
        FBrowser->history()->clear();
    Back = std::move(FNewBack);
    Forward = std::move(FNewForward);
}

// ---------------------------------------------------------------- TIETravelLog

namespace {

TTravelLogEntry EntryOf(const QWebEngineHistoryItem& Item)
{
    return {Item.title(), Item.url().toString()};
}

}  // namespace

void TIETravelLog::SetBrowser(TEmbeddedWB* Browser)
{
    FBrowser = Browser;
    FConnected = false;
    if (Browser)
        Connect();
}

bool TIETravelLog::Connect()
{
    // FBrowser turns null when the page is destroyed, so this is asked afresh before each use of
    // the history.
    FConnected = FBrowser && !FBrowser->url().isEmpty();
    return FConnected;
}

TTravelLogEntries TIETravelLog::Entries(int32_t Flags)
{
    TTravelLogEntries R;
    if (!Connect())
        return R;
    QWebEngineHistory* History = FBrowser->history();
    const TPageTravelLog* Own = TPageTravelLog::Of(FBrowser, false);
    const int Max = std::numeric_limits<int>::max();
    if (Flags & TLEF_RELATIVE_BACK) {
        // The engine lists its back items oldest first, hence the reverse walk: A, B, C behind the
        // page come out as C, B, A. The page's own Back is already nearest first and follows as it
        // is.
        const QList<QWebEngineHistoryItem> Items = History->backItems(Max);
        for (auto It = Items.rbegin(); It != Items.rend(); ++It)
            R.append(EntryOf(*It));
        if (Own)
            R.append(Own->Back);
    } else if (Flags & TLEF_RELATIVE_FORE) {
        for (const QWebEngineHistoryItem& Item : History->forwardItems(Max))
            R.append(EntryOf(Item));
        if (Own)
            R.append(Own->Forward);
    }
    return R;
}

bool TIETravelLog::HasEntries(int32_t Flags)
{
    if (!Connect())
        return false;
    QWebEngineHistory* History = FBrowser->history();
    const TPageTravelLog* Own = TPageTravelLog::Of(FBrowser, false);
    if (Flags & TLEF_RELATIVE_BACK)
        return History->canGoBack() || (Own && !Own->Back.isEmpty());
    return History->canGoForward() || (Own && !Own->Forward.isEmpty());
}

void TIETravelLog::EnumerateEntries(int32_t Flags)
{
    if (!OnEntry || !FBrowser)
        return;
    // The loop runs over a list built beforehand, so a handler that changes the history does not
    // disturb it.
    for (const TTravelLogEntry& E : Entries(Flags)) {
        bool Cancel = false;
        OnEntry(this, E.Title, E.Url, Cancel);
        if (Cancel)
            break;
    }
}

bool TIETravelLog::TravelTo(int32_t Offset)
{
    if (Offset == 0 || !Connect())
        return false;
    QWebEngineHistory* History = FBrowser->history();
    const int Current = History->currentItemIndex();
    // Example: the engine holds C, D with D current (index 1), Back is B, A and Forward is E, F.
    // Offset -1 gives 0, which is C in the engine; -2 gives -1 and +1 gives 2, both outside it and
    // left to the page's own lists.
    const int Target = Current + Offset;
    if (Target >= 0 && Target < History->count()) {
        History->goToItem(History->itemAt(Target));
        return true;
    }
    TPageTravelLog* Own = TPageTravelLog::Of(FBrowser, false);
    if (!Own)
        return false;
    // The whole log from its oldest entry to its newest; the engine's part keeps its place.
    TTravelLogEntries All;
    for (auto It = Own->Back.rbegin(); It != Own->Back.rend(); ++It)
        All.append(*It);
    for (const QWebEngineHistoryItem& Item : History->items())
        All.append(EntryOf(Item));
    All.append(Own->Forward);
    // Back.size() shifts engine indexes into All. In the example above All is A to F, and offset
    // -2 gives 2 + 1 - 2 = 1, which is B.
    const qsizetype At = Own->Back.size() + Current + Offset;
    if (At < 0 || At >= All.size())
        return false;
    // One step past the engine's newest entry: the engine's own history grows by it.
    if (Offset > 0 && Current == History->count() - 1 && Target == History->count()) {
        // Only the first forward entry moves into the engine, so Back still joins its oldest entry
        // and nothing needs pruning.
        Own->Travel(All[At], Own->Back, Own->Forward.mid(1), false);
        return true;
    }
    TTravelLogEntries NewBack;
    for (qsizetype I = At - 1; I >= 0; --I)
        NewBack.append(All[I]);
    // Travelling to B leaves A behind and C, D, E, F ahead. The engine's C and D are now in the
    // new lists, so its history is pruned after the load, or they would show twice.
    Own->Travel(All[At], NewBack, All.mid(At + 1), true);
    return true;
}

void TIETravelLog::SaveToStream(TStream* Stream)
{
    WriteTravelLogStream(Stream, Entries(TLEF_RELATIVE_BACK), Entries(TLEF_RELATIVE_FORE));
}

void TIETravelLog::LoadFromStream(TStream* Stream)
{
    // Entries are placed around the current one: without a document there is none.
    if (!Connect())
        return;
    // Read into locals first, so a stream that raises an error leaves the page's lists as they
    // were.
    TTravelLogEntries Back, Forward;
    ReadTravelLogStream(Stream, Back, Forward);
    if (Back.isEmpty() && Forward.isEmpty())
        return;
    TPageTravelLog* Own = TPageTravelLog::Of(FBrowser, true);
    // Appended at the far end: entries already kept there stay nearer to the current page.
    Own->Back.append(Back);
    Own->Forward.append(Forward);
}
