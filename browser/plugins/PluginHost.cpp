// The plug-in host: loading the enabled plug-ins and the C functions they call.
#include "browser/plugins/PluginHost.h"

#include "Common/IniTrees.h"
#include "platform/WholeFileWriter.h"
#include "browser/dialogs/SmallDialogs.h"
#include "browser/pages/BrowserStates.h"
#include "browser/pages/MainPages.h"
#include "browser/stores/MainStores.h"
#include "browser/window/Main.h"
#include "platform/SysUtils.h"
#include "settings/WendlarixOptions.h"

#include <QDir>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSystemTrayIcon>

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcPlugins, "wendlarix.plugins")

// The plain exception of a host function that is not implemented; it never leaves the host.
WLX_EXCEPTION(ENotImplemented, Exception);

const QString SPluginFolder = QStringLiteral("plugin");
const QString SPluginsSection = QStringLiteral("General.Plugins");
const QString SLoadingMark = QStringLiteral("PluginLoading.txt");

// What the user is told of a plug-in that did not load.
const QString SPluginRefused = QStringLiteral("読み込みを拒否しました (%1)");
const QString SPluginNotLoaded = QStringLiteral("読み込めませんでした (%1)");
const QString SPluginNoEntry = QStringLiteral("プラグインではありません (" WENDLARIX_EXPORT_SET_HOST " がありません)");
const QString SPluginRaised = QStringLiteral("初期化中にエラーが発生したため読み込みを中止しました (%1)");
const QString SPluginCrashed =
    QStringLiteral("前回の起動時に読み込み中に異常終了したため無効にしました。"
                   "オプション設定の [全般] で再び有効にできます");
const QString SPluginsCaption = QStringLiteral("プラグイン");
const QString SPluginsMessage = QStringLiteral("次のプラグインは読み込まれませんでした。");

QString FromAbi(const char16_t* Text)
{
    return Text ? QString::fromUtf16(Text) : QString();
}

TPluginInterfaceModuleList& ListOf(void* Context)
{
    return *static_cast<TPluginInterfaceModuleList*>(Context);
}

// Runs one host function: whatever it raises stays on this side and becomes the answer code
// with its text kept in Error.
template <class F>
int RunGuarded(TPluginInterfaceModuleList& List, F& Function, std::u16string& Error)
{
    try {
        Function(List);
        Error.clear();
        return WLX_PLUGIN_OK;
    } catch (const ENotImplemented& E) {
        Error = E.Message().toStdU16String();
        return WLX_PLUGIN_E_NOTIMPL;
    } catch (const std::exception& E) {
        Error = QString::fromUtf8(E.what()).toStdU16String();
    } catch (...) {
        Error = u"unknown error";
    }
    return WLX_PLUGIN_E_FAILED;
}

// Every host function that touches the program goes through here: on another thread than the
// host's it is carried there (PluginHostAbi.h), and the text of a failure is the calling
// thread's LastError.
template <class F>
int Guarded(void* Context, F&& Function)
{
    TPluginInterfaceModuleList& List = ListOf(Context);
    std::u16string& Error = List.LastError();
    if (List.OnHostThread())
        return RunGuarded(List, Function, Error);
    return List.Carry([&] { return RunGuarded(List, Function, Error); });
}

// A call refused for a missing argument is a failed call like any other: LastError names it.
int RefuseArgument(void* Context, const char16_t* Text)
{
    ListOf(Context).LastError() = Text;
    return WLX_PLUGIN_E_ARGUMENT;
}

}  // namespace

QString PluginFileRefusal(const QString& Path)
{
    const QByteArray File = QFile::encodeName(Path);
    const QByteArray Folder = QFile::encodeName(QFileInfo(Path).absolutePath());
    struct stat S {};
    // The folder is taken as the system resolves it: a link to a folder of the user's own is
    // that folder, checked as the folder itself is.
    if (::stat(Folder.constData(), &S) != 0)
        return QStringLiteral("its folder cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(S.st_mode))
        return QStringLiteral("its folder is no folder");
    if (S.st_uid != ::geteuid())
        return QStringLiteral("its folder belongs to another user");
    if (S.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("its folder may be written by others");
    if (::lstat(File.constData(), &S) != 0)
        return QStringLiteral("it cannot be read");
    if (!S_ISREG(S.st_mode))
        return QStringLiteral("it is no plain file");
    if (S.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user");
    if (S.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("it may be written by others");
    return QString();
}

// The calls of other threads waiting for the host's thread. Shared with the queued calls, so
// that one that comes after the host has gone finds it closed.
struct TPluginInterfaceModuleList::TCarried {
    std::mutex Lock;
    std::condition_variable Wake;
    bool Closing = false;
};

namespace {

struct TCarriedCall {
    bool Started = false;
    bool Finished = false;
    bool Abandoned = false;
    int Answer = WLX_PLUGIN_E_FAILED;
};

const std::u16string SHostClosing = u"the host is unloading its plug-ins";

}  // namespace

bool TPluginInterfaceModuleList::OnHostThread() const
{
    return QThread::currentThread() == FCarrier->thread();
}

std::u16string& TPluginInterfaceModuleList::LastError()
{
    if (OnHostThread())
        return FLastError;
    // One thread waits for one call at a time: its text is its own.
    thread_local std::u16string ThreadError;
    return ThreadError;
}

int TPluginInterfaceModuleList::Carry(const std::function<int()>& Call)
{
    const std::shared_ptr<TCarried> Carried = FCarried;
    const auto State = std::make_shared<TCarriedCall>();
    std::unique_lock<std::mutex> Lock(Carried->Lock);
    if (Carried->Closing) {
        LastError() = SHostClosing;
        return WLX_PLUGIN_E_FAILED;
    }
    // Call lives on this thread's stack: it runs only while this thread still waits for it.
    QMetaObject::invokeMethod(
        FCarrier.get(),
        [Carried, State, &Call] {
            {
                std::lock_guard<std::mutex> Guard(Carried->Lock);
                if (State->Abandoned)
                    return;
                State->Started = true;
            }
            const int Answer = Call();
            {
                std::lock_guard<std::mutex> Guard(Carried->Lock);
                State->Answer = Answer;
                State->Finished = true;
            }
            Carried->Wake.notify_all();
        },
        Qt::QueuedConnection);
    Carried->Wake.wait(Lock, [&] { return State->Finished || (Carried->Closing && !State->Started); });
    if (State->Finished)
        return State->Answer;
    State->Abandoned = true;
    LastError() = SHostClosing;
    return WLX_PLUGIN_E_FAILED;
}

TPluginInterfaceModuleList::TPluginInterfaceModuleList(TPluginHostServices& Services)
    : FServices(Services), FCarrier(std::make_unique<QObject>()), FCarried(std::make_shared<TCarried>())
{
    FHost.Size = sizeof(TWendlarixPluginHost);
    FHost.Context = this;
    FHost.AddLogPage = [](void* C, const char16_t* Text) {
        return Guarded(C, [&](TPluginInterfaceModuleList& L) { L.AddLogPage(FromAbi(Text)); });
    };
    FHost.OpenURLs = [](void* C, const char16_t* List) {
        if (!List)
            return RefuseArgument(C, u"OpenURLs: no list");
        return Guarded(C, [&](TPluginInterfaceModuleList& L) { L.OpenURLs(FromAbi(List)); });
    };
    FHost.NewBrowser = [](void* C, const char16_t* URL, int32_t* PageID) {
        if (!URL)
            return RefuseArgument(C, u"NewBrowser: no address");
        return Guarded(C, [&](TPluginInterfaceModuleList& L) {
            const int32_t ID = L.NewBrowser(FromAbi(URL));
            if (PageID)
                *PageID = ID;
        });
    };
    FHost.RequestDock = [](void* C, void*, int32_t) {
        return Guarded(C, [](TPluginInterfaceModuleList& L) { L.RequestDock(); });
    };
    FHost.HostGetForm = [](void* C, void*) -> void* {
        void* Form = nullptr;
        Guarded(C, [&](TPluginInterfaceModuleList& L) { Form = L.HostGetForm(); });
        return Form;
    };
    FHost.HostIgnoreText = [](void* C, const char16_t*) { return Guarded(C, [](TPluginInterfaceModuleList&) {}); };
    FHost.GetDataFolder = [](void* C, char16_t* Buffer, size_t Capacity) -> size_t {
        std::u16string Folder;
        Guarded(C, [&](TPluginInterfaceModuleList& L) { Folder = L.GetDataFolder().toStdU16String(); });
        const size_t Needed = Folder.size() + 1;
        if (Buffer && Capacity >= Needed)
            std::copy(Folder.c_str(), Folder.c_str() + Needed, Buffer);
        return Needed;
    };
    FHost.HostReservedZero = [](void*) -> int32_t { return 0; };
    FHost.HostGetFormEx = [](void* C, void*, void*) -> void* {
        void* Form = nullptr;
        Guarded(C, [&](TPluginInterfaceModuleList& L) { Form = L.HostGetForm(); });
        return Form;
    };
    FHost.HostForm = [](void* C) -> void* {
        void* Form = nullptr;
        Guarded(C, [&](TPluginInterfaceModuleList& L) { Form = L.HostGetForm(); });
        return Form;
    };
    FHost.RegisterActionUnion = [](void* C, void*) {
        return Guarded(C, [](TPluginInterfaceModuleList& L) { L.RegisterActionUnion(); });
    };
    FHost.HostReservedPair = [](void* C, void*, void*) { return Guarded(C, [](TPluginInterfaceModuleList&) {}); };
    FHost.UnregisterActionUnion = [](void* C, void*) {
        return Guarded(C, [](TPluginInterfaceModuleList& L) { L.UnregisterActionUnion(); });
    };
    FHost.ShowBalloonHint = [](void* C, const char16_t* Title, const char16_t* Text, int32_t IconKind, int32_t Timeout) {
        return Guarded(C, [&](TPluginInterfaceModuleList& L) {
            L.ShowBalloonHint(FromAbi(Title), FromAbi(Text), IconKind, Timeout);
        });
    };
    FHost.LastError = [](void* C) -> const char16_t* { return ListOf(C).LastError().c_str(); };
}

// Unloaded in load order, as the list frees its records.
TPluginInterfaceModuleList::~TPluginInterfaceModuleList()
{
    // Threads of the plug-ins that wait for a call to start are let go first: a plug-in may
    // join them while it is unloaded.
    {
        std::lock_guard<std::mutex> Lock(FCarried->Lock);
        FCarried->Closing = true;
    }
    FCarried->Wake.notify_all();
    for (TModule& M : FModules)
        if (M.Handle && ::dlclose(M.Handle) != 0)
            qCWarning(lcPlugins).noquote() << "cannot unload" << M.Name << QString::fromLocal8Bit(::dlerror());
}

void TPluginInterfaceModuleList::Problem(const QString& FileName, const QString& Text)
{
    FProblems.append(QStringLiteral("%1: %2").arg(QFileInfo(FileName).fileName(), Text));
}

QString TPluginInterfaceModuleList::LoadingMark(const QString& File)
{
    QFile F(File);
    if (!F.open(QIODevice::ReadOnly))
        return QString();
    // A file name, nothing more: a longer file is no mark of ours.
    return QString::fromUtf8(F.read(4096)).section(u'\n', 0, 0).trimmed();
}

namespace {

// The signals that end the session. While a plug-in loads, the program's own handling of them
// may not be there yet (the plug-ins load while the window is made): one that ends the process
// then takes the loading mark with it, for an end of the program is no crash of the plug-in.
const int SEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction SEndActionsBefore[std::size(SEndSignals)];
// The mark's path for the handler, which may not allocate.
char SMarkPath[4096];

void EndedWhileLoading(int Signal, siginfo_t* Info, void* Context)
{
    size_t I = 0;
    while (I + 1 < std::size(SEndSignals) && SEndSignals[I] != Signal)
        ++I;
    const struct sigaction& Before = SEndActionsBefore[I];
    if (Before.sa_flags & SA_SIGINFO) {
        if (Before.sa_sigaction)
            Before.sa_sigaction(Signal, Info, Context);
        return;
    }
    if (Before.sa_handler == SIG_IGN)
        return;
    if (Before.sa_handler != SIG_DFL) {
        Before.sa_handler(Signal);
        return;
    }
    // The process ends by the signal as it would have: once this handler returns.
    if (SMarkPath[0])
        ::unlink(SMarkPath);
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    ::sigaction(Signal, &Default, nullptr);
    ::raise(Signal);
}

// Holds the handler above for the time of one load.
class TEndSignalsWhileLoading {
public:
    explicit TEndSignalsWhileLoading(const QString& Mark)
    {
        const QByteArray Path = QFile::encodeName(Mark);
        if (Mark.isEmpty() || size_t(Path.size()) >= sizeof SMarkPath)
            return;
        std::memcpy(SMarkPath, Path.constData(), size_t(Path.size()) + 1);
        struct sigaction While {};
        While.sa_sigaction = EndedWhileLoading;
        While.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&While.sa_mask);
        for (const int Signal : SEndSignals)
            sigaddset(&While.sa_mask, Signal);
        for (size_t I = 0; I < std::size(SEndSignals); ++I)
            ::sigaction(SEndSignals[I], &While, &SEndActionsBefore[I]);
        FInstalled = true;
    }
    ~TEndSignalsWhileLoading()
    {
        if (!FInstalled)
            return;
        for (size_t I = 0; I < std::size(SEndSignals); ++I)
            ::sigaction(SEndSignals[I], &SEndActionsBefore[I], nullptr);
        SMarkPath[0] = 0;
    }
    TEndSignalsWhileLoading(const TEndSignalsWhileLoading&) = delete;
    TEndSignalsWhileLoading& operator=(const TEndSignalsWhileLoading&) = delete;

private:
    bool FInstalled = false;
};

}  // namespace

bool TPluginInterfaceModuleList::LoadPlugin(const QString& FileName)
{
    if (const QString Why = PluginFileRefusal(FileName); !Why.isEmpty()) {
        qCWarning(lcPlugins).noquote() << "refused" << FileName << "-" << Why;
        Problem(FileName, SPluginRefused.arg(Why));
        return false;
    }
    // The mark stays behind when the plug-in takes the process down with it, but not when the
    // session is ended meanwhile; it goes before the handler does.
    const TEndSignalsWhileLoading EndSignals(FLoadingMark);
    if (!FLoadingMark.isEmpty()) {
        TWholeFileWriter Mark(FLoadingMark);
        if (!Mark.Open() || !Mark.WriteAll(QByteArray(QFileInfo(FileName).fileName().toUtf8() + '\n')) || !Mark.Commit())
            qCWarning(lcPlugins).noquote() << "cannot write" << FLoadingMark << "-" << Mark.ErrorString();
    }
    const auto ClearMark = qScopeGuard([&] {
        if (!FLoadingMark.isEmpty())
            QFile::remove(FLoadingMark);
    });
    void* Handle = ::dlopen(QFile::encodeName(FileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
        const QString Why = QString::fromLocal8Bit(::dlerror());
        qCWarning(lcPlugins).noquote() << "cannot load" << FileName << "-" << Why;
        Problem(FileName, SPluginNotLoaded.arg(Why));
        return false;
    }
    const auto SetHost = reinterpret_cast<TWendlarixPluginSetHostFunc>(::dlsym(Handle, WENDLARIX_EXPORT_SET_HOST));
    if (!SetHost) {
        qCWarning(lcPlugins).noquote() << FileName << "is no plug-in (no " WENDLARIX_EXPORT_SET_HOST ")";
        Problem(FileName, SPluginNoEntry);
        ::dlclose(Handle);
        return false;
    }
    // Nothing may cross the boundary, but a plug-in written in C++ may let an exception out
    // anyway: it is caught here, the plug-in is let go and the others still load.
    QString Raised;
    int Answer = 0;
    try {
        Answer = SetHost(&FHost);
    } catch (const std::exception& E) {
        Raised = QString::fromUtf8(E.what());
    } catch (...) {
        Raised = QStringLiteral("unknown exception");
    }
    if (!Raised.isEmpty()) {
        qCWarning(lcPlugins).noquote() << FileName << "raised in" << WENDLARIX_EXPORT_SET_HOST << "-" << Raised;
        Problem(FileName, SPluginRaised.arg(Raised));
        ::dlclose(Handle);
        return false;
    }
    FModules.push_back(TModule{FileName, Handle});
    if (Answer != 0)
        qCWarning(lcPlugins).noquote() << FileName << "answered" << Answer << "to" << WENDLARIX_EXPORT_SET_HOST;
    return true;
}

void TPluginInterfaceModuleList::LoadPluginPackages(const QString& Folder, const QStringList& Enabled)
{
    if (Enabled.isEmpty())
        return;
    for (const QString& Name : FoundPluginNames(Folder))
        if (Enabled.contains(Name))
            LoadPlugin(QDir(Folder).filePath(Name));
}

void TPluginInterfaceModuleList::AddLogPage(const QString&)
{
    throw ENotImplemented(QStringLiteral("AddLogPage: no implement yet"));
}

void TPluginInterfaceModuleList::OpenURLs(const QString& List)
{
    QStringList URLs = List.split(u'\n');
    for (QString& U : URLs)
        if (U.endsWith(u'\r'))
            U.chop(1);
    while (!URLs.isEmpty() && URLs.last().isEmpty())
        URLs.removeLast();
    FServices.OpenURLs(URLs);
}

int32_t TPluginInterfaceModuleList::NewBrowser(const QString& URL) { return FServices.NewBrowser(URL); }

void TPluginInterfaceModuleList::RequestDock()
{
    throw ENotImplemented(QStringLiteral("RequestDock: no implement yet"));
}

void TPluginInterfaceModuleList::RegisterActionUnion()
{
    throw ENotImplemented(QStringLiteral("RegisterActionUnion: 未実装"));
}

void TPluginInterfaceModuleList::UnregisterActionUnion()
{
    throw ENotImplemented(QStringLiteral("UnregisterActionUnion: 未実装"));
}

void TPluginInterfaceModuleList::ShowBalloonHint(const QString& Title, const QString& Text, int32_t IconKind, int32_t Timeout)
{
    FServices.ShowBalloonHint(Title, Text, IconKind, Timeout & 0xFF);
}

// --- the window's plug-ins

namespace {

const char* const SModulesName = "PluginModules";

class TWindowPluginServices : public TPluginHostServices {
public:
    explicit TWindowPluginServices(TformMain& Main) : FMain(Main) {}
    void OpenURLs(const QStringList& URLs) override { FMain.Pages().OpenURLs(URLs); }
    int32_t NewBrowser(const QString& URL) override
    {
        TMainPages& Pages = FMain.Pages();
        TEmbeddedWB* B = Pages.NewBrowser(URL);
        // A page that no navigation event has given a tab yet (about:blank) gets one here, so
        // that it can be reached by its ID at once.
        if (B && Pages.BrowserTabIndex(B) < 0)
            Pages.AddBrowserTab(B, URL);
        const TBrowserStates* S = Pages.BrowserStatesOf(B);
        return S ? S->ID() : 0;
    }
    QString DataFolder() const override { return FMain.DataPath(); }
    void* Form() override { return &FMain; }
    void ShowBalloonHint(const QString& Title, const QString& Text, int IconKind, int Seconds) override
    {
        auto* Tray = FMain.findChild<QSystemTrayIcon*>();
        if (!Tray || !Tray->isVisible()) {
            qCInfo(lcPlugins).noquote() << Title << "-" << Text;
            return;
        }
        static const QSystemTrayIcon::MessageIcon Icons[] = {QSystemTrayIcon::NoIcon, QSystemTrayIcon::Information,
                                                             QSystemTrayIcon::Warning, QSystemTrayIcon::Critical};
        Tray->showMessage(Title, Text, IconKind >= 0 && IconKind < 4 ? Icons[IconKind] : QSystemTrayIcon::NoIcon,
                          Seconds * 1000);
    }

private:
    TformMain& FMain;
};

// Holds the list and its services as a child of the window.
class TPluginModules : public QObject {
public:
    explicit TPluginModules(TformMain& Main) : QObject(&Main), FServices(Main), FList(FServices)
    {
        setObjectName(QLatin1String(SModulesName));
    }
    TPluginInterfaceModuleList& List() { return FList; }

private:
    TWindowPluginServices FServices;
    TPluginInterfaceModuleList FList;
};

}  // namespace

QStringList EnabledPluginNames(const TWendlarixOptions& Options)
{
    QStringList Names;
    TIniNode* Section = nullptr;
    if (!Options.Tree()->FindSection(SPluginsSection, Section) || !Section)
        return Names;
    for (int I = 0; I < Section->ChildCount(); ++I)
        if (TIniNode* Line = Options.Tree()->GetIniChild(Section, I); Line && !Line->Name.trimmed().isEmpty())
            Names.append(Line->Name.trimmed());
    return Names;
}

QStringList EnabledPluginNames(TformMain& Main)
{
    const TWendlarixOptions* O = Main.MainOptions();
    return O ? EnabledPluginNames(*O) : QStringList();
}

void SetEnabledPluginNames(TWendlarixOptions& Options, const QStringList& Names)
{
    TIniTree* Tree = Options.Tree();
    Tree->ClearSection(SPluginsSection);
    TIniNode* List = Tree->OpenSection(SPluginsSection);
    Tree->SetIniListSection(List, true);
    for (const QString& Name : Names)
        Tree->AddNode(List, Name);
}

QStringList FoundPluginNames(const QString& Folder)
{
    QStringList Names = QDir(Folder).entryList({QStringLiteral("*") + QLatin1String(WENDLARIX_PLUGIN_SUFFIX)},
                                                QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    std::sort(Names.begin(), Names.end());
    return Names;
}

QString PluginFolder(const QString& DataPath) { return DataPath + SPluginFolder; }
QString PluginLoadingMarkFile(const QString& DataPath) { return DataPath + SLoadingMark; }

namespace {

// A plug-in that took the last start down with it while it loaded is no longer enabled: the
// options say so at once, so that a second crash elsewhere cannot bring it back.
QStringList DisableCrashedPlugin(TformMain& Main)
{
    const QString Mark = PluginLoadingMarkFile(Main.DataPath());
    const QString Crashed = TPluginInterfaceModuleList::LoadingMark(Mark);
    if (Crashed.isEmpty()) {
        QFile::remove(Mark);
        return {};
    }
    qCWarning(lcPlugins).noquote() << Crashed << "did not finish loading at the last start: disabled";
    if (TWendlarixOptions* O = Main.MainOptions()) {
        QStringList Enabled = EnabledPluginNames(*O);
        if (Enabled.removeAll(Crashed) > 0) {
            SetEnabledPluginNames(*O, Enabled);
            Main.Stores().SaveOptions(Main.OptionsFileName());
        }
    }
    QFile::remove(Mark);
    return {QStringLiteral("%1: %2").arg(Crashed, SPluginCrashed)};
}

// The user hears of the plug-ins that did not load once the window is up; the message waits
// for no answer, the window works on.
void TellPluginProblems(TformMain& Main, const QStringList& Problems)
{
    if (Problems.isEmpty())
        return;
    QMessageBox* Box = NewNoticeBox(&Main, QStringLiteral("PluginProblems"), SPluginsCaption, SPluginsMessage, Problems.join(u'\n'));
    QTimer::singleShot(0, Box, [Box] { Box->show(); });
}

}  // namespace

void LoadWindowPlugins(TformMain& Main)
{
    if (Main.DataPath().isEmpty())
        return;
    QStringList Problems = DisableCrashedPlugin(Main);
    auto* Modules = new TPluginModules(Main);
    Modules->List().SetLoadingMark(PluginLoadingMarkFile(Main.DataPath()));
    Modules->List().LoadPluginPackages(PluginFolder(Main.DataPath()), EnabledPluginNames(Main));
    Problems += Modules->List().Problems();
    TellPluginProblems(Main, Problems);
}

void FreeWindowPlugins(TformMain& Main)
{
    delete Main.findChild<QObject*>(QLatin1String(SModulesName), Qt::FindDirectChildrenOnly);
}
