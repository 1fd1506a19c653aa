#pragma once
// The page navigation commands: back and forward, home page, go, one directory up, refresh and
// stop (of the active page or of all), opening a local document, saving, the page's properties,
// the Internet options, find and the source view. The questions they ask (which file to open,
// where to save) go through replaceable hooks, so tests answer them without a dialog.

#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TCommandHandlers;
class TEmbeddedWB;
class TformMain;

// The address one directory above URL: the document part (after the last "/") goes, then the
// last directory segment when one remains. Query and fragment stay. An address whose path is
// only "/" (or has no path) comes back unchanged.
QString ClimbDirURL(const QString& URL);

class TNavigationCommands {
public:
    explicit TNavigationCommands(TformMain& Main);

    // The file to open (empty: cancelled); by default the open dialog.
    std::function<QString(QWidget* Parent)> AskOpenFileName;
    // The file to save Browser's page to (empty: cancelled); by default the save dialog.
    std::function<QString(TEmbeddedWB* Browser, const QString& Suggested)> AskSaveFileName;

    void actionBrowserBackExecute();
    void actionBrowserForwardExecute();
    void actionBrowserHomePageExecute();
    void actionBrowserGoExecute();
    void actionBrowserClimbDirExecute();
    void actionBrowserRefreshExecute(bool All);
    void actionBrowserStopExecute(bool All);
    void actionBrowserUpdateNoCacheExecute(bool All);
    void actionBrowserLoadFromFileExecute();
    void actionBrowserSaveToFileExecute();
    void actionBrowserPropertiesExecute();
    void actionBrowserInternetOptionExecute();
    void actionBrowserFindExecute();
    void actionBrowserViewSourceExecute();

private:
    TEmbeddedWB* Active() const;
    TformMain& Main;
};

// Registers the navigation commands; the answer is the object behind them (its hooks may be
// replaced while it lives).
std::shared_ptr<TNavigationCommands> RegisterNavigationCommands(TCommandHandlers& Table, TformMain& Main);
