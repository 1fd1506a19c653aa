#pragma once
// The main area beside the side bar (`panelMain`): the headline panel (`panelHeadline` with its
// sheet stack `pagesHeadline`) and the browser area (`panelControls` with `pagesControls`, whose
// sheet `pageBrowser` holds the tab strips and the pages), split by `Splitter2`: stacked, the
// browser area below, or side by side in the vertical style, the headline on the left. The
// headline's sheets are added at run time, each with the tag of the side-bar page it belongs to.
// The states change only through the functions below; the layout commands call them.

#include <QWidget>

class QSplitter;
class QStackedWidget;

class TMainPanels : public QWidget {
    Q_OBJECT
public:
    // PagePanel (the tab strips and the pages) becomes the sheet `pageBrowser`.
    TMainPanels(QWidget* PagePanel, QWidget* Parent);

    // --- headline sheets
    QStackedWidget* Headline() const { return pagesHeadline; }
    int HeadlineCount() const;
    // Sheet goes into the headline stack under Tag; the headline owns it from here on.
    void AddHeadlineSheet(QWidget* Sheet, int Tag);
    // The first sheet with Tag becomes the shown one; false (and no change) when none has it.
    bool ShowHeadlineForTag(int Tag);
    int ActiveHeadlineTag() const;

    // --- the browser area's sheets
    QStackedWidget* Controls() const { return pagesControls; }
    QWidget* BrowserSheet() const { return pageBrowser; }
    int ControlsActivePageIndex() const;
    // Nothing for an index outside the sheets.
    void SetControlsActivePageIndex(int Index);
    bool ShowsBrowserSheet() const;

    // --- states
    // What the layout holds: a hidden panel is kept hidden whatever its sheets; a shown headline
    // without a sheet takes no room while the browser area is shown.
    bool HeadlineVisible() const { return FHeadlineVisible; }
    void SetHeadlineVisible(bool Value);
    bool ControlsVisible() const { return FControlsVisible; }
    void SetControlsVisible(bool Value);
    bool SplitterVisible() const { return FHeadlineVisible && FControlsVisible; }
    // Headline and browser area side by side.
    bool VerticalStyle() const { return FVerticalStyle; }
    void SetVerticalStyle(bool Value);
    // The browser area's height (stacked) or width (vertical style) while both are shown; the
    // last size it had otherwise.
    int ControlsSize() const;
    void SetControlsSize(int Size);
    QSplitter* Splitter() const { return Splitter2; }

    // The remembered sizes: `Splitter2`'s Tag (the browser area's size while it fills the main
    // area), `panelHeadline`'s (its stacked height) and `panelControls`' (its width side by side).
    int Splitter2Tag = 280;
    int HeadlineTag = 0;
    int ControlsTag = 0;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void ApplyVisibility();
    void ApplySize();

    QSplitter* Splitter2 = nullptr;
    QWidget* panelHeadline = nullptr;
    QStackedWidget* pagesHeadline = nullptr;
    QWidget* panelControls = nullptr;
    QStackedWidget* pagesControls = nullptr;
    QWidget* pageBrowser = nullptr;
    bool FHeadlineVisible = true;
    bool FControlsVisible = true;
    bool FVerticalStyle = false;
    // The browser area's wanted size, kept while the splitter cannot show it.
    int FControlsSize = 280;
};
