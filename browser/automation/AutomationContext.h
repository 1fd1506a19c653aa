#pragma once
// What the automation object needs of the main window. Pages are named by tab index here; the
// object turns the page IDs its callers use into indexes itself. The window answers through
// TWindowAutomation (WindowAutomation.h); tests answer through a fake.

#include <QString>
#include <cstdint>
#include <functional>

class TAutomationContext {
public:
    virtual ~TAutomationContext() = default;

    // The option General/AllowScript, read at every call.
    virtual bool AllowScript() const = 0;

    // --- the address and search-text boxes
    virtual QString AddressText() const = 0;
    virtual void SetAddressText(const QString& Text) = 0;
    virtual QString SearchText() const = 0;
    virtual void SetSearchText(const QString& Text) = 0;

    // --- tabs and their pages
    virtual int TabCount() const = 0;
    // The page ID of the page of tab Index (0 <= Index < TabCount()).
    virtual int32_t PageID(int Index) const = 0;
    // -1 when no tab is active.
    virtual int ActiveIndex() const = 0;
    virtual void SetActiveIndex(int Index) = 0;
    virtual QString PageURL(int Index) const = 0;
    virtual QString PageTitle(int Index) const = 0;
    virtual bool IsBusy(int Index) const = 0;
    // Navigates through the window's navigation (ignored addresses, the script suffix, bare words).
    virtual void NavigatePage(int Index, const QString& URL) = 0;
    // The page's own navigation, nothing of the window's in between.
    virtual void NavigatePageDirect(int Index, const QString& URL) = 0;
    // A new tabbed page navigated to URL; its ID, 0 when no page could be made.
    virtual int32_t NewPage(const QString& URL, bool Activate) = 0;
    // As the close-tab command: a navigate-locked page stays.
    virtual void ClosePage(int Index) = 0;
    // The security set, bits as TBrowserSecurity (1 scripts ... $40 videos).
    virtual uint32_t Securities(int Index) const = 0;
    virtual void SetSecurities(int Index, uint32_t Securities) = 0;
    virtual bool NavigateLock(int Index) const = 0;
    virtual void SetNavigateLock(int Index, bool Lock) = 0;
    virtual bool IsRead(int Index) const = 0;
    virtual int32_t AutoRefresh(int Index) const = 0;
    virtual void SetAutoRefresh(int Index, int32_t Seconds) = 0;
    // Finds Text forward from the current selection; Found is called once, later or at once.
    virtual void FindText(int Index, const QString& Text, std::function<void(bool Found)> Found) = 0;
    // The highlight command on the active page with the search-text box's words.
    virtual void HighlightActive() = 0;

    // --- files and stores
    virtual QString BookmarkFileName() const = 0;
    virtual void OpenBookmarkFile(const QString& FileName) = 0;
    // True when the bookmark file was written or had nothing to write.
    virtual bool SaveBookmarkFile() = 0;
    virtual void SaveRecentlyClosed() = 0;
    // Adds Text to the search-text history with the current search engine.
    virtual void AddSearchText(const QString& Text) = 0;
    // Folders end with "/"; the data folder is empty when the window has none.
    virtual QString ProgramPath() const = 0;
    virtual QString DataPath() const = 0;
    virtual QString VersionText() const = 0;
    virtual QString UserAgent() const = 0;
    virtual void SetUserAgent(const QString& Agent) = 0;
    virtual int64_t WindowHandle() const = 0;

    // --- the user
    virtual bool ShiftDown() const = 0;
    virtual bool CtrlDown() const = 0;
    virtual bool AltDown() const = 0;
    virtual void Beep() = 0;
    // A message box with the style bits of Flags (buttons, icon, default button); the button
    // pressed as IDOK 1 ... IDNO 7.
    virtual int MessageBox(const QString& Text, const QString& Title, int32_t Flags) = 0;
    // True when confirmed; Text is what was typed.
    virtual bool InputBox(const QString& Caption, const QString& Prompt, const QString& Default, QString& Text) = 0;
};
