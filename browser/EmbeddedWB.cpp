/*
 * Ties a web view to its page object and turns engine callbacks into the host's optional handlers.
 * The page asks its owner whether script dialogs may show and passes console errors on to it,
 * while title, load and close signals arrive through connections made in the constructor. Handlers
 * run inside Guard, so an exception ends in the application's handler instead of unwinding into
 * the engine. Security bits and the text-size step are kept in the control and translated into
 * engine settings.
 */
#include "browser/EmbeddedWB.h"

#include "platform/AppException.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <algorithm>
#include <stdexcept>

TEmbeddedWBPage::TEmbeddedWBPage(QWebEngineProfile* Profile, TEmbeddedWB* Owner)
    : QWebEnginePage(Profile, Owner), FOwner(Owner)
{
}

void TEmbeddedWBPage::javaScriptAlert(const QUrl& SecurityOrigin, const QString& Msg)
{
    if (!FOwner->Silent())
        QWebEnginePage::javaScriptAlert(SecurityOrigin, Msg);
}

bool TEmbeddedWBPage::javaScriptConfirm(const QUrl& SecurityOrigin, const QString& Msg)
{
    return FOwner->Silent() ? false : QWebEnginePage::javaScriptConfirm(SecurityOrigin, Msg);
}

bool TEmbeddedWBPage::javaScriptPrompt(const QUrl& SecurityOrigin, const QString& Msg, const QString& DefaultValue,
                                       QString* Result)
{
    return FOwner->Silent() ? false : QWebEnginePage::javaScriptPrompt(SecurityOrigin, Msg, DefaultValue, Result);
}

void TEmbeddedWBPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel Level, const QString& Message,
                                               int LineNumber, const QString& SourceID)
{
    if (Level != ErrorMessageLevel || !FOwner->OnScriptError)
        return;
    TEmbeddedWB::Guard([&] { FOwner->OnScriptError(FOwner, LineNumber, Message); });
}

TEmbeddedWB::TEmbeddedWB(QWebEngineProfile* Profile, QWidget* Parent)
    : QWebEngineView(Parent), FPage(new TEmbeddedWBPage(Profile, this))
{
    setPage(FPage);
    // Applies the field's initial value, so the engine's settings agree with Securities() from the
    // start; FPage must already be set.
    SetSecurities(FSecurities);
    connect(FPage, &QWebEnginePage::titleChanged, this, [this](const QString& Title) {
        if (OnTitleChange)
            Guard([&] { OnTitleChange(this, Title); });
    });
    connect(FPage, &QWebEnginePage::loadFinished, this, [this](bool Ok) {
        if (OnDocumentComplete)
            Guard([&] { OnDocumentComplete(this, FPage->url(), Ok); });
    });
    // One guard covers both close handlers: if the close query throws, OnClose is not called.
    connect(FPage, &QWebEnginePage::windowCloseRequested, this, [this] { Guard([&] { WindowCloseRequested(); }); });
}

TEmbeddedWB::~TEmbeddedWB()
{
    // No engine callback reaches a half-destroyed control; the page, a child of the view, goes
    // with it.
    OnTitleChange = nullptr;
    OnDocumentComplete = nullptr;
    OnCloseQuery = nullptr;
    OnScriptError = nullptr;
    OnClose = nullptr;
    FPage->disconnect(this);
}

void TEmbeddedWB::HandleException(const std::exception& E)
{
    ApplicationHandleException(E);
}

void TEmbeddedWB::HandleUnknown()
{
    ApplicationHandleException(std::runtime_error("unknown exception in a page event"));
}

void TEmbeddedWB::NavigateTo(const QString& URL)
{
    // Input without a scheme is taken as a path below the current directory, even when no such
    // file exists.
    FNavigatedURL = QUrl::fromUserInput(URL, QDir::currentPath(), QUrl::AssumeLocalFile);
    load(FNavigatedURL);
}

QString TEmbeddedWB::DocumentTitle() const
{
    return FPage->title();
}

void TEmbeddedWB::SetSecurities(uint32_t Value)
{
    FSecurities = Value & AllBrowserSecurities;
    QWebEngineSettings* S = FPage->settings();
    S->setAttribute(QWebEngineSettings::JavascriptEnabled, (FSecurities & SecurityBit(bsScript)) != 0);
    S->setAttribute(QWebEngineSettings::AutoLoadImages, (FSecurities & SecurityBit(bsDownloadImage)) != 0);
    // Plug-ins stand where Java and ActiveX stood.
    S->setAttribute(QWebEngineSettings::PluginsEnabled, (FSecurities & (SecurityBit(bsJava) | SecurityBit(bsRunActiveX))) != 0);
    // The sense is reversed here: a gesture is required only when both bits are clear, so either
    // sound or video alone lets media start by itself.
    S->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, (FSecurities & (SecurityBit(bsSound) | SecurityBit(bsVideo))) == 0);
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
    // The clamped step is also the index into Factors, so the table needs one entry for each step
    // of the range: 7 becomes 4 and gives 1.3, -1 becomes 0 and gives 0.7.
    FTextSize = std::clamp(Value, ZoomRangeLow(), ZoomRangeHigh());
    setZoomFactor(Factors[FTextSize]);
}
