#pragma once
// The page host control: one web view with its own page object, the navigation and document
// calls the main window uses and the host events it answers. Every event handler runs inside a
// guard: what it raises goes to the application's exception handler and never into the engine.

#include "bookmarks/BrowserGroups.h"
#include "platform/AppException.h"
#include "settings/BrowserSecurities.h"

#include <QPointer>
#include <QScopeGuard>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <atomic>
#include <cstdint>
#include <functional>

class QLineEdit;
class TIniTree;
class TEmbeddedWB;
class QWebEngineProfile;

// The download-control switches of a page, in their stored order; a set holds bit (1 << member).
enum class TDownloadControlOption {
    DLCTL_DLIMAGES, DLCTL_VIDEOS, DLCTL_BGSOUNDS, DLCTL_NO_SCRIPTS, DLCTL_NO_JAVA, DLCTL_NO_RUNACTIVEXCTLS,
    DLCTL_NO_DLACTIVEXCTLS, DLCTL_DOWNLOADONLY, DLCTL_NO_FRAMEDOWNLOAD, DLCTL_RESYNCHRONIZE, DLCTL_PRAGMA_NO_CACHE,
    DLCTL_NO_BEHAVIORS, DLCTL_NO_METACHARSET, DLCTL_URL_ENCODING_DISABLE_UTF8, DLCTL_URL_ENCODING_ENABLE_UTF8,
    DLCTL_FORCEOFFLINE, DLCTL_NO_CLIENTPULL, DLCTL_SILENT, DLCTL_OFFLINE
};
constexpr int DownloadControlOptionCount = 19;
using TDownloadControlOptions = uint32_t;

// The host user-interface switches of a page, in their stored order.
enum class TUserInterfaceOption {
    DIALOG, DISABLE_HELP_MENU, NO3DBORDER, SCROLL_NO, DISABLE_SCRIPT_INACTIVE, OPENNEWWIN, DISABLE_OFFSCREEN,
    FLAT_SCROLLBAR, DIV_BLOCKDEFAULT, ACTIVATE_CLIENTHIT_ONLY, OVERRIDEBEHAVIORFACTORY, CODEPAGELINKEDFONTS,
    URL_ENCODING_DISABLE_UTF8, URL_ENCODING_ENABLE_UTF8, ENABLE_FORMS_AUTOCOMPLETE, ENABLE_INPLACE_NAVIGATION,
    IME_ENABLE_RECONVERSION
};
constexpr int UserInterfaceOptionCount = 17;
using TUserInterfaceOptions = uint32_t;

constexpr uint32_t OptionBit(TDownloadControlOption O) { return 1u << unsigned(O); }
constexpr uint32_t OptionBit(TUserInterfaceOption O) { return 1u << unsigned(O); }
constexpr TDownloadControlOptions DefaultDownloadOptions =
    OptionBit(TDownloadControlOption::DLCTL_DLIMAGES) | OptionBit(TDownloadControlOption::DLCTL_VIDEOS) |
    OptionBit(TDownloadControlOption::DLCTL_BGSOUNDS);

// The values the document host answers for a set: the OR of the members' constants.
int32_t DownloadControlValueOf(TDownloadControlOptions Options);
int32_t HostFlagsValueOf(TUserInterfaceOptions Options);
// The ambient property that carries the download-control value.
constexpr int DISPID_AMBIENT_DLCONTROL = -5512;

// The document commands of InvokeCommand: the command numbers of no group and of the browser
// group.
namespace EmbeddedWBCommands {
constexpr int OLECMDID_SAVEAS = 4;
constexpr int OLECMDID_PROPERTIES = 10;
constexpr int IDM_FIND = 1;
constexpr int IDM_VIEWSOURCE = 2;
constexpr int IDM_INTERNETOPTIONS = 3;
// The command number a refresh reports.
constexpr int IDM_REFRESH = 2300;
}  // namespace EmbeddedWBCommands

// Decides every request of one page from its download switches and the program's offline
// switch: blocked kinds of resource never leave the page, and no-cache requests carry the
// headers that say so. Runs on the thread that owns the page.
class TEmbeddedWBInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit TEmbeddedWBInterceptor(QObject* Parent = nullptr) : QWebEngineUrlRequestInterceptor(Parent) {}
    void interceptRequest(QWebEngineUrlRequestInfo& Info) override;
    void SetOptions(TDownloadControlOptions Options) { FOptions = Options; }
    // Whether a request of that kind and address goes out under Options and the offline switch.
    static bool Allows(TDownloadControlOptions Options, QWebEngineUrlRequestInfo::ResourceType Type, const QUrl& URL);

private:
    std::atomic<uint32_t> FOptions{DefaultDownloadOptions};
};

// The page object of a host control: script dialogs are silent while the control is Silent,
// console errors become script errors, window.close() asks the control's close query.
class TEmbeddedWBPage : public QWebEnginePage {
    Q_OBJECT
public:
    TEmbeddedWBPage(QWebEngineProfile* Profile, TEmbeddedWB* Owner);

protected:
    void javaScriptAlert(const QUrl& SecurityOrigin, const QString& Msg) override;
    bool javaScriptConfirm(const QUrl& SecurityOrigin, const QString& Msg) override;
    bool javaScriptPrompt(const QUrl& SecurityOrigin, const QString& Msg, const QString& DefaultValue,
                          QString* Result) override;
    QStringList chooseFiles(FileSelectionMode Mode, const QStringList& OldFiles,
                            const QStringList& AcceptedMimeTypes) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel Level, const QString& Message, int LineNumber,
                                  const QString& SourceID) override;
    bool acceptNavigationRequest(const QUrl& URL, NavigationType Type, bool IsMainFrame) override;

private:
    TEmbeddedWB* FOwner;
};


// What the wrapped window.open tells while the page's script waits: it is about to open a new
// window (a pop-up or another), or a call that was let open one has returned, by which time the
// window it made, if any, has come as a new-window request.
enum class TWindowOpenStep { Window, Popup, Returned };

class TEmbeddedWB : public QWebEngineView, public TBrowserSitePage {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TEmbeddedWB* Sender)>;
    using TTitleChangeEvent = std::function<void(TEmbeddedWB* Sender, const QString& Text)>;
    using TDocumentCompleteEvent = std::function<void(TEmbeddedWB* Sender, const QUrl& URL, bool Ok)>;
    using TCloseQueryEvent = std::function<void(TEmbeddedWB* Sender, bool& CanClose)>;
    using TScriptErrorEvent = std::function<void(TEmbeddedWB* Sender, int Line, const QString& Message)>;
    using TRefreshEvent = std::function<void(TEmbeddedWB* Sender, int CmdID, bool& Cancel)>;

    TEmbeddedWB(QWebEngineProfile* Profile, QWidget* Parent = nullptr);
    ~TEmbeddedWB() override;

    // Loads URL, an address as the user gave it (see AddressToURL).
    void NavigateTo(const QString& URL);
    // What an address as the user gave it names: an existing file or folder (a relative name
    // taken from WorkingDirectory) or a "file:" address is a file; a name with a dot such as
    // "example.org/x" is an http address; an address with a scheme is taken as it is.
    static QUrl AddressToURL(const QString& Address, const QString& WorkingDirectory);
    // The address last asked for, before the engine has committed it.
    const QUrl& NavigatedURL() const { return FNavigatedURL; }
    QString DocumentTitle() const;
    QString LocationURL() const override { return url().toString(); }

    // The security set of the page, kept in the download switches. It takes effect at the next
    // load, at once when UpdateOnChange is set (the page reloads).
    uint32_t Securities() const { return FSecurities; }
    void SetSecurities(uint32_t Value);
    // Script dialogs are answered silently (alert: nothing, confirm: false, prompt: cancelled,
    // the engine's leave-page question: leave):
    // while the property is set, the download switch holds DLCTL_SILENT, or the window's options
    // ask for it (SilentByOptions, read at each dialog).
    bool Silent() const
    {
        return FSilent || (FDownloadOptions & OptionBit(TDownloadControlOption::DLCTL_SILENT)) != 0 ||
               (SilentByOptions && SilentByOptions());
    }
    void SetSilent(bool Value) { FSilent = Value; }
    std::function<bool()> SilentByOptions;
    // A change of the download switches reloads a loaded page.
    bool UpdateOnChange = false;

    // --- host switches
    // Setting the set it already has changes nothing and tells no one; any other set is
    // applied and announced through AmbientPropertyChange.
    TDownloadControlOptions DownloadOptions() const { return FDownloadOptions; }
    void SetDownloadOptions(TDownloadControlOptions Value);
    // Always applied and announced, even when unchanged.
    TUserInterfaceOptions UserInterfaceOptions() const { return FUserInterfaceOptions; }
    void SetUserInterfaceOptions(TUserInterfaceOptions Value);
    int32_t DownloadControlValue() const { return FDownloadControlValue; }
    int32_t HostFlagsValue() const { return FHostFlagsValue; }

    // The program's offline switch: while it is on, no page sends a request beyond this
    // machine (file and data addresses still load).
    static bool IsGlobalOffline();
    static void SetGlobalOffline(bool Offline);

    // --- document commands
    // Runs a document command: SaveAs and Properties of no group, Find, ViewSource and
    // InternetOptions of the browser group. Nothing happens without a document or for another
    // command; nothing it raises leaves it.
    void InvokeCommand(bool InWebBrowserGroup, int CmdID, int ExecOpt, QVariant& In, QVariant& Out);
    void ShowSaveAsDialog();
    void ViewSource();
    void ShowInternetOptions();
    void ShowPageProperties();
    void ShowFindDialog();
    // Saves the page with what it shows into FileName (complete page, its files beside it).
    void SaveAs(const QString& FileName);
    // The find bar over the page; absent until the find command first ran.
    QWidget* FindBar() const { return FFindBar; }
    // Finds Text from the current match on (backward when Backward); Found gets the answer.
    void FindText(const QString& Text, bool Backward, const std::function<void(bool Found)>& Found = {});
    QWidget* PropertiesDialog() const { return FPropertiesDialog; }

    // --- frames, asked of the document's script
    // The number of frames of a completely loaded document (0 before), and the address of
    // frame Index (empty when there is none); both answer through Result.
    void FrameCount(const std::function<void(int Count)>& Result);
    void GetFrame(int Index, const std::function<void(const QUrl& URL)>& Result);
    bool DocumentComplete() const { return FComplete; }

    TEmbeddedWBPage* WBPage() const { return FPage; }

    // --- lifetime
    // Frees the control: at once, or, while its own code is on the stack (an event it tells, a
    // script box or a dialog of its own waiting for the user), as soon as that has returned.
    // Until then it is hidden, its dialogs end as if cancelled, it shows no new box and tells
    // no more events.
    void Release();
    bool Released() const { return FReleased; }
    // Runs Handler as the control's own code (see Release); what it raises goes to the
    // application's handler. Nothing runs once the control is released.
    template <class F>
    void Dispatch(F&& Handler)
    {
        if (FReleased)
            return;
        ++FInUse;
        const auto Left = qScopeGuard([this] { LeaveUse(); });
        GuardedCall(std::forward<F>(Handler));
    }

    // Asked before the page (or one of its frames) opens a new window with window.open; true
    // refuses it and window.open answers null (the answer to Returned is not used). Setting it
    // wraps window.open in every document the page makes from then on.
    using TPopupQueryEvent = std::function<bool(TEmbeddedWB* Sender, TWindowOpenStep Step)>;
    void SetPopupQuery(TPopupQueryEvent Query);
    // The question the wrapped window.open asks (a confirm with this text, answered here).
    static const QString& PopupQueryText();

    // --- host events
    TTitleChangeEvent OnTitleChange;
    TDocumentCompleteEvent OnDocumentComplete;
    TCloseQueryEvent OnCloseQuery;
    TScriptErrorEvent OnScriptError;
    TPopupQueryEvent OnPopupQuery;
    // A reload of the page (CmdID IDM_REFRESH); Cancel set true suppresses it.
    TRefreshEvent OnRefresh;
    // The page asked to close and the close query agreed.
    TNotifyEvent OnClose;
    // Save-as asks its file name here (an empty answer saves nothing); by default a dialog.
    std::function<QString(TEmbeddedWB* Sender, const QString& Suggested)> OnSaveAsFileName;
    // The source view of URL; by default the control itself shows it.
    std::function<void(TEmbeddedWB* Sender, const QUrl& URL)> OnViewSource;
    // The program's options dialog.
    TNotifyEvent OnShowInternetOptions;
    // Where the answers about addresses that go to other programs are kept (not owned; none:
    // nothing is kept). Such an address goes on only when the user agrees (OutsideSchemes).
    TIniTree* OutsideAnswers = nullptr;

protected:
    void resizeEvent(QResizeEvent* Event) override;

Q_SIGNALS:
    // The host switches changed; DispID names the ambient property (DISPID_AMBIENT_DLCONTROL).
    void AmbientPropertyChange(int DispID);

private:
    friend class TEmbeddedWBPage;
    void LeaveUse();
    void WindowCloseRequested();
    void ArmOutsideHandOff(const QUrl& URL);
    void ApplyDownloadOptions();
    void ApplyUserInterfaceOptions();
    void CreateFindBar();
    bool HasDocument() const;

    TEmbeddedWBPage* FPage;
    TEmbeddedWBInterceptor* FInterceptor;
    QUrl FNavigatedURL;
    uint32_t FSecurities = AllBrowserSecurities;
    bool FSilent = true;
    bool FComplete = false;
    TDownloadControlOptions FDownloadOptions = DefaultDownloadOptions;
    TUserInterfaceOptions FUserInterfaceOptions = 0;
    int32_t FDownloadControlValue = 0;
    int32_t FHostFlagsValue = 0;
    QWidget* FFindBar = nullptr;
    QLineEdit* FFindEdit = nullptr;
    QPointer<QWidget> FPropertiesDialog;
    QMetaObject::Connection FOutsideConnection;
    int FInUse = 0;
    bool FReleased = false;

public:
    // --- text size: the document's text-size step, 0 (smallest) to 4 (largest); a new page
    // has 2. The percentage zoom of a page's body is a different thing (the main window's).
    int ZoomRangeLow() const { return 0; }
    int ZoomRangeHigh() const { return 4; }
    int GetZoom() const { return FTextSize; }
    // Value is clamped into the range; the page's zoom factor follows the step.
    void SetZoom(int Value);

private:
    int FTextSize = 2;
};
