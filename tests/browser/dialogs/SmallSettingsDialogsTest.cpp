// The privacy-deletion, proxy-choice and page-security dialogs.
#include "browser/dialogs/PrivacyDeletion.h"
#include "browser/dialogs/ProxySelect.h"
#include "browser/dialogs/SecurityOptions.h"

#include "settings/BrowserProxy.h"
#include "settings/WendlarixOptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include "support/WhenShown.h"

#include <gtest/gtest.h>

namespace {
}  // namespace

// Each box answers its bit; Cancel answers 0 and the ticks still come back at the next opening.
TEST(SmallSettingsDialogsTest, PrivacyDeletionAnswersTheTickedBits)
{
    const uint32_t Bits[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
    const char* Names[8] = {"checkAddress",   "checkSearch",      "checkRecentry",  "checkHistory",
                            "checkIEHistory", "checkIETemporary", "checkIECookies", "checkVisitCount"};
    for (int I = 0; I < 8; ++I) {
        // A new option set for each pass, because the ticks are remembered in it: with a shared
        // one, the box ticked in the previous pass would come back and Checked() would not start
        // at 0.
        TWendlarixOptions O;
        // The step has to be queued before RunPrivacyDialog, which blocks in the modal dialog
        // until the step clicks a button.
        WhenShown<TformSelectPrivacyDeletion>([&](TformSelectPrivacyDeletion& D) {
            EXPECT_EQ(D.Checked(), 0u);
            D.findChild<QCheckBox*>(QString::fromLatin1(Names[I]))->setChecked(true);
            D.btnOK->click();
        });
        EXPECT_EQ(RunPrivacyDialog(nullptr, O), Bits[I]) << Names[I];
    }
    // One option set serves all three uses below, so that ticks can carry over from one opening to
    // the next.
    TWendlarixOptions O;
    WhenShown<TformSelectPrivacyDeletion>([](TformSelectPrivacyDeletion& D) {
        D.Boxes[6]->setChecked(true);
        D.Boxes[3]->setChecked(true);
        D.btnCancel->click();
    });
    EXPECT_EQ(RunPrivacyDialog(nullptr, O), 0u);
    WhenShown<TformSelectPrivacyDeletion>([](TformSelectPrivacyDeletion& D) {
        // The cancelled ticks are back: Boxes[3] gives 0x08 and Boxes[6] gives 0x40, together
        // 0x48. Clearing Boxes[3] leaves 0x40 for OK to answer.
        EXPECT_EQ(D.Checked(), 0x48u);
        D.Boxes[3]->setChecked(false);
        D.btnOK->click();
    });
    EXPECT_EQ(RunPrivacyDialog(nullptr, O), 0x40u);
    O.Tree()->SelectSection(u"PrivacyEditor"_qs);
    // Each default is the opposite of the expected value, so a key that was never written fails
    // the check.
    EXPECT_TRUE(O.Tree()->ReadBool(u"DeleteIECookie"_qs, false));
    EXPECT_FALSE(O.Tree()->ReadBool(u"DeleteHistory"_qs, true));
}

// The three openings share one list and build on each other: L.Current goes from "one" to "two" on
// the second OK and must survive the final Cancel.
TEST(SmallSettingsDialogsTest, ProxyChoiceAppliesTheCheckedRowOnly)
{
    TWendlarixOptions O;
    TBrowserProxyList& L = *O.Browser->ProxyList;
    for (const char16_t* T : {u"one", u"two"}) {
        auto R = NewProxyRecord();
        R->Title = QString::fromUtf16(T);
        R->HTTP = u"user:secret@"_qs + R->Title + u".example:8080"_qs;
        L.Add(std::move(R));
    }
    QStringList Applied;
    const auto Saved = SetProcessProxy;
    // SetProcessProxy outlives the test, while its replacement captures the local Applied. The
    // guard puts the saved function back on every exit, including the early return of a failed
    // ASSERT_EQ.
    const auto Restore = qScopeGuard([&] { SetProcessProxy = Saved; });
    SetProcessProxy = [&](const TProxySettings& S) { Applied << S.Text; };
    L.Current = u"one"_qs;
    // OK with no row checked changes nothing.
    WhenShown<TformProxySelect>([](TformProxySelect& D) {
        EXPECT_EQ(D.CheckedRow(), -1);
        EXPECT_FALSE(D.vtProxyList->topLevelItem(1)->text(1).contains(u"secret"));
        D.btnOK->click();
    });
    EXPECT_TRUE(RunProxySelect(nullptr, O));
    EXPECT_TRUE(Applied.isEmpty());
    EXPECT_EQ(L.Current, u"one");
    // Checking a second row clears the first: the rows are radio buttons.
    WhenShown<TformProxySelect>([](TformProxySelect& D) {
        D.vtProxyList->topLevelItem(0)->setCheckState(0, Qt::Checked);
        D.vtProxyList->topLevelItem(1)->setCheckState(0, Qt::Checked);
        EXPECT_EQ(D.vtProxyList->topLevelItem(0)->checkState(0), Qt::Unchecked);
        D.btnOK->click();
    });
    EXPECT_TRUE(RunProxySelect(nullptr, O));
    EXPECT_EQ(L.Current, u"two");
    // Applied collects over both openings, so a count of 1 means that only the OK with a checked
    // row applied a proxy.
    ASSERT_EQ(Applied.size(), 1);
    WhenShown<TformProxySelect>([](TformProxySelect& D) {
        D.vtProxyList->topLevelItem(0)->setCheckState(0, Qt::Checked);
        D.btnCancel->click();
    });
    EXPECT_FALSE(RunProxySelect(nullptr, O));
    EXPECT_EQ(L.Current, u"two");
    EXPECT_EQ(ProxyDisplayText(u"proxy.example:3128"_qs), u"proxy.example:3128");
    // Whatever stands before the @ becomes four asterisks; an address without a login, as above,
    // is shown unchanged.
    EXPECT_EQ(ProxyDisplayText(u"u:p@h:1"_qs), u"****@h:1");
}

TEST(SmallSettingsDialogsTest, PageSecuritySitsAbovePanelAndSetsCommandsOnOk)
{
    const auto Current = PageSecurityCommandNames(true);
    const auto Default = PageSecurityCommandNames(false);
    EXPECT_EQ(Current[0], u"actionSecurityCurrentScript");
    EXPECT_EQ(Current[3], u"actionSecurityCurrentDownloadActiveX");
    EXPECT_EQ(Default[6], u"actionSecurityDefaultVideo");
    // Parent of the actions created below, which deletes them when the test ends.
    QObject Owner;
    std::array<QAction*, 7> Commands{};
    for (size_t I = 0; I < 7; ++I) {
        Commands[I] = new QAction(Default[I], &Owner);
        Commands[I]->setCheckable(true);
        // Commands 0 and 4 start checked. Box 0 gets cleared, box 6 ticked and box 4 left alone,
        // which covers both directions of change and no change.
        Commands[I]->setChecked(I == 0 || I == 4);
    }
    const QRect Panel(300, 500, 24, 18);
    WhenShown<TformSetupSecurityOptions>([&](TformSetupSecurityOptions& D) {
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: with the panel's
        // top at 500, the dialog ends at row 499 and touches it without overlapping.
        EXPECT_EQ(D.geometry().bottom() + 1, Panel.top());
        EXPECT_EQ(D.geometry().left(), Panel.left());
        EXPECT_GE(D.width(), 202);
        EXPECT_EQ(D.Boxes[6]->text(), Default[6]);
        EXPECT_TRUE(D.Boxes[4]->isChecked());
        D.Boxes[0]->setChecked(false);
        D.Boxes[6]->setChecked(true);
        D.btnCancel->click();
    });
    EXPECT_FALSE(RunPageSecurityDialog(nullptr, Panel, Commands));
    // Cancel leaves the actions untouched, so the second opening starts from the same state and
    // repeats the same edits, this time with OK.
    EXPECT_TRUE(Commands[0]->isChecked());
    EXPECT_FALSE(Commands[6]->isChecked());
    WhenShown<TformSetupSecurityOptions>([&](TformSetupSecurityOptions& D) {
        D.Boxes[0]->setChecked(false);
        D.Boxes[6]->setChecked(true);
        D.btnOK->click();
    });
    EXPECT_TRUE(RunPageSecurityDialog(nullptr, Panel, Commands));
    EXPECT_FALSE(Commands[0]->isChecked());
    EXPECT_TRUE(Commands[4]->isChecked());
    EXPECT_TRUE(Commands[6]->isChecked());
}
