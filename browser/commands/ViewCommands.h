#pragma once
// The view commands of the active page: scrolling, the text size, the percentage zoom of the
// body, the user style sheet and the focus to the document. The custom zoom asks its factor
// through a replaceable hook, so tests answer it without a dialog.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class TCommandHandlers;
class TEmbeddedWB;
class TformMain;
struct TCommandInvocation;

// The factor a user typed for the custom zoom, read in the user's locale or as a C-locale
// number; absent unless it lies from 0.1 to 10 inclusive.
std::optional<double> ParseCustomZoom(const QString& Text);

// How a scroll command moves the page.
enum class TPageScroll { Top, Bottom, PageUp, PageDown };

class TViewCommands {
public:
    explicit TViewCommands(TformMain& Main);

    // The custom zoom's input box: false when cancelled, else Text holds the answer; by
    // default the box "ズーム倍率の入力".
    std::function<bool(QWidget* Parent, QString& Text)> AskZoom;

    void actionBrowserScrollExecute(TPageScroll Scroll);
    void actionBrowserFontSizeToSmallExecute(bool Bigger);
    // The five fixed text sizes: the state key mod 10.
    void actionBrowserZoomExecute(const TCommandInvocation& I);
    void actionBrowserZoomInExecute(int Delta);
    // The fixed zooms: the percentage is the table's number.
    void actionBrowserZoomPercentExecute(const TCommandInvocation& I);
    void actionBrowserZoomCustomExecute();
    void actionBrowserStyleSheetDefaultExecute();
    void actionBrowserStyleSheetDisableExecute();
    void actionFocusToDocumentExecute();
    // An item of the style-sheet menu: the file Caption of the data folder's css folder becomes
    // the active page's user style sheet; a missing file does nothing.
    void StyleSheetMenuClick(const QString& Caption);

private:
    TEmbeddedWB* Active() const;
    TformMain& Main;
};

// Gives every style sheet of Browser's document the user style sheet Sheet: the page's own
// sheets are switched off and Sheet goes in as one style element of the program's own. An
// empty Sheet gives the page its own styles back.
void ApplyPageStyleSheet(TEmbeddedWB* Browser, const QString& Sheet);

std::shared_ptr<TViewCommands> RegisterViewCommands(TCommandHandlers& Table, TformMain& Main);
