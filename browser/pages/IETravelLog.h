#pragma once
// The back and forward history of one page. The engine keeps the history of what a page
// visited itself and cannot take entries from outside; a log restored into a page (a reopened
// tab, a page of the previous run) therefore lives beside the engine's history as two lists
// that extend it past its oldest and its newest entry. TIETravelLog shows both as one history:
// enumerating, telling whether Back and Forward can go, travelling, and saving and loading the
// log in its stream form.
//
// Stream form: the back block, then the forward block; each block is an Integer count followed
// by that many (Title, Url) wide-string pairs, nearest entry first. A log without entries is an
// empty stream.

#include "browser/pages/EmbeddedWB.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

class TStream;

struct TTravelLogEntry {
    QString Title;
    QString Url;
    bool operator==(const TTravelLogEntry&) const = default;
};
using TTravelLogEntries = QList<TTravelLogEntry>;

// The two blocks written at the stream's position; nothing at all when both lists are empty.
void WriteTravelLogStream(TStream* Stream, const TTravelLogEntries& Back, const TTravelLogEntries& Forward);
// Reads the two blocks from the stream's position. Counts are checked against the bytes left
// before anything is read; a short or damaged stream raises EReadError. An empty stream gives
// two empty lists.
void ReadTravelLogStream(TStream* Stream, TTravelLogEntries& Back, TTravelLogEntries& Forward);

// The entries a page keeps beyond the engine's own history, and a travel into them that waits
// for its page to load. Owned by the page (a child object), so it goes with it.
class TPageTravelLog : public QObject {
    Q_OBJECT
public:
    // The page's own lists; Create makes them when the page has none yet.
    static TPageTravelLog* Of(TEmbeddedWB* Browser, bool Create);

    // Beyond the engine's oldest entry, nearest first, and beyond its newest, nearest first.
    TTravelLogEntries Back;
    TTravelLogEntries Forward;

    // Loads Target into the page; once it has loaded, the engine's history is cut down to it and
    // the lists become NewBack and NewForward.
    void Travel(const TTravelLogEntry& Target, TTravelLogEntries NewBack, TTravelLogEntries NewForward, bool Prune);

private:
    explicit TPageTravelLog(TEmbeddedWB* Browser);
    void LoadFinished();

    TEmbeddedWB* FBrowser;
    bool FPending = false;
    bool FOwnNavigation = false;
    bool FPrune = false;
    TTravelLogEntries FNewBack;
    TTravelLogEntries FNewForward;
};

class TIETravelLog : public QObject {
    Q_OBJECT
public:
    static constexpr int32_t TLEF_RELATIVE_BACK = 0x10;
    static constexpr int32_t TLEF_RELATIVE_FORE = 0x20;

    explicit TIETravelLog(QObject* Owner = nullptr) : QObject(Owner) {}

    TEmbeddedWB* Browser() const { return FBrowser; }
    // Connects at once; a destroyed page clears the property.
    void SetBrowser(TEmbeddedWB* Browser);

    // One call per enumerated entry; setting Cancel stops the enumeration.
    std::function<void(TIETravelLog* Sender, const QString& Title, const QString& Url, bool& Cancel)> OnEntry;

    // True when the page holds a document (its history can be read and changed).
    bool Connect();
    bool HasBack() { return HasEntries(TLEF_RELATIVE_BACK); }
    bool HasForward() { return HasEntries(TLEF_RELATIVE_FORE); }
    void EnumerateEntries(int32_t Flags);
    void EnumerateBack() { EnumerateEntries(TLEF_RELATIVE_BACK); }
    void EnumerateForward() { EnumerateEntries(TLEF_RELATIVE_FORE); }
    // Goes Offset entries back (negative) or forward (positive). False, and nothing happens,
    // without a document or when the log holds no entry at that offset.
    bool TravelTo(int32_t Offset);

    // The entries of one direction, nearest first: the engine's, then the page's own beyond them.
    TTravelLogEntries Entries(int32_t Flags);

    virtual void LoadFromStream(TStream* Stream);
    virtual void SaveToStream(TStream* Stream);

private:
    bool HasEntries(int32_t Flags);

    QPointer<TEmbeddedWB> FBrowser;
    bool FConnected = false;
};
