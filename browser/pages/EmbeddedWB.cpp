#include "browser/pages/EmbeddedWB.h"

#include "browser/pages/OutsideSchemes.h"
#include "browser/pages/PageBoxes.h"
#include "platform/AppException.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QWebEngineFindTextResult>
#include <QWebEngineHttpRequest>
#include <QWebEngineNavigationRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <array>
#include <algorithm>
#include <stdexcept>

namespace {

Q_LOGGING_CATEGORY(lcHost, "wendlarix.host")

using DL = TDownloadControlOption;
using UI = TUserInterfaceOption;

// The document host's constant of every member, in member order.
constexpr std::array<uint32_t, DownloadControlOptionCount> DownloadControlConstants = {
    0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000, 0x40000,
    0x10000000, 0x20000000, 0x40000000, 0x80000000};
constexpr std::array<uint32_t, UserInterfaceOptionCount> HostFlagConstants = {
    0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x10000, 0x20000};

template <size_t N>
int32_t ValueOf(uint32_t Set, const std::array<uint32_t, N>& Constants)
{
    uint32_t V = 0;
    for (size_t I = 0; I < N; ++I)
        if (Set & (1u << I))
            V |= Constants[I];
    return int32_t(V);
}

std::atomic<bool> GlobalOffline{false};

bool Has(TDownloadControlOptions Set, DL Option)
{
    return (Set & OptionBit(Option)) != 0;
}

// Addresses that leave this machine; the offline switch stops these.
bool IsNetworkURL(const QUrl& URL)
{
    const QString S = URL.scheme().toLower();
    return S == QLatin1String("http") || S == QLatin1String("https") || S == QLatin1String("ftp") ||
           S == QLatin1String("ws") || S == QLatin1String("wss");
}

// The securities kept in a set of download switches; the other switches stay as they are.
TDownloadControlOptions WithSecurities(TDownloadControlOptions Set, uint32_t Securities)
{
    const auto Allowed = [&](TBrowserSecurity S) { return (Securities & SecurityBit(S)) != 0; };
    const std::pair<DL, bool> Members[] = {
        {DL::DLCTL_DLIMAGES, Allowed(bsDownloadImage)},      {DL::DLCTL_BGSOUNDS, Allowed(bsSound)},
        {DL::DLCTL_VIDEOS, Allowed(bsVideo)},                {DL::DLCTL_NO_SCRIPTS, !Allowed(bsScript)},
        {DL::DLCTL_NO_JAVA, !Allowed(bsJava)},               {DL::DLCTL_NO_RUNACTIVEXCTLS, !Allowed(bsRunActiveX)},
        {DL::DLCTL_NO_DLACTIVEXCTLS, !Allowed(bsDownloadActiveX)},
    };
    for (const auto& [Option, On] : Members)
        Set = On ? Set | OptionBit(Option) : Set & ~OptionBit(Option);
    return Set;
}

// The frame elements of the document, read in the program's own script world so that the
// page's switches and scripts do not change the answer.
const QString FramesScript = QStringLiteral("document.querySelectorAll('frame,iframe')");

}  // namespace

int32_t DownloadControlValueOf(TDownloadControlOptions Options)
{
    return ValueOf(Options, DownloadControlConstants);
}

int32_t HostFlagsValueOf(TUserInterfaceOptions Options)
{
    return ValueOf(Options, HostFlagConstants);
}

bool TEmbeddedWBInterceptor::Allows(TDownloadControlOptions Options, QWebEngineUrlRequestInfo::ResourceType Type,
                                    const QUrl& URL)
{
    using R = QWebEngineUrlRequestInfo;
    const bool Offline = TEmbeddedWB::IsGlobalOffline() || Has(Options, DL::DLCTL_OFFLINE) ||
                         Has(Options, DL::DLCTL_FORCEOFFLINE);
    if (Offline && IsNetworkURL(URL))
        return false;
    switch (Type) {
    case R::ResourceTypeScript:
        return !Has(Options, DL::DLCTL_NO_SCRIPTS);
    case R::ResourceTypeImage:
        return Has(Options, DL::DLCTL_DLIMAGES);
    case R::ResourceTypeFavicon:
        // A page's favicon is the program's own request after the document (with the user's
        // switch for it), never a second fetch of the engine's.
        return false;
    case R::ResourceTypeMedia:
        // Media files load with the video switch; the sound switch mutes the page instead.
        return Has(Options, DL::DLCTL_VIDEOS);
    case R::ResourceTypeObject:
    case R::ResourceTypePluginResource:
        return !Has(Options, DL::DLCTL_NO_DLACTIVEXCTLS) &&
               !(Has(Options, DL::DLCTL_NO_JAVA) && Has(Options, DL::DLCTL_NO_RUNACTIVEXCTLS));
    case R::ResourceTypeSubFrame:
        return !Has(Options, DL::DLCTL_NO_FRAMEDOWNLOAD);
    default:
        return true;
    }
}

void TEmbeddedWBInterceptor::interceptRequest(QWebEngineUrlRequestInfo& Info)
{
    const TDownloadControlOptions Options = FOptions;
    if (!Allows(Options, Info.resourceType(), Info.requestUrl())) {
        Info.block(true);
        return;
    }
    if (Has(Options, DL::DLCTL_PRAGMA_NO_CACHE) || Has(Options, DL::DLCTL_RESYNCHRONIZE)) {
        Info.setHttpHeader("Pragma", "no-cache");
        Info.setHttpHeader("Cache-Control", "no-cache");
    }
}

TEmbeddedWBPage::TEmbeddedWBPage(QWebEngineProfile* Profile, TEmbeddedWB* Owner)
    : QWebEnginePage(Profile, Owner), FOwner(Owner)
{
}

// The boxes are the control's own code: a page closed while one waits ends it as cancelled and
// goes once the box has returned.
void TEmbeddedWBPage::javaScriptAlert(const QUrl& SecurityOrigin, const QString& Msg)
{
    FOwner->Dispatch([&] {
        if (!FOwner->Silent())
            ShowPageBox(FOwner, TPageBoxKind::Alert, SecurityOrigin, Msg);
    });
}

bool TEmbeddedWBPage::javaScriptConfirm(const QUrl& SecurityOrigin, const QString& Msg)
{
    bool Answer = false;
    FOwner->Dispatch([&] {
        const QString& Query = TEmbeddedWB::PopupQueryText();
        // The wrapped window.open asks and tells here; no dialog shows for it.
        if (Msg.startsWith(Query)) {
            const QStringView Step = QStringView(Msg).mid(Query.size());
            using S = TWindowOpenStep;
            Answer = FOwner->OnPopupQuery &&
                     FOwner->OnPopupQuery(FOwner, Step == u" popup" ? S::Popup : Step == u" done" ? S::Returned : S::Window);
        }
        // A suppressed box leaves the answer as it is, and for this question that is to leave:
        // the navigation or reload the user asked for goes on.
        else if (IsLeavePageQuestion(Msg))
            Answer = FOwner->Silent() || (ShowPageBox(FOwner, TPageBoxKind::LeavePage, SecurityOrigin, Msg) && !FOwner->Released());
        else if (!FOwner->Silent())
            Answer = ShowPageBox(FOwner, TPageBoxKind::Confirm, SecurityOrigin, Msg) && !FOwner->Released();
    });
    return Answer;
}

bool TEmbeddedWBPage::javaScriptPrompt(const QUrl& SecurityOrigin, const QString& Msg, const QString& DefaultValue,
                                       QString* Result)
{
    bool Answer = false;
    FOwner->Dispatch([&] {
        if (!FOwner->Silent())
            Answer = ShowPagePrompt(FOwner, SecurityOrigin, Msg, DefaultValue, Result) && !FOwner->Released();
    });
    return Answer;
}

QStringList TEmbeddedWBPage::chooseFiles(FileSelectionMode Mode, const QStringList& OldFiles,
                                         const QStringList& AcceptedMimeTypes)
{
    QStringList Files;
    FOwner->Dispatch([&] { Files = QWebEnginePage::chooseFiles(Mode, OldFiles, AcceptedMimeTypes); });
    return FOwner->Released() ? QStringList() : Files;
}

void TEmbeddedWBPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel Level, const QString& Message,
                                               int LineNumber, const QString& SourceID)
{
    if (Level != ErrorMessageLevel || !FOwner->OnScriptError)
        return;
    FOwner->Dispatch([&] {
        if (FOwner->OnScriptError)
            FOwner->OnScriptError(FOwner, LineNumber, Message);
    });
}

bool TEmbeddedWBPage::acceptNavigationRequest(const QUrl& URL, NavigationType Type, bool IsMainFrame)
{
    if (Type == NavigationTypeReload && IsMainFrame && FOwner->OnRefresh) {
        bool Cancel = false;
        FOwner->Dispatch([&] {
            if (FOwner->OnRefresh)
                FOwner->OnRefresh(FOwner, EmbeddedWBCommands::IDM_REFRESH, Cancel);
        });
        if (Cancel || FOwner->Released())
            return false;
    }
    if (!IsPageScheme(URL))
        FOwner->ArmOutsideHandOff(URL);
    return QWebEnginePage::acceptNavigationRequest(URL, Type, IsMainFrame);
}

TEmbeddedWB::TEmbeddedWB(QWebEngineProfile* Profile, QWidget* Parent)
    : QWebEngineView(Parent), FPage(new TEmbeddedWBPage(Profile, this)), FInterceptor(new TEmbeddedWBInterceptor(this))
{
    setPage(FPage);
    FPage->setUrlRequestInterceptor(FInterceptor);
    FDownloadOptions = WithSecurities(FDownloadOptions, FSecurities);
    FDownloadControlValue = DownloadControlValueOf(FDownloadOptions);
    FHostFlagsValue = HostFlagsValueOf(FUserInterfaceOptions);
    ApplyDownloadOptions();
    ApplyUserInterfaceOptions();
    connect(FPage, &QWebEnginePage::titleChanged, this, [this](const QString& Title) {
        Dispatch([&] {
            if (OnTitleChange)
                OnTitleChange(this, Title);
        });
    });
    connect(FPage, &QWebEnginePage::loadStarted, this, [this] { FComplete = false; });
    connect(FPage, &QWebEnginePage::loadFinished, this, [this](bool Ok) {
        FComplete = Ok;
        // The engine tells a title only when it differs from the last one: a new document with
        // the same title (the same address gone to again) would leave the tab with the address
        // its navigation put there. Each loaded document tells its title.
        Dispatch([&] {
            if (OnTitleChange && !FPage->title().isEmpty())
                OnTitleChange(this, FPage->title());
            // The title's listener may have released the control.
            if (OnDocumentComplete && !FReleased)
                OnDocumentComplete(this, FPage->url(), Ok);
        });
    });
    connect(FPage, &QWebEnginePage::windowCloseRequested, this, [this] { Dispatch([&] { WindowCloseRequested(); }); });
}

// window.open, wrapped in the page's own world before any script of the document runs: a call
// that makes a new window asks the window first, telling whether it asks for a pop-up (the
// feature rules of window.open: a features text that turns off the location and tool bars, the
// menu bar, resizing, scroll bars or the status bar, or that says popup), and a refused one
// answers null without opening anything; an allowed call tells when it has returned, its window
// (the engine shows it before window.open returns) having come by then. A target naming this
// window, its parents or a window this document opened and that is still open makes none and
// is not asked about.
const char* const PopupQueryScript = R"JS(
(function (question) {
  var open = window.open, ask = window.confirm, named = Object.create(null);
  function on(v) {
    if (v === '' || v === 'yes' || v === 'true') return true;
    var n = parseInt(v, 10);
    return !isNaN(n) && n !== 0;
  }
  function isPopup(features) {
    var items = Object.create(null), any = false;
    String(features === undefined || features === null ? '' : features).split(',').forEach(function (part) {
      var at = part.indexOf('='), key = (at < 0 ? part : part.substring(0, at)).trim().toLowerCase();
      if (!key) return;
      items[key] = at < 0 ? '' : part.substring(at + 1).trim().toLowerCase();
      if (key !== 'noopener' && key !== 'noreferrer') any = true;
    });
    if (!any) return false;
    if ('popup' in items) return on(items.popup);
    function set(name, fallback) { return name in items ? on(items[name]) : fallback; }
    if (!set('location', false) && !set('toolbar', false)) return true;
    return !set('menubar', false) || !set('resizable', true) || !set('scrollbars', false) || !set('status', false);
  }
  window.open = function (url, target, features) {
    var name = target === undefined || target === null ? '' : String(target), key = name.toLowerCase();
    var own = name !== '' && key !== '_blank';
    var reuses = key === '_self' || key === '_parent' || key === '_top' ||
                 (own && named[name] !== undefined && !named[name].closed);
    if (!reuses && ask.call(window, question + (isPopup(features) ? ' popup' : ' window')) === true) return null;
    var made;
    try {
      made = open.apply(this == null ? window : this, arguments);
    } finally {
      if (!reuses) ask.call(window, question + ' done');
    }
    if (own && !reuses && made) named[name] = made;
    return made;
  };
})(%1)
)JS";

const QString& TEmbeddedWB::PopupQueryText()
{
    // Made once per run, so that no page guesses it by chance.
    static const QString Text = QStringLiteral("wlx-popup-query-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return Text;
}

void TEmbeddedWB::SetPopupQuery(TPopupQueryEvent Query)
{
    OnPopupQuery = std::move(Query);
    const QString Name = QStringLiteral("wlx-popup-query");
    if (!FPage->scripts().find(Name).isEmpty())
        return;
    QWebEngineScript Script;
    Script.setName(Name);
    Script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    Script.setWorldId(QWebEngineScript::MainWorld);
    Script.setRunsOnSubFrames(true);
    Script.setSourceCode(QString::fromLatin1(PopupQueryScript).arg(QLatin1Char('"') + PopupQueryText() + QLatin1Char('"')));
    FPage->scripts().insert(Script);
}

TEmbeddedWB::~TEmbeddedWB()
{
    // No engine callback reaches a half-destroyed control; the page, a child of the view, goes
    // with it.
    OnTitleChange = nullptr;
    OnDocumentComplete = nullptr;
    OnCloseQuery = nullptr;
    OnScriptError = nullptr;
    OnPopupQuery = nullptr;
    OnClose = nullptr;
    OnSaveAsFileName = nullptr;
    OnViewSource = nullptr;
    OnShowInternetOptions = nullptr;
    OnRefresh = nullptr;
    FPage->disconnect(this);
    // The page goes before its interceptor.
    FPage->setUrlRequestInterceptor(nullptr);
}

QUrl TEmbeddedWB::AddressToURL(const QString& Address, const QString& WorkingDirectory)
{
    // Without AssumeLocalFile a relative name is a file only when it exists; "host.name/x"
    // and "host:port" become http addresses, an address with a scheme stays as it is.
    return QUrl::fromUserInput(Address, WorkingDirectory);
}

void TEmbeddedWB::NavigateTo(const QString& URL)
{
    FNavigatedURL = AddressToURL(URL, QDir::currentPath());
    // An address the user opens (typed, a bookmark, the link bar, a new page) is asked of its
    // server, which may answer that the stored copy still stands, as a reload asks. Left to
    // itself the engine shows a stored answer without asking for a tenth of that answer's age
    // (a page last changed 150 s before is shown unasked for 15 s).
    const QString Scheme = FNavigatedURL.scheme().toLower();
    if (Scheme == QLatin1String("http") || Scheme == QLatin1String("https")) {
        QWebEngineHttpRequest Request(FNavigatedURL);
        Request.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("max-age=0"));
        load(Request);
        return;
    }
    load(FNavigatedURL);
}

QString TEmbeddedWB::DocumentTitle() const
{
    return FPage->title();
}

void TEmbeddedWB::SetSecurities(uint32_t Value)
{
    FSecurities = Value & AllBrowserSecurities;
    SetDownloadOptions(WithSecurities(FDownloadOptions, FSecurities));
}

void TEmbeddedWB::SetDownloadOptions(TDownloadControlOptions Value)
{
    Value &= (1u << DownloadControlOptionCount) - 1;
    if (Value == FDownloadOptions)
        return;
    FDownloadOptions = Value;
    FDownloadControlValue = DownloadControlValueOf(Value);
    ApplyDownloadOptions();
    Q_EMIT AmbientPropertyChange(DISPID_AMBIENT_DLCONTROL);
    // The engine applies switches at the next load.
    if (UpdateOnChange && HasDocument())
        reload();
}

void TEmbeddedWB::SetUserInterfaceOptions(TUserInterfaceOptions Value)
{
    FUserInterfaceOptions = Value & ((1u << UserInterfaceOptionCount) - 1);
    FHostFlagsValue = HostFlagsValueOf(FUserInterfaceOptions);
    ApplyUserInterfaceOptions();
    Q_EMIT AmbientPropertyChange(DISPID_AMBIENT_DLCONTROL);
}

void TEmbeddedWB::ApplyDownloadOptions()
{
    const TDownloadControlOptions O = FDownloadOptions;
    FInterceptor->SetOptions(O);
    QWebEngineSettings* S = FPage->settings();
    S->setAttribute(QWebEngineSettings::JavascriptEnabled, !Has(O, DL::DLCTL_NO_SCRIPTS));
    S->setAttribute(QWebEngineSettings::AutoLoadImages, Has(O, DL::DLCTL_DLIMAGES));
    // Plug-ins stand where Java and ActiveX stood.
    S->setAttribute(QWebEngineSettings::PluginsEnabled,
                    !(Has(O, DL::DLCTL_NO_JAVA) && Has(O, DL::DLCTL_NO_RUNACTIVEXCTLS)));
    S->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture,
                    !Has(O, DL::DLCTL_BGSOUNDS) && !Has(O, DL::DLCTL_VIDEOS));
    FPage->setAudioMuted(!Has(O, DL::DLCTL_BGSOUNDS));
}

void TEmbeddedWB::ApplyUserInterfaceOptions()
{
    FPage->settings()->setAttribute(QWebEngineSettings::ShowScrollBars,
                                    (FUserInterfaceOptions & OptionBit(UI::SCROLL_NO)) == 0);
}

bool TEmbeddedWB::IsGlobalOffline()
{
    return GlobalOffline;
}

void TEmbeddedWB::SetGlobalOffline(bool Offline)
{
    GlobalOffline = Offline;
}

bool TEmbeddedWB::HasDocument() const
{
    return !FPage->url().isEmpty();
}

// --- document commands

void TEmbeddedWB::InvokeCommand(bool InWebBrowserGroup, int CmdID, int ExecOpt, QVariant& In, QVariant& Out)
{
    using namespace EmbeddedWBCommands;
    if (!HasDocument())
        return;
    try {
        if (!InWebBrowserGroup && CmdID == OLECMDID_SAVEAS) {
            const QString Suggested = QFileInfo(FPage->url().path()).fileName();
            QString Name;
            // The file dialog over the page is the page's own: a close meanwhile cancels it.
            Dispatch([&] {
                Name = OnSaveAsFileName ? OnSaveAsFileName(this, Suggested)
                                        : QFileDialog::getSaveFileName(this, QStringLiteral("名前を付けて保存"), Suggested);
            });
            if (!Name.isEmpty() && !FReleased)
                SaveAs(Name);
        } else if (!InWebBrowserGroup && CmdID == OLECMDID_PROPERTIES) {
            ShowPageProperties();
        } else if (InWebBrowserGroup && CmdID == IDM_FIND) {
            ShowFindDialog();
        } else if (InWebBrowserGroup && CmdID == IDM_VIEWSOURCE) {
            ViewSource();
        } else if (InWebBrowserGroup && CmdID == IDM_INTERNETOPTIONS) {
            if (OnShowInternetOptions)
                OnShowInternetOptions(this);
        }
    } catch (const std::exception& E) {
        qCWarning(lcHost).noquote() << "command" << CmdID << "failed:" << E.what();
    } catch (...) {
        qCWarning(lcHost).noquote() << "command" << CmdID << "failed";
    }
}

void TEmbeddedWB::ShowSaveAsDialog()
{
    QVariant In, Out;
    InvokeCommand(false, EmbeddedWBCommands::OLECMDID_SAVEAS, 0, In, Out);
}

void TEmbeddedWB::ShowInternetOptions()
{
    QVariant In, Out;
    InvokeCommand(true, EmbeddedWBCommands::IDM_INTERNETOPTIONS, 0, In, Out);
}

void TEmbeddedWB::SaveAs(const QString& FileName)
{
    FPage->save(FileName, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
}

void TEmbeddedWB::ViewSource()
{
    if (!HasDocument())
        return;
    const QUrl Source(QStringLiteral("view-source:") + FPage->url().toString());
    if (OnViewSource)
        OnViewSource(this, Source);
    else
        load(Source);
}

void TEmbeddedWB::ShowPageProperties()
{
    if (!HasDocument())
        return;
    delete FPropertiesDialog;
    auto* D = new QDialog(this);
    D->setAttribute(Qt::WA_DeleteOnClose);
    D->setWindowTitle(QStringLiteral("プロパティ"));
    auto* Form = new QFormLayout(D);
    const auto Field = [&](const QString& Caption, const QString& Value, const char* Name) {
        auto* L = new QLabel(Value, D);
        L->setObjectName(QLatin1String(Name));
        L->setTextInteractionFlags(Qt::TextSelectableByMouse);
        Form->addRow(Caption, L);
    };
    Field(QStringLiteral("タイトル:"), DocumentTitle(), "labelTitle");
    Field(QStringLiteral("アドレス:"), FPage->url().toString(), "labelAddress");
    Field(QStringLiteral("セキュリティ:"), BrowserSecuritiesToText(TBrowserSecurities(FSecurities)), "labelSecurities");
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok, D);
    connect(Buttons, &QDialogButtonBox::accepted, D, &QDialog::accept);
    Form->addRow(Buttons);
    FPropertiesDialog = D;
    D->show();
}

void TEmbeddedWB::ShowFindDialog()
{
    if (!HasDocument())
        return;
    if (!FFindBar)
        CreateFindBar();
    FFindBar->show();
    FFindBar->raise();
    FFindEdit->setFocus();
    FFindEdit->selectAll();
}

namespace {

// The find bar's text box: Escape in it closes the bar. A text box keeps Escape from the
// window's shortcuts (Stop among them), so the key comes here as a key press.
class TFindEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> OnEscape;

protected:
    void keyPressEvent(QKeyEvent* Event) override
    {
        if (Event->key() == Qt::Key_Escape && (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && OnEscape) {
            Event->accept();
            OnEscape();
            return;
        }
        QLineEdit::keyPressEvent(Event);
    }
};

}  // namespace

// The find bar lies over the bottom of the page: a text box (Enter finds the next match,
// Shift+Enter the one before), the two directions and a close button (Escape closes as well).
void TEmbeddedWB::CreateFindBar()
{
    FFindBar = new QWidget(this);
    FFindBar->setObjectName(QStringLiteral("FindBar"));
    FFindBar->setAutoFillBackground(true);
    auto* Row = new QHBoxLayout(FFindBar);
    Row->setContentsMargins(4, 2, 4, 2);
    Row->addWidget(new QLabel(QStringLiteral("検索:"), FFindBar));
    const auto Close = [this] {
        FindText(QString(), false);
        FFindBar->hide();
        setFocus();
    };
    auto* Edit = new TFindEdit(FFindBar);
    Edit->OnEscape = [Close] { GuardedCall(Close); };
    FFindEdit = Edit;
    FFindEdit->setObjectName(QStringLiteral("editFind"));
    Row->addWidget(FFindEdit, 1);
    const auto Button = [&](const QString& Caption, const char* Name, auto Slot) {
        auto* B = new QToolButton(FFindBar);
        B->setText(Caption);
        B->setObjectName(QLatin1String(Name));
        connect(B, &QToolButton::clicked, this, [Slot] { GuardedCall(Slot); });
        Row->addWidget(B);
    };
    Button(QStringLiteral("前を検索"), "btnFindPrevious", [this] { FindText(FFindEdit->text(), true); });
    Button(QStringLiteral("次を検索"), "btnFindNext", [this] { FindText(FFindEdit->text(), false); });
    Button(QStringLiteral("閉じる"), "btnFindClose", Close);
    connect(FFindEdit, &QLineEdit::returnPressed, this, [this] {
        GuardedCall([&] { FindText(FFindEdit->text(), QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); });
    });
    FFindBar->resize(width(), FFindBar->sizeHint().height());
    FFindBar->move(0, height() - FFindBar->height());
}

void TEmbeddedWB::resizeEvent(QResizeEvent* Event)
{
    QWebEngineView::resizeEvent(Event);
    if (FFindBar) {
        FFindBar->resize(width(), FFindBar->sizeHint().height());
        FFindBar->move(0, height() - FFindBar->height());
    }
}

void TEmbeddedWB::FindText(const QString& Text, bool Backward, const std::function<void(bool Found)>& Found)
{
    const QWebEnginePage::FindFlags Flags = Backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags();
    QPointer<TEmbeddedWB> Self(this);
    FPage->findText(Text, Flags, [Self, Found](const QWebEngineFindTextResult& R) {
        if (Self && Found)
            GuardedCall([&] { Found(R.numberOfMatches() > 0); });
    });
}

// --- frames

void TEmbeddedWB::FrameCount(const std::function<void(int Count)>& Result)
{
    if (!FComplete) {
        GuardedCall([&] { Result(0); });
        return;
    }
    QPointer<TEmbeddedWB> Self(this);
    FPage->runJavaScript(FramesScript + QStringLiteral(".length"), QWebEngineScript::ApplicationWorld,
                         [Self, Result](const QVariant& V) {
                             if (Self)
                                 GuardedCall([&] { Result(V.toInt()); });
                         });
}

void TEmbeddedWB::GetFrame(int Index, const std::function<void(const QUrl& URL)>& Result)
{
    if (!FComplete || Index < 0) {
        GuardedCall([&] { Result(QUrl()); });
        return;
    }
    // A frame of another origin keeps its address to itself; its element's address answers.
    const QString Script = QStringLiteral("(function(){var f=%1[%2];if(!f)return '';"
                                          "try{return f.contentWindow.location.href;}catch(e){return f.src||'';}})()")
                               .arg(FramesScript)
                               .arg(Index);
    QPointer<TEmbeddedWB> Self(this);
    FPage->runJavaScript(Script, QWebEngineScript::ApplicationWorld, [Self, Result](const QVariant& V) {
        if (Self)
            GuardedCall([&] { Result(QUrl(V.toString())); });
    });
}

// The engine hands an address it cannot show to the desktop as soon as every listener of the
// request has let it pass. This listener is connected anew for each such request, so it comes
// after the window's guard (ignore list, mailer); what the guard lets through it takes from the
// engine and hands on only when the user agrees, outside the engine's call.
void TEmbeddedWB::ArmOutsideHandOff(const QUrl& URL)
{
    QObject::disconnect(FOutsideConnection);
    FOutsideConnection = connect(FPage, &QWebEnginePage::navigationRequested, this, [this, URL](QWebEngineNavigationRequest& R) {
        QObject::disconnect(FOutsideConnection);
        if (R.url() != URL ||
            R.property("action").toInt() != int(QWebEngineNavigationRequest::AcceptRequest))
            return;
        R.reject();
        QTimer::singleShot(0, this, [this, URL] {
            Dispatch([&] { OutsideSchemes().Open(window(), URL, OutsideAnswers); });
        });
    });
}

void TEmbeddedWB::Release()
{
    if (FInUse == 0) {
        delete this;
        return;
    }
    if (FReleased)
        return;
    FReleased = true;
    hide();
    stop();
    // The boxes and dialogs of the control are its children; their loops return at once.
    for (QDialog* D : findChildren<QDialog*>())
        if (D->isVisible())
            D->reject();
}

void TEmbeddedWB::LeaveUse()
{
    // The last of the control's own frames is still on the stack: it goes when the loop below
    // them runs again.
    if (--FInUse == 0 && FReleased)
        deleteLater();
}

void TEmbeddedWB::WindowCloseRequested()
{
    bool CanClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, CanClose);
    // A refused close keeps the page.
    if (CanClose && OnClose)
        OnClose(this);
}

void TEmbeddedWB::SetZoom(int Value)
{
    static const double Factors[] = {0.7, 0.85, 1.0, 1.15, 1.3};
    FTextSize = std::clamp(Value, ZoomRangeLow(), ZoomRangeHigh());
    setZoomFactor(Factors[FTextSize]);
}
