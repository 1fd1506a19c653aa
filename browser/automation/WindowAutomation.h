/*
 * Turns calls on a general context interface into work on one live window and keeps no copy of its
 * pages or settings. Pages are named by zero-based tab position, which holds only until the tabs
 * change; PageID() gives a caller something to recognise a page by afterwards. Where a page or
 * option looked up is missing, readers answer a neutral value such as 0, -1, false or an empty
 * text, and setters skip the work. OpenBookmarkFile() differs: it reports a refusal by throwing.
 */
#pragma once
// The automation context of the main window: its page set, web search, stores and options.

#include "browser/automation/AutomationContext.h"

class TformMain;
class TEmbeddedWB;
class QWidget;

class TWindowAutomation : public TAutomationContext {
public:
    // Only a reference is kept, so the window must outlive this object.
    explicit TWindowAutomation(TformMain& Main) : FMain(Main) {}

    bool AllowScript() const override;
    QString AddressText() const override;
    void SetAddressText(const QString& Text) override;
    QString SearchText() const override;
    void SetSearchText(const QString& Text) override;
    int TabCount() const override;
    int32_t PageID(int Index) const override;
    int ActiveIndex() const override;
    void SetActiveIndex(int Index) override;
    QString PageURL(int Index) const override;
    QString PageTitle(int Index) const override;
    bool IsBusy(int Index) const override;
    void NavigatePage(int Index, const QString& URL) override;
    void NavigatePageDirect(int Index, const QString& URL) override;
    // Returns the new page's ID, not its position, or 0 when no page could be made.
    int32_t NewPage(const QString& URL, bool Activate) override;
    void ClosePage(int Index) override;
    uint32_t Securities(int Index) const override;
    void SetSecurities(int Index, uint32_t Securities) override;
    bool NavigateLock(int Index) const override;
    void SetNavigateLock(int Index, bool Lock) override;
    bool IsRead(int Index) const override;
    int32_t AutoRefresh(int Index) const override;
    void SetAutoRefresh(int Index, int32_t Seconds) override;
    // Found may be called before this returns, so what it uses must be ready before the call.
    void FindText(int Index, const QString& Text, std::function<void(bool Found)> Found) override;
    void HighlightActive() override;
    QString BookmarkFileName() const override;
    void OpenBookmarkFile(const QString& FileName) override;
    bool SaveBookmarkFile() override;
    void SaveRecentlyClosed() override;
    void AddSearchText(const QString& Text) override;
    QString ProgramPath() const override;
    QString DataPath() const override;
    QString VersionText() const override;
    QString UserAgent() const override;
    void SetUserAgent(const QString& Agent) override;
    int64_t WindowHandle() const override;
    bool ShiftDown() const override;
    bool CtrlDown() const override;
    bool AltDown() const override;
    void Beep() override;
    int MessageBox(const QString& Text, const QString& Title, int32_t Flags) override;
    bool InputBox(const QString& Caption, const QString& Prompt, const QString& Default, QString& Text) override;

private:
    // The pointer is looked up for one call and not stored, since a page can be closed between
    // calls.
    TEmbeddedWB* Tab(int Index) const;

    TformMain& FMain;
};

// The Windows message-box style bits of Flags (buttons in the low nibble, icon in the next) as
// a Qt message box, and its answer as IDOK 1, IDCANCEL 2, IDABORT 3, IDRETRY 4, IDIGNORE 5,
// IDYES 6, IDNO 7.
int ShowStyledMessageBox(QWidget* Owner, const QString& Text, const QString& Title, int32_t Flags);
