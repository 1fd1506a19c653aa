// The main window's stores and their load and save steps in the data folder.
#include "browser/stores/MainStores.h"
#include "platform/DamagedFiles.h"
#include "platform/KeptUntilExit.h"
#include "platform/WholeFileWriter.h"

#include "browser/stores/StoreSteps.h"
#include "settings/DataModule.h"
#include "RUV/RuvFileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMain, "wendlarix.main")

namespace {

const QString SSearchEngine = QStringLiteral("SearchEngine.xml");
const QString SSearchText = QStringLiteral("SearchText.xml");
const QString SHistory = QStringLiteral("History.dat");
const QString SHistoryXML = QStringLiteral("History.xml");
const QString SRecentry = QStringLiteral("Recentry.xml");
const QString SGroups = QStringLiteral("Groups.xml");
const QString SLastWnd = QStringLiteral("LastWnd.xml");
const QString SDefaultBookmark = QStringLiteral("Bookmark.xml");
const QString SSearchEngineBmp = QStringLiteral("SearchEngine.bmp");
const QString SDefaultShortCut = QStringLiteral("DefaultShortCut.ini");

// Bookmark files with these extensions are XBEL, any other the binary tree stream.
bool IsXBELFileName(const QString& FileName)
{
    const QString Ext = QFileInfo(FileName).suffix().toLower();
    return Ext == QLatin1String("xml") || Ext == QLatin1String("htm") || Ext == QLatin1String("html");
}

// A shipped default copied into the data folder byte for byte, only when the data folder has
// no file of that name.
void CopyDefaultWhenMissing(const QString& Target, const QString& DefaultName)
{
    if (QFileInfo::exists(Target))
        return;
    const QString Source = DefaultFilesDir() + DefaultName;
    if (!QFileInfo(Source).isFile())
        return;
    try {
        CopyWholeFile(Source, Target);
    } catch (const Exception& E) {
        qCWarning(lcMain).noquote() << "cannot copy" << Source << "to" << Target << ":" << E.Message();
    }
}

bool HasSearchEngine(TSearchEngineTree& Tree)
{
    for (int I = 0; I < Tree.Count(); ++I)
        if (dynamic_cast<TSearchEngineNode*>(Tree.Nodes(I)))
            return true;
    return false;
}

// Loads FileName into Store when the file exists. What cannot be read is logged and the store
// keeps what it read; such a file is copied to "<name>.bak" before the store first writes it.
template <class S, class F>
void LoadStore(S& Store, const QString& FileName, F&& Load)
{
    if (!QFileInfo(FileName).isFile())
        return;
    RunStoreStep(QStringLiteral("not loaded: ") + FileName, [&] {
        if (!Load(Store, FileName))
            qCWarning(lcMain).noquote() << "not read completely:" << FileName << ":" << Store.StoreFile().LoadError();
    });
}

template <class S>
void LoadStore(S& Store, const QString& FileName)
{
    LoadStore(Store, FileName, [](S& St, const QString& Name) { return St.Load(Name); });
}

// Writes Store as FileName on its own: a failure is logged and does not keep the next file of
// the same step from being written.
template <class S>
void SaveStore(S* Store, const QString& FileName)
{
    if (Store)
        RunStoreStep(QStringLiteral("not saved: ") + FileName, [&] { Store->Save(FileName); });
}

}  // namespace

// The bookmark file read on a thread of its own: what it hands over, and the thread.
struct TMainStores::TBookmarkRead {
    std::unique_ptr<TTBBookmarkMenu::TFileRead> File;
    QString TextDamage;  // why the bytes of an XML file look damaged as text; empty when they do not
    std::thread Thread;
};

// History.dat read on a thread of its own into a list of its own.
struct TMainStores::THistoryRead {
    std::unique_ptr<TBrowserHistoryList> List = std::make_unique<TBrowserHistoryList>();
    std::thread Thread;
};

TMainStores::TMainStores(std::function<QString()> DataPath)
    : FDataPath(std::move(DataPath)), FHandover(std::make_unique<QObject>())
{
}

TMainStores::~TMainStores()
{
    // A read still running ends before the stores go; what it read goes unused.
    if (FBookmarkRead)
        FBookmarkRead->Thread.join();
    if (FHistoryRead)
        FHistoryRead->Thread.join();
    if (ProgramEnding()) {
        KeepUntilExit(std::move(FHistoryList));
        KeepUntilExit(std::move(FRetiredHistoryList));
    }
}

std::thread TMainStores::ReadOnThread(TFirstLoad Which, std::function<void()> Read, std::function<void()> Take)
{
    return std::thread([Which, Read = std::move(Read), Take = std::move(Take), Handover = FHandover.get(),
                        Hold = BeforeBackgroundRead] {
        if (Hold)
            Hold(Which);
        Read();
        QMetaObject::invokeMethod(Handover, Take, Qt::QueuedConnection);
    });
}

void TMainStores::ReplaceSearchTrees(std::unique_ptr<TSearchEngineTree> Engines, std::unique_ptr<TSearchTextTree> Texts)
{
    FSearchTextTree.reset();
    FSearchEngineTree = std::move(Engines);
    FSearchTextTree = std::move(Texts);
}

// --- creation

void TMainStores::CreateSearchEngines()
{
    FSearchEngineTree = TCustomTree::New<TSearchEngineTree>();
    FSearchTextTree = TCustomTree::New<TSearchTextTree>();
    FSearchTextTree->EngineTree = FSearchEngineTree.get();
    const QString Data = FDataPath();
    if (Data.isEmpty())
        return;
    QString FileName = Data + SSearchEngine;
    const QString Shipped = DefaultFilesDir() + SSearchEngine + u'$';
    if (!QFileInfo(FileName).isFile())
        FileName = Shipped;
    LoadStore(*FSearchEngineTree, FileName);
    // A damaged file keeps the engines it still holds; one that holds none gives way to the
    // shipped engines (its bytes are kept as ".bad" before the close writes the file).
    if (FileName != Shipped && FSearchEngineTree->StoreFile().Damaged() && !HasSearchEngine(*FSearchEngineTree))
        RunStoreStep(QStringLiteral("no shipped search engines: ") + Shipped,
                     [&] { FSearchEngineTree->LoadFromXMLFile(Shipped); });
}

void TMainStores::CreateHistoryLists()
{
    FHistoryList = std::make_unique<TBrowserHistoryList>();
    FRecentryList = std::make_unique<TBrowserRecentryList>();
}

// The options file keeps one name whatever the program file is called. A file that cannot be
// read is logged and the defaults stand; the options' own files keep a copy of what they could
// not read before they are written again.
void TMainStores::CreateOptions(const QString& OptionsFile, std::function<QAction*(const QString&)> FindAction)
{
    FOptions = std::make_unique<TWendlarixOptions>();
    FOptions->Browser->Mouse->FindAction = std::move(FindAction);
    if (!FDataPath().isEmpty())
        RunStoreStep(QStringLiteral("options not loaded"), [&] { FOptions->LoadFromFile(OptionsFile); });
    // The recently-closed menu is built from the list once the options stand.
    if (FRecentryList)
        FRecentryList->Changed = true;
}

void TMainStores::CopySearchEngineImages()
{
    if (!FDataPath().isEmpty())
        CopyDefaultWhenMissing(FDataPath() + SSearchEngineBmp, SSearchEngineBmp);
}

void TMainStores::CopyDefaultShortcuts()
{
    if (!FDataPath().isEmpty())
        CopyDefaultWhenMissing(FDataPath() + SDefaultShortCut, SDefaultShortCut + u'$');
}

void TMainStores::CreateGroupTrees()
{
    FOpenPagesTree = TCustomTree::New<TBrowserGroupTree>();
    FGroupsTree = TCustomTree::New<TBrowserGroupTree>();
    if (!FDataPath().isEmpty())
        LoadStore(*FGroupsTree, FDataPath() + SGroups);
}

// --- first activation

void TMainStores::FirstLoad(TFirstLoad Which)
{
    if (FDeferred && !(FWaiting & Which))
        return;
    FWaiting &= uint8_t(~Which);
    switch (Which) {
    case flBookmarks: OpenBookmarks(); break;
    case flHistory: LoadHistory(); break;
    case flRecentlyClosed: LoadRecentlyClosed(); break;
    case flSearchText: LoadSearchText(); break;
    }
}

void TMainStores::RunWaitingLoads()
{
    for (const TFirstLoad Which : {flBookmarks, flHistory, flRecentlyClosed, flSearchText})
        if (FWaiting & Which)
            FirstLoad(Which);
}

// A store that is asked for is loaded first; its load step later finds it loaded.
void TMainStores::LoadWhenWaiting(TFirstLoad Which) const
{
    if (Which == flBookmarks && FBookmarkRead)
        const_cast<TMainStores*>(this)->TakeBookmarkRead();
    if (Which == flHistory && FHistoryRead)
        const_cast<TMainStores*>(this)->TakeHistoryRead();
    if (FWaiting & Which)
        const_cast<TMainStores*>(this)->FirstLoad(Which);
}

bool TMainStores::PrepareBookmarkOpen()
{
    FWaiting &= uint8_t(~flBookmarks);
    // The menu keeps the tree; whoever shows the menu gives it its target.
    if (!FBookmarkMenu)
        FBookmarkMenu = std::make_unique<TTBBookmarkMenu>();
    FBookmarkLoadFailed = false;
    FBookmarkBackedUp = false;
    FBookmarksModified = false;
    const QString Data = FDataPath();
    if (Data.isEmpty() || !FOptions)
        return false;
    QString Name = FOptions->Bookmark->GetString(OptionIndex::Bookmark::FileName).trimmed();
    Name.replace(u'\\', u'/');
    if (Name.isEmpty())
        Name = SDefaultBookmark;
    FBookmarkFile = QFileInfo(Name).isRelative() ? Data + Name : Name;
    FBookmarkSeen = FileIdentityOf(FBookmarkFile);
    return QFileInfo(FBookmarkFile).isFile();
}

void TMainStores::OpenBookmarks()
{
    // A read still running was of the file before this one.
    TakeBookmarkRead(true);
    if (!PrepareBookmarkOpen())
        return;
    // The menu reads the file by the same extension rule and keeps its tree when reading fails.
    QByteArray Bytes;
    const bool Loaded = RunStoreStep(QStringLiteral("bookmarks not loaded: ") + FBookmarkFile,
                                     [&] { FBookmarkMenu->LoadFromFile(FBookmarkFile, Bytes); });
    BookmarkFileRead(Loaded, Loaded && IsXBELFileName(FBookmarkFile) ? TextFileDamage(Bytes) : QString());
}

void TMainStores::StartBookmarkRead()
{
    if (FBookmarkRead || !(FWaiting & flBookmarks))
        return;
    if (!PrepareBookmarkOpen())
        return;
    if (QFileInfo(FBookmarkFile).size() < BackgroundReadFrom) {
        // Small enough to read at its step.
        FWaiting |= flBookmarks;
        return;
    }
    FBookmarkRead = std::make_unique<TBookmarkRead>();
    FBookmarksReadApart = true;
    TBookmarkRead* Read = FBookmarkRead.get();
    Read->Thread = ReadOnThread(
        flBookmarks, [Read, File = FBookmarkFile] {
            Read->File = TTBBookmarkMenu::ReadFile(File);
            // The text check of an XML file reads all its bytes: done here too.
            if (Read->File->Tree && IsXBELFileName(File))
                Read->TextDamage = TextFileDamage(Read->File->Bytes);
            Read->File->Bytes = QByteArray();
        },
        [this] { TakeBookmarkRead(); });
}

void TMainStores::TakeBookmarkRead(bool Drop)
{
    if (!FBookmarkRead)
        return;
    const std::unique_ptr<TBookmarkRead> Read = std::move(FBookmarkRead);
    Read->Thread.join();
    if (Drop) {
        // What waited for that tree goes with it.
        FBookmarkWork.clear();
        return;
    }
    const bool Loaded = RunStoreStep(QStringLiteral("bookmarks not loaded: ") + FBookmarkFile,
                                     [&] { FBookmarkMenu->TakeFile(std::move(Read->File)); });
    BookmarkFileRead(Loaded, Read->TextDamage);
    // The work that waited for the tree, then whoever builds views of it, on a turn of its own.
    for (const auto& Work : std::exchange(FBookmarkWork, {}))
        RunStoreStep(QStringLiteral("bookmark work failed"), [&] { Work(BookmarkTree()); });
    QMetaObject::invokeMethod(FHandover.get(), [this] {
        if (OnBookmarksArrived)
            OnBookmarksArrived();
    }, Qt::QueuedConnection);
}

void TMainStores::StartHistoryRead()
{
    const QString Data = FDataPath();
    if (FHistoryRead || !(FWaiting & flHistory) || Data.isEmpty() || !FHistoryList)
        return;
    const QFileInfo File(Data + SHistory);
    if (!File.isFile() || File.size() < BackgroundReadFrom)
        return;
    FWaiting &= uint8_t(~flHistory);
    FHistoryRead = std::make_unique<THistoryRead>();
    FHistoryReadApart = true;
    THistoryRead* Read = FHistoryRead.get();
    Read->Thread = ReadOnThread(flHistory, [Read, Name = File.filePath()] { LoadStore(*Read->List, Name); },
                                [this] { TakeHistoryRead(); });
}

void TMainStores::TakeHistoryRead()
{
    if (!FHistoryRead)
        return;
    const std::unique_ptr<THistoryRead> Read = std::move(FHistoryRead);
    Read->Thread.join();
    // A view filled from the empty list lets go of it when it is filled again.
    FRetiredHistoryList = std::move(FHistoryList);
    FHistoryList = std::move(Read->List);
    QMetaObject::invokeMethod(FHandover.get(), [this] {
        if (OnHistoryArrived)
            OnHistoryArrived();
    }, Qt::QueuedConnection);
}

void TMainStores::WithBookmarkTree(std::function<void(TBookmarkMenuTree* Tree)> Fn)
{
    if (FBookmarkRead) {
        FBookmarkWork.push_back(std::move(Fn));
        return;
    }
    Fn(BookmarkTree());
}

void TMainStores::BookmarkFileRead(bool Loaded, const QString& TextDamage)
{
    // The file as its reader opened it.
    if (const TFileIdentity Read = NotedFileIdentity(FBookmarkFile); Read.Known)
        FBookmarkSeen = Read;
    if (Loaded) {
        // An XML file that the reader took in spite of bytes that are no text is kept aside
        // before the next save (the copy of the first save of a run goes with the run after);
        // the bytes are those the reader took, not read a second time.
        if (!TextDamage.isEmpty())
            NoteDamagedFile(FBookmarkFile, TextDamage);
        return;
    }
    FBookmarkLoadFailed = true;
    BookmarkTree()->Clear();
    // Never written over while it cannot be read; a copy waits beside it all the same.
    NoteDamagedFile(FBookmarkFile, QStringLiteral("the bookmarks cannot be read"));
    RunStoreStep(QStringLiteral("no copy kept of ") + FBookmarkFile, [&] { KeepDamagedFile(FBookmarkFile); });
}

// History.dat; a data folder without one takes in an XML history, which is then kept as
// History.dat from the next close on.
void TMainStores::LoadHistory()
{
    FWaiting &= uint8_t(~flHistory);
    const QString Data = FDataPath();
    if (Data.isEmpty() || !FHistoryList)
        return;
    if (QFileInfo(Data + SHistory).isFile())
        LoadStore(*FHistoryList, Data + SHistory);
    else
        LoadStore(*FHistoryList, Data + SHistoryXML,
                  [](TBrowserHistoryList& L, const QString& Name) { return L.Import(Name); });
}

void TMainStores::LoadRecentlyClosed()
{
    FWaiting &= uint8_t(~flRecentlyClosed);
    if (!FDataPath().isEmpty() && FRecentryList)
        LoadStore(*FRecentryList, FDataPath() + SRecentry);
}

void TMainStores::LoadSearchText()
{
    FWaiting &= uint8_t(~flSearchText);
    if (!FDataPath().isEmpty() && FSearchTextTree)
        LoadStore(*FSearchTextTree, FDataPath() + SSearchText);
}

// --- close

bool TMainStores::BookmarkFileChangedOutside() const
{
    // A file still being read is compared when it is handed over.
    if (FBookmarkRead)
        return false;
    if (!BookmarkTree() || FBookmarkFile.isEmpty() || !FBookmarkSeen.Known)
        return false;
    // A file that is gone holds nothing to lose: the next save writes it anew.
    const TFileIdentity Now = FileIdentityOf(FBookmarkFile);
    return Now.Exists && Now != FBookmarkSeen;
}

bool TMainStores::BookmarkFileUpToDate() const
{
    // A load that still waits has not read the file yet; one that runs on its thread has, and
    // nothing can have changed its tree before the handover.
    if ((FWaiting & flBookmarks) || !FBookmarkWork.empty() || FBookmarkLoadFailed || FBookmarkFile.isEmpty() || !FBookmarkSeen.Known ||
        !FBookmarkSeen.Exists)
        return false;
    return FileIdentityOf(FBookmarkFile) == FBookmarkSeen;
}

bool TMainStores::SaveBookmarkFile(QString& Error)
{
    return WriteBookmarkFile(Error, false);
}

bool TMainStores::SaveBookmarkFileOverOutside(QString& Error)
{
    return WriteBookmarkFile(Error, true);
}

bool TMainStores::WriteBookmarkFile(QString& Error, bool OverOutside)
{
    // A file whose load still waits is read before it is written.
    LoadWhenWaiting(flBookmarks);
    TBookmarkMenuTree* Tree = BookmarkTree();
    if (!Tree || FBookmarkFile.isEmpty())
        return true;
    if (FBookmarkLoadFailed) {
        // Not written over: what the file held is still there, this session's tree is not it.
        Error = QStringLiteral("このファイルは起動時に読み込めなかったため、上書きしません。");
        qCWarning(lcMain).noquote() << "bookmarks not saved: the file could not be read at start:" << FBookmarkFile;
        return false;
    }
    // What another program wrote is not written over unseen: the user decides.
    if (BookmarkFileChangedOutside() && !OverOutside) {
        Error = QStringLiteral("ブックマークファイル %1 は他のプログラムによって変更されているため、上書きしていません。").arg(FBookmarkFile);
        qCWarning(lcMain).noquote() << "bookmarks not saved: the file was changed by another program:" << FBookmarkFile;
        return false;
    }
    try {
        QDir().mkpath(QFileInfo(FBookmarkFile).absolutePath());
        if (OverOutside)
            KeepOutsideVersion(FBookmarkFile, QStringLiteral("the user keeps this session's bookmarks"));
        // The first save of a run over an existing file keeps its old bytes as "<name>.bak", as
        // the bookmark menu's save does: the user's file may be in another encoding or form.
        std::optional<TBackupAtNextSave> Backup;
        if (!FBookmarkBackedUp)
            Backup.emplace(FBookmarkFile);
        if (IsXBELFileName(FBookmarkFile))
            Tree->SaveToXMLFile(FBookmarkFile);
        else
            Tree->SaveToFile(FBookmarkFile);
        FBookmarkBackedUp = true;
        FBookmarkSeen = FileIdentityOf(FBookmarkFile);
        FBookmarksModified = false;
        return true;
    } catch (const std::exception& E) {
        const QFileInfo Info(FBookmarkFile);
        const auto* Failed = dynamic_cast<const EFileSaveError*>(&E);
        Error = WriteFailureText(FBookmarkFile, Info.exists() ? Info.size() : 0, StoreErrorMessage(E), Failed ? Failed->Errno() : 0);
        qCWarning(lcMain).noquote() << "bookmarks not saved:" << FBookmarkFile << ":" << StoreErrorMessage(E);
    }
    return false;
}

bool TMainStores::SaveBookmarkFileAs(const QString& FileName, QString& Error)
{
    LoadWhenWaiting(flBookmarks);
    const QString OldFile = FBookmarkFile;
    const bool OldFailed = FBookmarkLoadFailed;
    const bool OldBackedUp = FBookmarkBackedUp;
    const TFileIdentity OldSeen = FBookmarkSeen;
    FBookmarkFile = FileName;
    FBookmarkLoadFailed = false;
    FBookmarkBackedUp = false;
    // The user chose this file in the save dialog, which asked before replacing it.
    FBookmarkSeen = FileIdentityOf(FileName);
    if (!SaveBookmarkFile(Error)) {
        FBookmarkFile = OldFile;
        FBookmarkLoadFailed = OldFailed;
        FBookmarkBackedUp = OldBackedUp;
        FBookmarkSeen = OldSeen;
        return false;
    }
    if (FOptions)
        FOptions->Bookmark->SetString(OptionIndex::Bookmark::FileName, FileName);
    return true;
}

void TMainStores::SaveGroups()
{
    const QString Data = FDataPath();
    if (Data.isEmpty())
        return;
    SaveStore(FGroupsTree.get(), Data + SGroups);
    SaveStore(FOpenPagesTree.get(), Data + SLastWnd);
}

// The options file and the options' side files, each written on its own.
void TMainStores::SaveOptions(const QString& OptionsFile)
{
    if (FOptions && !FDataPath().isEmpty())
        FOptions->SaveToFile(OptionsFile);
}

void TMainStores::SaveHistoryLists()
{
    LoadWhenWaiting(flRecentlyClosed);
    LoadWhenWaiting(flHistory);
    const QString Data = FDataPath();
    if (Data.isEmpty())
        return;
    SaveStore(FRecentryList.get(), Data + SRecentry);
    SaveStore(FHistoryList.get(), Data + SHistory);
}

void TMainStores::SaveSearchEngines()
{
    LoadWhenWaiting(flSearchText);
    const QString Data = FDataPath();
    if (Data.isEmpty())
        return;
    SaveStore(FSearchEngineTree.get(), Data + SSearchEngine);
    SaveStore(FSearchTextTree.get(), Data + SSearchText);
}

// --- destruction

// The pages bound to the open-pages tree are closed by now.
void TMainStores::FreeGroupTrees()
{
    FOpenPagesTree.reset();
    FGroupsTree.reset();
}

QString WriteFailureReason(const QString& FileName, int64_t Size, int Errno)
{
    const QString Folder = QFileInfo(FileName).absolutePath();
    int Error = Errno;
    QByteArray Probe = QFile::encodeName(Folder + QStringLiteral("/.wlx-probe-XXXXXX"));
    // Without the writer's reason, the folder is tried.
    const int Fd = Error != 0 ? -1 : ::mkstemp(Probe.data());
    if (Error == 0 && Fd < 0) {
        Error = errno;
    } else if (Fd >= 0) {
        // A full disk still takes a new name: the room for the file is what fails.
        const int Taken = ::posix_fallocate(Fd, 0, std::max<int64_t>(Size, 4096));
        if (Taken != 0 && Taken != EOPNOTSUPP && Taken != EINVAL)
            Error = Taken;
        ::close(Fd);
        ::unlink(Probe.constData());
    }
    QString Why;
    switch (Error) {
    case 0: return QString();
    case EACCES:
    case EPERM: Why = QStringLiteral("フォルダ %1 に書き込む権限がありません").arg(Folder); break;
    case EROFS: Why = QStringLiteral("フォルダ %1 は読み取り専用のファイルシステムにあります").arg(Folder); break;
    case ENOENT:
    case ENOTDIR: Why = QStringLiteral("フォルダ %1 がありません").arg(Folder); break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO: return FileWriteReason(Error);
    default: Why = QStringLiteral("%1 に書き込めません").arg(Folder); break;
    }
    return QStringLiteral("%1（%2）").arg(Why, QString::fromLocal8Bit(std::strerror(Error)));
}

QString WriteFailureText(const QString& FileName, int64_t Size, const QString& Fallback, int Errno)
{
    const QString Why = WriteFailureReason(FileName, Size, Errno);
    if (Why.isEmpty())
        return QStringLiteral("%1 に書き込めませんでした（%2）").arg(FileName, Fallback);
    return QStringLiteral("%1 に書き込めませんでした: %2").arg(FileName, Why);
}
