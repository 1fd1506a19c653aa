// The plug-in host: loading the enabled plug-ins and the C functions they call.
#include "browser/plugins/PluginHost.h"

#include "Common/IniTrees.h"
#include "browser/pages/BrowserStates.h"
#include "browser/window/Main.h"
#include "platform/SysUtils.h"
#include "settings/WendlarixOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSystemTrayIcon>

#include <algorithm>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcPlugins, "wendlarix.plugins")

// The plain exception of a host function that is not implemented; it never leaves the host.
WLX_EXCEPTION(ENotImplemented, Exception);

const QString SPluginFolder = QStringLiteral("plugin");
const QString SPluginsSection = QStringLiteral("General.Plugins");

QString FromAbi(const char16_t* Text)
{
    return Text ? QString::fromUtf16(Text) : QString();
}

TPluginInterfaceModuleList& ListOf(void* Context)
{
    return *static_cast<TPluginInterfaceModuleList*>(Context);
}

// Runs one host function: whatever it raises stays on this side and becomes the answer code
// with its text kept for LastError.
template <class F>
int Guarded(void* Context, F&& Function)
{
    TPluginInterfaceModuleList& List = ListOf(Context);
    try {
        Function(List);
        List.LastError().clear();
        return WLX_PLUGIN_OK;
    } catch (const ENotImplemented& E) {
        List.LastError() = E.Message().toStdU16String();
        return WLX_PLUGIN_E_NOTIMPL;
    } catch (const std::exception& E) {
        List.LastError() = QString::fromUtf8(E.what()).toStdU16String();
    } catch (...) {
        List.LastError() = u"unknown error";
    }
    return WLX_PLUGIN_E_FAILED;
}

}  // namespace

QString PluginFileRefusal(const QString& Path)
{
    const QByteArray File = QFile::encodeName(Path);
    const QByteArray Folder = QFile::encodeName(QFileInfo(Path).absolutePath());
    struct stat S {};
    if (::lstat(Folder.constData(), &S) != 0 || !S_ISDIR(S.st_mode))
        return QStringLiteral("its folder cannot be read");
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

TPluginInterfaceModuleList::TPluginInterfaceModuleList(TPluginHostServices& Services) : FServices(Services)
{
    FHost.Size = sizeof(TWendlarixPluginHost);
    FHost.Context = this;
    FHost.AddLogPage = [](void* C, const char16_t* Text) {
        return Guarded(C, [&](TPluginInterfaceModuleList& L) { L.AddLogPage(FromAbi(Text)); });
    };
    FHost.OpenURLs = [](void* C, const char16_t* List) {
        if (!List)
            return WLX_PLUGIN_E_ARGUMENT;
        return Guarded(C, [&](TPluginInterfaceModuleList& L) { L.OpenURLs(FromAbi(List)); });
    };
    FHost.NewBrowser = [](void* C, const char16_t* URL, int32_t* PageID) {
        if (!URL)
            return WLX_PLUGIN_E_ARGUMENT;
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
    for (TModule& M : FModules)
        if (M.Handle && ::dlclose(M.Handle) != 0)
            qCWarning(lcPlugins).noquote() << "cannot unload" << M.Name << QString::fromLocal8Bit(::dlerror());
}

bool TPluginInterfaceModuleList::LoadPlugin(const QString& FileName)
{
    if (const QString Why = PluginFileRefusal(FileName); !Why.isEmpty()) {
        qCWarning(lcPlugins).noquote() << "refused" << FileName << "-" << Why;
        return false;
    }
    void* Handle = ::dlopen(QFile::encodeName(FileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
        qCWarning(lcPlugins).noquote() << "cannot load" << FileName << "-" << QString::fromLocal8Bit(::dlerror());
        return false;
    }
    const auto SetHost = reinterpret_cast<TWendlarixPluginSetHostFunc>(::dlsym(Handle, WENDLARIX_EXPORT_SET_HOST));
    if (!SetHost) {
        qCWarning(lcPlugins).noquote() << FileName << "is no plug-in (no " WENDLARIX_EXPORT_SET_HOST ")";
        ::dlclose(Handle);
        return false;
    }
    FModules.push_back(TModule{FileName, Handle});
    if (const int Answer = SetHost(&FHost); Answer != 0)
        qCWarning(lcPlugins).noquote() << FileName << "answered" << Answer << "to" << WENDLARIX_EXPORT_SET_HOST;
    return true;
}

void TPluginInterfaceModuleList::LoadPluginPackages(const QString& Folder, const QStringList& Enabled)
{
    if (Enabled.isEmpty())
        return;
    const QDir Dir(Folder);
    QStringList Names = Dir.entryList({QStringLiteral("*") + QLatin1String(WENDLARIX_PLUGIN_SUFFIX)},
                                      QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    std::sort(Names.begin(), Names.end());
    for (const QString& Name : Names)
        if (Enabled.contains(Name))
            LoadPlugin(Dir.filePath(Name));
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
        const TBrowserStates* S = FMain.Pages().BrowserStatesOf(FMain.Pages().NewBrowser(URL));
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

QStringList EnabledPluginNames(TformMain& Main)
{
    QStringList Names;
    TWendlarixOptions* O = Main.MainOptions();
    TIniNode* Section = nullptr;
    if (!O || !O->Tree()->FindSection(SPluginsSection, Section) || !Section)
        return Names;
    for (int I = 0; I < Section->ChildCount(); ++I)
        if (TIniNode* Line = O->Tree()->GetIniChild(Section, I); Line && !Line->Name.trimmed().isEmpty())
            Names.append(Line->Name.trimmed());
    return Names;
}

void LoadWindowPlugins(TformMain& Main)
{
    if (Main.DataPath().isEmpty())
        return;
    auto* Modules = new TPluginModules(Main);
    Modules->List().LoadPluginPackages(Main.DataPath() + SPluginFolder, EnabledPluginNames(Main));
}

void FreeWindowPlugins(TformMain& Main)
{
    delete Main.findChild<QObject*>(QLatin1String(SModulesName), Qt::FindDirectChildrenOnly);
}
