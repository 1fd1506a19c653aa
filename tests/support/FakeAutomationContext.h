/*
 * Keeps the state of a main window in plain public members, so a test can prepare them, hand the
 * object to automation code and read back what changed. Tab operations take an index into Pages,
 * while NewPage answers with an ID; PageID leads from the one to the other. Dialogs and bookmark
 * saves are logged or counted and return an answer chosen beforehand.
 */
#pragma once
// A main window for the automation object: tabs as a list of pages with their state, and the
// user's answers to dialogs set by the test.

#include "browser/automation/AutomationContext.h"

#include <QStringList>
#include <vector>

// Page lookups go through at(), so an index outside Pages, including the initial Active of -1,
// throws std::out_of_range.
class TFakeAutomationContext : public TAutomationContext {
public:
    struct TPage {
        int32_t ID = 0;
        QString URL;
        QString Title;
        uint32_t Securities = 0x7F;
        bool Lock = false;
        bool Read = false;
        int32_t Refresh = 0;
        bool Busy = false;
        QString Text;  // what FindText finds in
    };
    // Builds an entry to push into Pages; whatever is not passed keeps its default, so the page is
    // unlocked, unread and idle.
    static TPage Page(int32_t ID, const QString& URL, const QString& Title)
    {
        TPage P;
        P.ID = ID;
        P.URL = URL;
        P.Title = Title;
        return P;
    }

    bool AllowScript() const override { return Allow; }
    QString AddressText() const override { return Address; }
    void SetAddressText(const QString& Text) override { Address = Text; }
    QString SearchText() const override { return SearchBox; }
    void SetSearchText(const QString& Text) override { SearchBox = Text; }
    int TabCount() const override { return int(Pages.size()); }
    int32_t PageID(int Index) const override { return Pages.at(size_t(Index)).ID; }
    int ActiveIndex() const override { return Active; }
    void SetActiveIndex(int Index) override { Active = Index; }
    QString PageURL(int Index) const override { return Pages.at(size_t(Index)).URL; }
    QString PageTitle(int Index) const override { return Pages.at(size_t(Index)).Title; }
    bool IsBusy(int Index) const override { return Pages.at(size_t(Index)).Busy; }
    void NavigatePage(int Index, const QString& URL) override { Pages.at(size_t(Index)).URL = URL; }
    // The prefix shows a test which navigation call was used: "a" is stored as "direct:a", where
    // NavigatePage stores "a".
    void NavigatePageDirect(int Index, const QString& URL) override { Pages.at(size_t(Index)).URL = QStringLiteral("direct:") + URL; }
    int32_t NewPage(const QString& URL, bool Activate) override
    {
        // A refusal answers 0 and leaves Pages, Active and NextID as they were.
        if (RefuseNewPages)
            return 0;
        TPage Page;
        Page.ID = NextID;
        Page.URL = URL;
        Pages.push_back(Page);
        if (Activate)
            Active = int(Pages.size()) - 1;
        // Returns the ID just stored, then advances: the first page gets 100, the next 101. Pages
        // pushed directly by a test do not advance NextID, so their IDs should stay clear of that
        // range.
        return NextID++;
    }
    void ClosePage(int Index) override
    {
        // A locked page stays, without any report. After a removal the later pages move down one
        // index but keep their IDs.
        if (!Pages.at(size_t(Index)).Lock)
            Pages.erase(Pages.begin() + Index);
    }
    uint32_t Securities(int Index) const override { return Pages.at(size_t(Index)).Securities; }
    void SetSecurities(int Index, uint32_t S) override { Pages.at(size_t(Index)).Securities = S; }
    bool NavigateLock(int Index) const override { return Pages.at(size_t(Index)).Lock; }
    void SetNavigateLock(int Index, bool Lock) override { Pages.at(size_t(Index)).Lock = Lock; }
    bool IsRead(int Index) const override { return Pages.at(size_t(Index)).Read; }
    int32_t AutoRefresh(int Index) const override { return Pages.at(size_t(Index)).Refresh; }
    void SetAutoRefresh(int Index, int32_t Seconds) override { Pages.at(size_t(Index)).Refresh = Seconds; }
    void FindText(int Index, const QString& Text, std::function<void(bool Found)> Found) override
    {
        // The answer arrives before FindText returns. The match is case-sensitive, and an empty
        // Text is found in every page.
        Found(Pages.at(size_t(Index)).Text.contains(Text));
    }
    // With Active 1 and "cat" in SearchBox the entry is "1:cat".
    void HighlightActive() override { Highlighted.append(QStringLiteral("%1:%2").arg(Active).arg(SearchBox)); }
    QString BookmarkFileName() const override { return Bookmarks; }
    void OpenBookmarkFile(const QString& FileName) override { Bookmarks = FileName; }
    bool SaveBookmarkFile() override
    {
        // Counted before the result is known, so failed saves count too.
        ++Saves;
        return SaveWorks;
    }
    void SaveRecentlyClosed() override { ++ClosedSaves; }
    void AddSearchText(const QString& Text) override { History.append(Text); }
    QString ProgramPath() const override { return QStringLiteral("/prog/"); }
    QString DataPath() const override { return Data; }
    QString VersionText() const override { return Version; }
    QString UserAgent() const override { return Agent; }
    void SetUserAgent(const QString& A) override { Agent = A; }
    int64_t WindowHandle() const override { return 4242; }
    bool ShiftDown() const override { return false; }
    bool CtrlDown() const override { return true; }
    bool AltDown() const override { return false; }
    void Beep() override { ++Beeps; }
    int MessageBox(const QString& Text, const QString& Title, int32_t Flags) override
    {
        Boxes.append(QStringLiteral("%1|%2|%3").arg(Text, Title).arg(Flags));
        return BoxAnswer;
    }
    bool InputBox(const QString& Caption, const QString& Prompt, const QString& Default, QString& Text) override
    {
        Inputs.append(Caption + u'|' + Prompt + u'|' + Default);
        // Text is filled even when Confirm is false, so only the return value tells a cancelled
        // dialog.
        Text = Typed;
        return Confirm;
    }

    bool Allow = true;
    QString Address, SearchBox, Bookmarks = QStringLiteral("/data/Bookmark.xml"), Data = QStringLiteral("/data/"),
                                Version = QStringLiteral("2.0.1.5"), Agent;
    std::vector<TPage> Pages;
    // No page is active until a test or NewPage with Activate sets this.
    int Active = -1;
    int32_t NextID = 100;
    bool RefuseNewPages = false;
    bool SaveWorks = true;
    int Saves = 0, ClosedSaves = 0, Beeps = 0, BoxAnswer = 1;
    QStringList Highlighted, History, Boxes, Inputs;
    QString Typed;
    bool Confirm = true;
};
