#pragma once
// The plug-in host: the user's enabled plug-ins of the data folder's plugin folder, loaded while
// the main window is created and unloaded when it is destroyed, and the host functions they
// call (browser/plugins/PluginHostAbi.h).

#include "browser/plugins/PluginHostAbi.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TformMain;
class TWendlarixOptions;

// What the host functions do in the program.
class TPluginHostServices {
public:
    virtual ~TPluginHostServices() = default;
    virtual void OpenURLs(const QStringList& URLs) = 0;
    // The new page's ID, 0 when none was opened.
    virtual int32_t NewBrowser(const QString& URL) = 0;
    // Ends with "/".
    virtual QString DataFolder() const = 0;
    virtual void* Form() = 0;
    virtual void ShowBalloonHint(const QString& Title, const QString& Text, int IconKind, int Seconds) = 0;
};

// Why a plug-in file may not be loaded (empty: it may): it or its folder is not the user's or
// may be written by group or others, or it is no plain file.
QString PluginFileRefusal(const QString& Path);

// The loaded plug-ins in load order, and the host they were given.
class TPluginInterfaceModuleList {
public:
    explicit TPluginInterfaceModuleList(TPluginHostServices& Services);
    ~TPluginInterfaceModuleList();
    TPluginInterfaceModuleList(const TPluginInterfaceModuleList&) = delete;
    TPluginInterfaceModuleList& operator=(const TPluginInterfaceModuleList&) = delete;

    // Loads one file and hands it the host: true when it is loaded and announced a plug-in. A
    // refused or broken file, one without the entry point, or one whose entry point raised is
    // logged, named in Problems() and not kept.
    bool LoadPlugin(const QString& FileName);
    // While a plug-in loads and takes the host, File holds its file name (no folder), so that a
    // start after a crash inside a plug-in knows which one it was (LoadingMark()).
    void SetLoadingMark(const QString& File) { FLoadingMark = File; }
    // The file name a mark file holds; empty when there is no mark.
    static QString LoadingMark(const QString& File);
    // One line for the user per plug-in that did not load.
    const QStringList& Problems() const { return FProblems; }
    // The files of Folder ending in ".so" whose names Enabled lists, in the order of their names.
    void LoadPluginPackages(const QString& Folder, const QStringList& Enabled);
    int Count() const { return int(FModules.size()); }
    QString Name(int Index) const { return FModules.at(size_t(Index)).Name; }
    const TWendlarixPluginHost& Host() const { return FHost; }

    // --- the host functions; the four that are not implemented raise their texts
    void AddLogPage(const QString& Text);
    void OpenURLs(const QString& List);
    int32_t NewBrowser(const QString& URL);
    void RequestDock();
    void* HostGetForm() { return FServices.Form(); }
    QString GetDataFolder() const { return FServices.DataFolder(); }
    void RegisterActionUnion();
    void UnregisterActionUnion();
    void ShowBalloonHint(const QString& Title, const QString& Text, int32_t IconKind, int32_t Timeout);
    // What LastError hands out: the text of the calling thread's own last call.
    std::u16string& LastError();
    // Host functions run on the thread that made the list, the window's thread.
    bool OnHostThread() const;
    // Runs Call on the host's thread while the calling thread waits, and answers its code. A
    // call that has not started when the host begins to unload answers WLX_PLUGIN_E_FAILED
    // without running, so that a plug-in's thread never waits for a host that is going.
    int Carry(const std::function<int()>& Call);

private:
    struct TCarried;
    struct TModule {
        QString Name;
        void* Handle = nullptr;
    };
    TPluginHostServices& FServices;
    TWendlarixPluginHost FHost{};
    void Problem(const QString& FileName, const QString& Text);

    std::vector<TModule> FModules;
    std::u16string FLastError;
    // Carried calls are queued to this object; its thread is the host's thread.
    std::unique_ptr<QObject> FCarrier;
    std::shared_ptr<TCarried> FCarried;
    QString FLoadingMark;
    QStringList FProblems;
};

// The window's plug-ins: the list lives as a child of the window from LoadWindowPlugins until
// FreeWindowPlugins.
void LoadWindowPlugins(TformMain& Main);
void FreeWindowPlugins(TformMain& Main);
// The file names that General.Plugins of the options lists.
QStringList EnabledPluginNames(TformMain& Main);
QStringList EnabledPluginNames(const TWendlarixOptions& Options);
void SetEnabledPluginNames(TWendlarixOptions& Options, const QStringList& Names);
// The folder of the plug-ins in the data folder DataPath.
QString PluginFolder(const QString& DataPath);
// The plug-in files of Folder, in the order they load.
QStringList FoundPluginNames(const QString& Folder);
// The mark file of the window's plug-ins in the data folder.
QString PluginLoadingMarkFile(const QString& DataPath);
