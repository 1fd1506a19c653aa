#pragma once
// The stores of the main window: the live options, the bookmark tree of the bookmark file, the
// search engines and search texts, the history and recently-closed lists, and the open-pages and
// saved-group trees, with the steps that load and save them in the data folder. Each loader
// stands on its own: a file that cannot be read is logged and the others still load; a
// bookmark file that could not be read is not written over at close.

#include "bookmarks/BookmarkMenus.h"
#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/BrowserGroups.h"
#include "bookmarks/HistoryLists.h"
#include "bookmarks/SearchTexts.h"
#include "platform/DamagedFiles.h"
#include "settings/WendlarixOptions.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QAction;

class TMainStores {
public:
    // DataPath answers the data folder with "/" (empty: none, so nothing is read or written).
    explicit TMainStores(std::function<QString()> DataPath);
    ~TMainStores();
    TMainStores(const TMainStores&) = delete;
    TMainStores& operator=(const TMainStores&) = delete;

    // The stores; each is absent until its creation step ran (the group trees again after
    // FreeGroupTrees, the bookmark tree until OpenBookmarks).
    // A store whose first load waits (DeferFirstLoads) is loaded by its accessor's first call.
    TWendlarixOptions* Options() const { return FOptions.get(); }
    TSearchEngineTree* SearchEngineTree() const { return FSearchEngineTree.get(); }
    TSearchTextTree* SearchTextTree() const { LoadWhenWaiting(flSearchText); return FSearchTextTree.get(); }
    TBrowserHistoryList* HistoryList() const { LoadWhenWaiting(flHistory); return FHistoryList.get(); }
    TBrowserRecentryList* RecentryList() const { LoadWhenWaiting(flRecentlyClosed); return FRecentryList.get(); }
    TBrowserGroupTree* OpenPagesTree() const { return FOpenPagesTree.get(); }
    TBrowserGroupTree* GroupsTree() const { return FGroupsTree.get(); }
    TBookmarkMenuTree* BookmarkTree() const
    {
        LoadWhenWaiting(flBookmarks);
        return FBookmarkMenu ? FBookmarkMenu->GetTree() : nullptr;
    }
    // The bookmark menu, which owns the bookmark tree; absent until OpenBookmarks.
    TTBBookmarkMenu* BookmarkMenu() const
    {
        LoadWhenWaiting(flBookmarks);
        return FBookmarkMenu.get();
    }
    // The bookmark file as the options name it, with its folder; empty before OpenBookmarks.
    QString BookmarkFileName() const { return FBookmarkFile; }

    // Puts Engines and Texts (which names engines of Engines) in place of the search trees, as a
    // test that builds its own engines does.
    void ReplaceSearchTrees(std::unique_ptr<TSearchEngineTree> Engines, std::unique_ptr<TSearchTextTree> Texts);

    // --- creation steps
    // SearchEngine.xml of the data folder, else the shipped default (read, not copied).
    void CreateSearchEngines();
    void CreateHistoryLists();
    // The options from OptionsFile (not read without a data folder); FindAction answers the
    // window's actions by name for the mouse options.
    void CreateOptions(const QString& OptionsFile, std::function<QAction*(const QString&)> FindAction);
    // The search engines' image strip (read by the search-engine menu) from the shipped
    // defaults when the data folder has none.
    void CopySearchEngineImages();
    // The default shortcut table (read by the shortcut manager): the data folder's, else the
    // shipped one, which is then copied into the data folder byte for byte.
    void CopyDefaultShortcuts();
    void CreateGroupTrees();

    // --- first-activation steps
    // The loads of the first activation: the bookmark file, the history, the recently-closed
    // list and the search texts.
    enum TFirstLoad : uint8_t { flBookmarks = 1, flHistory = 2, flRecentlyClosed = 4, flSearchText = 8 };
    // The first loads wait, so that the start can issue its page loads first: each runs on the
    // first use of its store (its accessor, a save) or when its step calls FirstLoad, whichever
    // comes first, so nothing reads or writes a store before its file is in it.
    void DeferFirstLoads()
    {
        FDeferred = true;
        FWaiting = flBookmarks | flHistory | flRecentlyClosed | flSearchText;
    }
    // Runs Which unless it waited and ran already (without DeferFirstLoads it always runs).
    void FirstLoad(TFirstLoad Which);
    // Runs every load that still waits.
    void RunWaitingLoads();
    // The bookmark file the options name (Bookmark.xml by default); one that cannot be read
    // leaves an empty tree, a ".bad" copy beside it and is not written at close.
    void OpenBookmarks();
    // The same load with the file read and parsed on a thread of its own, for a file of at
    // least BackgroundReadFrom bytes (a smaller one, or none, is loaded at its step as before).
    // Nothing touches the store until the thread hands the whole tree over: the handover is a
    // queued call on the main thread, and whoever asks for the store before it (an accessor, a
    // save) waits for the thread and takes the tree there and then. Once the tree is in place,
    // the work WithBookmarkTree kept runs, then OnBookmarksArrived (on a later turn of the event
    // loop, never inside the code that asked for the store).
    void StartBookmarkRead();
    bool BookmarksArriving() const { return FBookmarkRead != nullptr; }
    // The file was large enough to be read on a thread (still running or handed over).
    bool BookmarksReadApart() const { return FBookmarksReadApart; }
    static inline int64_t BackgroundReadFrom = 4 << 20;
    // Called on the reading thread of Which before it reads (a test holds the read there).
    static inline std::function<void(TFirstLoad Which)> BeforeBackgroundRead;
    // Runs Fn with the bookmark tree now when it is there (or nothing is read), else as soon as
    // the thread has handed it over, in the order the calls came.
    void WithBookmarkTree(std::function<void(TBookmarkMenuTree* Tree)> Fn);
    // The read of the thread is in place (see StartBookmarkRead).
    std::function<void()> OnBookmarksArrived;
    // History.dat the same way: a file of at least BackgroundReadFrom bytes is read into a list
    // of its own on a thread, which takes the place of the empty one at the handover (nothing
    // holds the empty one then but a view filled from it, which is filled again).
    void StartHistoryRead();
    bool HistoryArriving() const { return FHistoryRead != nullptr; }
    bool HistoryReadApart() const { return FHistoryReadApart; }
    std::function<void()> OnHistoryArrived;
    void LoadHistory();
    void LoadRecentlyClosed();
    // After the search engines, whose titles the texts name.
    void LoadSearchText();

    // The bookmark tree holds changes its file does not have yet (visits the window marked);
    // cleared by SaveBookmarkFile when it wrote the file or there was none to write, and by
    // OpenBookmarks.
    bool BookmarksModified() const { return FBookmarksModified; }
    void SetBookmarksModified() { FBookmarksModified = true; }
    // The user chose to drop this session's unsaved bookmark changes (a switch to another file).
    void ClearBookmarksModified() { FBookmarksModified = false; }
    // Another program changed, replaced or created the bookmark file since this session last
    // read or wrote it (one it removed is written anew). SaveBookmarkFile does not write over it
    // then.
    bool BookmarkFileChangedOutside() const;
    // The bookmark file is there as this session last read or wrote it (read whole): with no
    // change of the tree since, a save would write the same bookmarks again.
    bool BookmarkFileUpToDate() const;

    // --- close steps
    // Writes the bookmark file; false with Error (in Japanese, with the system's reason) when it
    // could not be written, when it could not be read at start (it is then never written over),
    // or when another program changed it since (see BookmarkFileChangedOutside). Nothing to
    // write (no tree, no file) answers true.
    bool SaveBookmarkFile(QString& Error);
    // The same over a file that another program changed: its version is kept beside it as
    // "<name>.theirs" first.
    bool SaveBookmarkFileOverOutside(QString& Error);
    // The bookmark file could not be read at start: the tree is this session's, not the file's.
    bool BookmarkFileUnreadable() const { return FBookmarkLoadFailed; }
    // Writes the tree to FileName, which becomes the bookmark file (and the option naming it);
    // false with Error, and the file left as it was, when it could not be written.
    bool SaveBookmarkFileAs(const QString& FileName, QString& Error);
    void SaveGroups();
    void SaveOptions(const QString& OptionsFile);
    void SaveHistoryLists();
    void SaveSearchEngines();

    // --- destruction step
    void FreeGroupTrees();

private:
    std::function<QString()> FDataPath;
    std::unique_ptr<TWendlarixOptions> FOptions;
    // Freed in the reverse order: the search texts name engines of the search-engine tree,
    // which outlives them.
    std::unique_ptr<TSearchEngineTree> FSearchEngineTree;
    std::unique_ptr<TSearchTextTree> FSearchTextTree;
    std::unique_ptr<TBrowserHistoryList> FHistoryList;
    std::unique_ptr<TBrowserRecentryList> FRecentryList;
    std::unique_ptr<TBrowserGroupTree> FOpenPagesTree;
    std::unique_ptr<TBrowserGroupTree> FGroupsTree;
    std::unique_ptr<TTBBookmarkMenu> FBookmarkMenu;
    QString FBookmarkFile;
    bool FBookmarkLoadFailed = false;
    bool FBookmarkBackedUp = false;
    bool FBookmarksModified = false;
    // The bookmark file as this session last read or wrote it.
    TFileIdentity FBookmarkSeen;

    bool WriteBookmarkFile(QString& Error, bool OverOutside);
    void LoadWhenWaiting(TFirstLoad Which) const;
    // The steps of OpenBookmarks before and after the file is read. Prepare answers false when
    // there is no file to read.
    bool PrepareBookmarkOpen();
    void BookmarkFileRead(bool Loaded, const QString& TextDamage);
    // Waits for the thread and puts its tree in place; Drop only waits (another file replaces it).
    void TakeBookmarkRead(bool Drop = false);

    void TakeHistoryRead();
    // Runs Read on a thread of its own (after BeforeBackgroundRead), then Take as a queued call on
    // the main thread.
    std::thread ReadOnThread(TFirstLoad Which, std::function<void()> Read, std::function<void()> Take);

    struct TBookmarkRead;
    std::unique_ptr<TBookmarkRead> FBookmarkRead;
    bool FBookmarksReadApart = false;
    struct THistoryRead;
    std::unique_ptr<THistoryRead> FHistoryRead;
    bool FHistoryReadApart = false;
    std::unique_ptr<TBrowserHistoryList> FRetiredHistoryList;
    std::vector<std::function<void(TBookmarkMenuTree*)>> FBookmarkWork;
    // The receiver of the thread's queued handover; goes first, with the stores.
    std::unique_ptr<QObject> FHandover;

    // The deferred first loads that have not run yet (TFirstLoad bits); set once by
    // DeferFirstLoads, each bit cleared as its load starts.
    uint8_t FWaiting = 0;
    bool FDeferred = false;
};

// Why FileName cannot be written, in Japanese, with the system's own words: Errno when the writer
// told it, else the folder is tried (a file created, room for Size bytes taken) to learn the
// reason. Empty when the folder takes a file all the same.
QString WriteFailureReason(const QString& FileName, int64_t Size, int Errno = 0);
// The same as a sentence naming FileName; Fallback is the reason when none is learnt.
QString WriteFailureText(const QString& FileName, int64_t Size, const QString& Fallback, int Errno = 0);
