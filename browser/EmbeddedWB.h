#pragma once
// The page host control: one web view with its own page object, the navigation and document
// calls the main window uses and the host events it answers. Every event handler runs inside a
// guard: what it raises goes to the application's exception handler and never into the engine.

#include "settings/BrowserSecurities.h"

#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdint>
#include <functional>

class TEmbeddedWB;
class QWebEngineProfile;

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
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel Level, const QString& Message, int LineNumber,
                                  const QString& SourceID) override;

private:
    TEmbeddedWB* FOwner;
};


class TEmbeddedWB : public QWebEngineView {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TEmbeddedWB* Sender)>;
    using TTitleChangeEvent = std::function<void(TEmbeddedWB* Sender, const QString& Text)>;
    using TDocumentCompleteEvent = std::function<void(TEmbeddedWB* Sender, const QUrl& URL, bool Ok)>;
    using TCloseQueryEvent = std::function<void(TEmbeddedWB* Sender, bool& CanClose)>;
    using TScriptErrorEvent = std::function<void(TEmbeddedWB* Sender, int Line, const QString& Message)>;

    TEmbeddedWB(QWebEngineProfile* Profile, QWidget* Parent = nullptr);
    ~TEmbeddedWB() override;

    // Loads URL (an address as the user gave it; a file path becomes a file address).
    void NavigateTo(const QString& URL);
    // The address last asked for, before the engine has committed it.
    const QUrl& NavigatedURL() const { return FNavigatedURL; }
    QString DocumentTitle() const;
    QString LocationURL() const { return url().toString(); }

    // The security set of the page; takes effect at the next load (see Reload).
    uint32_t Securities() const { return FSecurities; }
    void SetSecurities(uint32_t Value);
    // Script dialogs are answered silently (alert: nothing, confirm: false, prompt: cancelled).
    bool Silent() const { return FSilent; }
    void SetSilent(bool Value) { FSilent = Value; }

    TEmbeddedWBPage* WBPage() const { return FPage; }

    // --- host events
    TTitleChangeEvent OnTitleChange;
    TDocumentCompleteEvent OnDocumentComplete;
    TCloseQueryEvent OnCloseQuery;
    TScriptErrorEvent OnScriptError;
    // The page asked to close and the close query agreed.
    TNotifyEvent OnClose;

    // Runs F and hands anything it raises to the application's exception handler.
    template <class F>
    static void Guard(F&& Fn)
    {
        try {
            Fn();
        } catch (const std::exception& E) {
            HandleException(E);
        } catch (...) {
            HandleUnknown();
        }
    }

private:
    friend class TEmbeddedWBPage;
    static void HandleException(const std::exception& E);
    static void HandleUnknown();
    void WindowCloseRequested();

    TEmbeddedWBPage* FPage;
    QUrl FNavigatedURL;
    uint32_t FSecurities = AllBrowserSecurities;
    bool FSilent = true;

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
