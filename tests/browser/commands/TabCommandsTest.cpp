/*
 * Checks the tab commands and the tab list menu against an in-memory tab model, with no browser
 * window. A test builds the model from a short text, binds a TTabCommands to it by reference and
 * runs commands. It then compares the tabs left, the active tab, the target index, the closing
 * order and the questions asked, which the model records. Test data set on the model, such as the
 * answer to a question or the tab that fails to close, must be in place before the command runs.
 */
#include "browser/commands/TabCommands.h"

#include "settings/OptionIndexes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

using namespace OptionIndex::Confirm;

// Tabs as text: "A B* C+ D" is four tabs, B navigate-locked, C read. Closing follows the page
// set's rule: a locked tab stays; when the active tab closes, its left neighbour becomes active
// with SelectLeft (the right one when it was first), else its right neighbour (the left one
// when it was last).
class TFakeTabs : public ITabModel {
public:
    struct TTab {
        QString Name;
        bool Locked = false;
        bool Read = false;
    };

    // Active is taken unchecked, and -1 means no active tab. The starting tab is not marked as
    // read, unlike one reached through ActivateTab.
    explicit TFakeTabs(const QString& Text, int Active)
    {
        // Only the first character becomes the name. The marks are looked for anywhere in the
        // word, so "B*+" gives a tab B that is both locked and read. Empty text gives no tabs.
        for (const QString& Word : Text.split(u' ', Qt::SkipEmptyParts))
            Tabs.push_back({Word.left(1), Word.contains(u'*'), Word.contains(u'+')});
        FActive = Active;
        // Each question starts switched on. The entries must exist because ConfirmEnabled reads
        // with at(), which throws for an option that is not in the map.
        for (int Option : {CloseAll, CloseDeactiveAll, CloseLeftAll, CloseRightAll, CloseRead})
            Confirms[Option] = true;
    }

    // Writes the lock mark but not the read mark, so "A+ B*+ C" reads back as "A B* C". Expected
    // texts must leave out the "+".
    QString Text() const
    {
        QStringList Words;
        for (const TTab& T : Tabs)
            Words.append(T.Name + (T.Locked ? QStringLiteral("*") : QString()));
        return Words.join(u' ');
    }
    QString ActiveName() const { return FActive < 0 ? QString() : Tabs[size_t(FActive)].Name; }

    int TabCount() const override { return int(Tabs.size()); }
    int ActiveIndex() const override { return FActive; }
    int TargetIndex() const override { return Target; }
    void SetTargetIndex(int Index) override { Target = Index; }
    bool IsRead(int Index) const override { return Tabs.at(size_t(Index)).Read; }
    // Target is not adjusted when a tab closes. With "A B C" and target 2, closing A leaves the
    // target at 2 although two tabs remain, so a change of Target seen by a test comes from the
    // command.
    void CloseTab(int Index, bool SelectLeft) override
    {
        if (Index < 0 || Index >= TabCount())
            return;
        // Throws before anything is changed, so the failing tab is still in Tabs and missing from
        // Closed. This check comes before the lock check, so a locked tab can fail too.
        if (Tabs[size_t(Index)].Name == RaiseOn)
            throw std::runtime_error("close failed");
        if (Tabs[size_t(Index)].Locked)
            return;
        // Recorded only once the range and lock checks have passed, so a refused close leaves no
        // trace in Closed.
        Closed.append(Tabs[size_t(Index)].Name);
        // Next is counted in the numbering before the erase. Closing B of "A B C" while it is
        // active gives 0 with SelectLeft and 2 without; when the last remaining tab closes, both
        // ways give -1.
        int Next = FActive;
        if (Index == FActive) {
            if (SelectLeft)
                Next = Index > 0 ? Index - 1 : (TabCount() > 1 ? 1 : -1);
            else
                Next = Index + 1 < TabCount() ? Index + 1 : Index - 1;
        }
        Tabs.erase(Tabs.begin() + Index);
        // The tabs behind the erased one move down by one, so a later index must follow. In the
        // example 2 becomes 1, which is C, while 0 stays A. An active tab to the right of a closed
        // inactive one is kept the same way.
        FActive = Next > Index ? Next - 1 : Next;
    }
    void ActivateTab(int Index) override
    {
        if (Index >= 0 && Index < TabCount()) {
            FActive = Index;
            Tabs[size_t(Index)].Read = true;
        }
    }
    bool ShowsSeveralLines() const override { return SeveralLines; }
    void ScrollStrip(int Delta) override { Scrolled += Delta; }
    bool Destroying() const override { return IsDestroying; }
    bool ConfirmEnabled(int Option) const override { return Confirms.at(Option); }
    void SetConfirmEnabled(int Option, bool Value) override { Confirms[Option] = Value; }
    // AskAgain is set whatever the answer is, so a test can combine No with a ticked box.
    bool ConfirmWithCheck(const QString& Text, bool& AskAgain) override
    {
        Asked.append(Text);
        AskAgain = !TickBox;
        return AnswerYes;
    }

    std::vector<TTab> Tabs;
    int FActive = -1;
    // -1 stands for no target tab; the commands that use a target then work from the active tab.
    int Target = -1;
    bool SeveralLines = false;
    int Scrolled = 0;
    bool IsDestroying = false;
    bool AnswerYes = true;
    bool TickBox = false;
    QString RaiseOn;
    std::map<int, bool> Confirms;
    QStringList Asked;
    QStringList Closed;
};

using TRun = std::function<void(TTabCommands&)>;
// The commands are wrapped as values of one type so that the tables below can hold them. Next and
// Prev share one command and differ only in the sign of the step.
const TRun CloseLeft = [](TTabCommands& C) { C.actionBrowserTabCloseLeftExecute(); };
const TRun CloseRight = [](TTabCommands& C) { C.actionBrowserTabCloseRightExecute(); };
const TRun CloseOthers = [](TTabCommands& C) { C.actionBrowserTabCloseDeactiveAllExecute(); };
const TRun CloseAllTabs = [](TTabCommands& C) { C.actionBrowserTabCloseAllExecute(); };
const TRun CloseReadTabs = [](TTabCommands& C) { C.actionBrowserTabCloseReadExecute(); };
const TRun CloseTarget = [](TTabCommands& C) { C.actionBrowserTabCloseExecute(); };
const TRun CloseTargetLeft = [](TTabCommands& C) { C.actionBrowserTabClose2Execute(); };
const TRun CloseActive = [](TTabCommands& C) { C.actionTabControlCloseExecute(); };
const TRun Next = [](TTabCommands& C) { C.actionBrowserTabNextExecute(1); };
const TRun Prev = [](TTabCommands& C) { C.actionBrowserTabNextExecute(-1); };
const TRun ScrollLeft = [](TTabCommands& C) { C.actionScrollleftexecute(); };
const TRun ScrollRight = [](TTabCommands& C) { C.actionTabControlScrollRightExecute(); };

// Remaining is in the form Text() returns, without read marks. ActiveAfter is empty when no tab is
// active, and TargetAfter is -1 where the command resets the target.
struct TCase {
    const char* Name;
    const char* Tabs;
    int Active;
    int Target;
    TRun Run;
    const char* Remaining;
    const char* ActiveAfter;
    int TargetAfter;
    // The closed tabs in the order they closed.
    const char* Closed;
};

}  // namespace

// Which tabs each command closes, in which order, which tab is active afterwards and what
// becomes of the target tab; a locked tab refuses to close wherever it stands.
TEST(TabCommandsTest, CloseOrdersAndMovement)
{
    // Two rows traced. Closing all of "A B* C D E" with C active first closes the others from the
    // end: E, D, B refuses, A; then C itself, giving "E D A C". Closing the read ones of "A+ B*+ C
    // D+ E+" with E active passes over E at first, closes D, is refused by B, closes A and takes E
    // last, giving "D A E".
    const TCase Cases[] = {
        {"left of the target: A closes, the locked B at the front stops the rest", "A B* C D", 3, 3, CloseLeft, "B* C D",
         "D", -1, "A"},
        {"left of the active tab without a target", "A B C D E", 2, -1, CloseLeft, "C D E", "C", -1, "A B"},
        {"left of the first tab closes nothing", "A B C", 1, 0, CloseLeft, "A B C", "B", -1, ""},
        {"right of the target, from the last down", "A B* C D E", 4, 1, CloseRight, "A B*", "B", -1, "E D C"},
        {"right of the last tab closes nothing", "A B C", 0, 2, CloseRight, "A B C", "A", -1, ""},
        {"right skips a locked tab", "A B C* D", 0, -1, CloseRight, "A C*", "A", -1, "D B"},
        {"others of the active tab, from the last down", "A B* C D E", 2, -1, CloseOthers, "B* C", "C", -1, "E D A"},
        {"others of the target: the target becomes active first", "A B* C D E", 0, 3, CloseOthers, "B* D", "D", -1,
         "E C A"},
        {"all: the locked tab stays", "A B* C D E", 2, -1, CloseAllTabs, "B*", "B", -1, "E D A C"},
        {"all on the target", "A B C", 0, 1, CloseAllTabs, "", "", -1, "C A B"},
        {"read ones, then the active one; the target is neither used nor reset", "A+ B*+ C D+ E+", 4, 2, CloseReadTabs,
         "B* C", "C", 2, "D A E"},
        {"the target tab", "A B C", 0, 2, CloseTarget, "A B", "A", -1, "C"},
        {"the active tab, its right neighbour follows", "A B C", 1, -1, CloseTarget, "A C", "C", -1, "B"},
        {"the active tab, its left neighbour follows", "A B C", 1, -1, CloseTargetLeft, "A C", "A", -1, "B"},
        {"the first active tab with the left rule: the next one follows", "A B C", 0, -1, CloseTargetLeft, "B C", "B", -1,
         "A"},
        {"a locked target stays, the target is reset", "A B* C", 0, 1, CloseTarget, "A B* C", "A", -1, ""},
        {"the tab-strip button closes the active tab, not the target", "A B C", 0, 2, CloseActive, "B C", "B", 2, "A"},
        {"next wraps from the last to the first", "A B C", 2, -1, Next, "A B C", "A", -1, ""},
        {"next", "A B C", 0, -1, Next, "A B C", "B", -1, ""},
        {"previous wraps from the first to the last", "A B C", 0, -1, Prev, "A B C", "C", -1, ""},
        {"previous", "A B C", 2, -1, Prev, "A B C", "B", -1, ""},
        {"next without an active tab takes the first", "A B C", -1, -1, Next, "A B C", "A", -1, ""},
        {"next without tabs does nothing", "", -1, -1, Next, "", "", -1, ""},
        {"close left without tabs does nothing", "", -1, -1, CloseLeft, "", "", -1, ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFakeTabs Tabs(QString::fromUtf8(C.Tabs), C.Active);
        Tabs.Target = C.Target;
        TTabCommands Commands(Tabs);
        C.Run(Commands);
        EXPECT_EQ(Tabs.Text(), QString::fromUtf8(C.Remaining));
        EXPECT_EQ(Tabs.ActiveName(), QString::fromUtf8(C.ActiveAfter));
        EXPECT_EQ(Tabs.Target, C.TargetAfter);
        // The remaining tabs alone would not show the direction of closing, so the order is
        // compared as well.
        EXPECT_EQ(Tabs.Closed.join(u' '), QString::fromUtf8(C.Closed));
    }
}

// Each bulk close asks its own question while its option is on; the box's tick is stored at
// once, also when the answer is No, and No closes nothing.
TEST(TabCommandsTest, QuestionsAndTheirOptions)
{
    struct TQuestion {
        TRun Run;
        int Option;
        QString Text;
    };
    // Pairs each command with the option that switches its question and the text it must show.
    const TQuestion Questions[] = {
        {CloseAllTabs, CloseAll, TabCommandTexts::ConfirmCloseAll},
        {CloseOthers, CloseDeactiveAll, TabCommandTexts::ConfirmCloseDeactiveAll},
        {CloseLeft, CloseLeftAll, TabCommandTexts::ConfirmCloseLeftAll},
        {CloseRight, CloseRightAll, TabCommandTexts::ConfirmCloseRightAll},
        {CloseReadTabs, CloseRead, TabCommandTexts::ConfirmCloseRead},
    };
    struct TAnswer {
        bool Yes;
        bool Tick;
    };
    for (const TQuestion& Q : Questions)
        for (const TAnswer A : {TAnswer{false, false}, TAnswer{false, true}, TAnswer{true, false}, TAnswer{true, true}}) {
            SCOPED_TRACE(Q.Text.toStdString() + (A.Yes ? " yes" : " no") + (A.Tick ? " ticked" : ""));
            // The active tab is in the middle and all tabs are read, so each of the five commands
            // has something to close and a Yes must change the text.
            TFakeTabs Tabs(QStringLiteral("A+ B+ C+"), 1);
            Tabs.AnswerYes = A.Yes;
            Tabs.TickBox = A.Tick;
            TTabCommands Commands(Tabs);
            Q.Run(Commands);
            // Comparing the whole list also catches a second question, which matters for close all
            // because it runs the close of the others inside.
            EXPECT_EQ(Tabs.Asked, QStringList{Q.Text});
            EXPECT_EQ(Tabs.Confirms[Q.Option], !A.Tick);
            if (!A.Yes)
                EXPECT_EQ(Tabs.Text(), QStringLiteral("A B C"));
            else
                EXPECT_NE(Tabs.Text(), QStringLiteral("A B C"));

            // With the option off the command asks nothing and goes on.
            TFakeTabs Quiet(QStringLiteral("A+ B+ C+"), 1);
            // Only this one option is off. For close all the option of the inner close is still
            // on, so the empty Asked list below also shows that the inner question stays silent
            // here.
            Quiet.Confirms[Q.Option] = false;
            TTabCommands QuietCommands(Quiet);
            Q.Run(QuietCommands);
            EXPECT_TRUE(Quiet.Asked.isEmpty());
            EXPECT_NE(Quiet.Text(), QStringLiteral("A B C"));
        }
}

// Close all asks its own question only: the close of the others inside it is silenced and gets
// its question back afterwards, also when a close fails half-way; while the window is being
// destroyed neither asks.
TEST(TabCommandsTest, CloseAllSilencesTheInnerQuestionAndRestoresIt)
{
    TFakeTabs Tabs(QStringLiteral("A B* C D"), 0);
    TTabCommands Commands(Tabs);
    Commands.actionBrowserTabCloseAllExecute();
    EXPECT_EQ(Tabs.Asked, QStringList{TabCommandTexts::ConfirmCloseAll});
    EXPECT_TRUE(Tabs.Confirms[CloseDeactiveAll]);
    EXPECT_EQ(Tabs.Text(), QStringLiteral("B*"));

    TFakeTabs Failing(QStringLiteral("A B C D"), 0);
    // Closing runs from the end, so D is gone when C throws. A, B and C remain because tabs
    // already closed are not brought back, yet the inner question's option must be on again.
    Failing.RaiseOn = QStringLiteral("C");
    TTabCommands FailingCommands(Failing);
    EXPECT_THROW(FailingCommands.actionBrowserTabCloseAllExecute(), std::runtime_error);
    EXPECT_TRUE(Failing.Confirms[CloseDeactiveAll]);
    EXPECT_EQ(Failing.Text(), QStringLiteral("A B C"));

    TFakeTabs Closing(QStringLiteral("A B C"), 0);
    // All options are still on here, so it is the destroying state that keeps the questions away,
    // and the tabs close without an answer.
    Closing.IsDestroying = true;
    TTabCommands ClosingCommands(Closing);
    ClosingCommands.actionBrowserTabCloseAllExecute();
    EXPECT_TRUE(Closing.Asked.isEmpty());
    EXPECT_EQ(Closing.Text(), QString());
}

// The scroll buttons select the neighbour tab on a strip of several lines (no wrap) and scroll
// a single line by 16 pixels.
TEST(TabCommandsTest, ScrollButtons)
{
    TFakeTabs Line(QStringLiteral("A B C"), 1);
    TTabCommands LineCommands(Line);
    LineCommands.actionScrollleftexecute();
    // One step left gives minus one step; the two steps right that follow end at plus one step.
    // The active tab stays B throughout.
    EXPECT_EQ(Line.Scrolled, -TabStripScrollStep);
    LineCommands.actionTabControlScrollRightExecute();
    LineCommands.actionTabControlScrollRightExecute();
    EXPECT_EQ(Line.Scrolled, TabStripScrollStep);
    EXPECT_EQ(Line.ActiveName(), QStringLiteral("B"));

    TFakeTabs Lines(QStringLiteral("A B C"), 1);
    // From B the first step left reaches A and the second stays there. Three steps right then go
    // to B, to C and stay at C, with no pixel scrolling at all.
    Lines.SeveralLines = true;
    TTabCommands LinesCommands(Lines);
    LinesCommands.actionScrollleftexecute();
    EXPECT_EQ(Lines.ActiveName(), QStringLiteral("A"));
    LinesCommands.actionScrollleftexecute();
    EXPECT_EQ(Lines.ActiveName(), QStringLiteral("A"));
    LinesCommands.actionTabControlScrollRightExecute();
    LinesCommands.actionTabControlScrollRightExecute();
    LinesCommands.actionTabControlScrollRightExecute();
    EXPECT_EQ(Lines.ActiveName(), QStringLiteral("C"));
    EXPECT_EQ(Lines.Scrolled, 0);
}

// The tab list shows each caption as written (an "&" is no mnemonic), ticks the active tab,
// activates the tab at the chosen item's place, and a new fill replaces the old items.
TEST(TabCommandsTest, TabListMenu)
{
    QMenu Menu;
    int Activated = -1;
    FillTabListMenu(Menu, {QStringLiteral("R&D"), QStringLiteral("Two"), QStringLiteral("&&x")}, 1,
                    [&](int Index) { Activated = Index; });
    const QList<QAction*> Items = Menu.actions();
    ASSERT_EQ(Items.size(), 3);
    // Qt menus draw "&&" as one "&", so each "&" of a caption has to be doubled: "R&D" becomes
    // "R&&D" and "&&x" becomes "&&&&x".
    EXPECT_EQ(Items[0]->text(), QStringLiteral("R&&D"));
    EXPECT_EQ(Items[2]->text(), QStringLiteral("&&&&x"));
    EXPECT_FALSE(Items[0]->isChecked());
    EXPECT_TRUE(Items[1]->isChecked());
    Items[2]->trigger();
    EXPECT_EQ(Activated, 2);

    // Filled without a callback, so triggering the item at the end must simply return.
    FillTabListMenu(Menu, {QStringLiteral("Only")}, 0, nullptr);
    // The actions are fetched again because the refill replaced those held in Items, which must
    // not be used after it.
    ASSERT_EQ(Menu.actions().size(), 1);
    EXPECT_TRUE(Menu.actions()[0]->isChecked());
    Menu.actions()[0]->trigger();
}
