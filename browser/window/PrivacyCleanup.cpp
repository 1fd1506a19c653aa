/*
 * Deletes the kinds of browsing data selected by the bits of Flags, one step after another, and
 * returns the error texts for the caller to log or show. Each step handles both the live object in
 * the window or its stores and the file behind it, so that old entries do not linger in either. A
 * step that throws adds its message to the list and the following steps still run.
 */
#include "browser/window/PrivacyCleanup.h"

#include "browser/frame/HistoryView.h"
#include "browser/frame/MainFrame.h"
#include "browser/pages/IECache.h"
#include "browser/pages/SecurityZone.h"
#include "browser/window/Main.h"
#include "settings/WendlarixOptions.h"

#include <QComboBox>
#include <QFile>
#include <QLoggingCategory>

namespace {

// Removes a file of the data folder; a missing one is no error.
void RemoveDataFile(const QString& Data, const QString& Name, QStringList& Errors)
{
    // Without a data folder the bare name would point into the current working directory.
    if (Data.isEmpty())
        return;
    QFile F(Data + Name);
    if (F.exists() && !F.remove())
        Errors.append(QStringLiteral("%1: %2").arg(Data + Name, F.errorString()));
}

// Runs Step; what it raises becomes the step's error.
template <class F>
void RunStep(const QString& Name, QStringList& Errors, F&& Step)
{
    try {
        // What the step did before an exception stays done; nothing is rolled back.
        Step();
    } catch (const std::exception& E) {
        Errors.append(Name + QStringLiteral(": ") + QString::fromUtf8(E.what()));
    }
}

}  // namespace

QStringList RunPrivacyCleanup(TformMain& Main, uint8_t Flags, bool AtExit)
{
    QStringList Errors;
    const QString Data = Main.DataPath();
    TMainStores& Stores = Main.Stores();
    QWebEngineProfile* Profile = nullptr;
    // Without a security zone object the profile stays null and is handed on as such to the
    // history and cache steps.
    if (const TIESecurityZone* Z = TIESecurityZone::Of(Main))
        Profile = Z->Profile();

    if (Flags & dfAddressBar)
        RunStep(QStringLiteral("AddressList.ini"), Errors, [&] {
            // The combo box is found by its object name; if there is none, the file is still
            // removed.
            if (auto* Combo = Main.findChild<QComboBox*>(QStringLiteral("comboAddress")))
                Combo->clear();
            RemoveDataFile(Data, QStringLiteral("AddressList.ini"), Errors);
        });
    if (Flags & dfHistory)
        RunStep(QStringLiteral("History.dat"), Errors, [&] {
            // The view lets go of the records before the list frees them.
            Main.Frame().History().Clear();
            if (TBrowserHistoryList* H = Stores.HistoryList()) {
                H->Clear();
                // The emptied list is written over the old file rather than the file being
                // deleted.
                if (!Data.isEmpty())
                    H->Save(Data + QStringLiteral("History.dat"));
            }
        });
    if (Flags & dfSearchText)
        RunStep(QStringLiteral("SearchText.xml"), Errors, [&] {
            if (TSearchTextTree* T = Stores.SearchTextTree())
                T->Clear();
            RemoveDataFile(Data, QStringLiteral("SearchText.xml"), Errors);
        });
    if (Flags & dfRecentry)
        RunStep(QStringLiteral("Recentry.xml"), Errors, [&] {
            if (TBrowserRecentryList* R = Stores.RecentryList()) {
                R->Clear();
                R->Changed = true;
                // Told only after the list is empty, so the frame refreshes from the cleared
                // state.
                Main.Frame().RecentryChanged();
                if (!Data.isEmpty())
                    R->Save(Data + QStringLiteral("Recentry.xml"));
            }
        });
    if (Flags & dfIEHistory)
        RunStep(QStringLiteral("visited links"), Errors, [&] {
            TUrlHistory History(Profile);
            History.AtExit = AtExit;
            History.ClearHistory();
        });
    // One cache component for both: the address entries first, then the cookies.
    if (Flags & (dfIETemporary | dfIECookie)) {
        // SearchPattern selects what ClearAll removes, so each step sets it just before its own
        // call; with both flags set the one object clears twice.
        TIECache Cache(Profile);
        Cache.AtExit = AtExit;
        if (Flags & dfIETemporary)
            RunStep(QStringLiteral("cache"), Errors, [&] {
                Cache.SearchPattern = spUrl;
                Cache.ClearAll();
            });
        if (Flags & dfIECookie)
            RunStep(QStringLiteral("cookies"), Errors, [&] {
                Cache.SearchPattern = spCookies;
                Cache.ClearAll();
            });
    }
    if (Flags & dfVisitCount)
        RunStep(QStringLiteral("visit counts"), Errors, [&] {
            TBookmarkMenuTree* Tree = Stores.BookmarkTree();
            // Leaves only this step, not the whole clean-up.
            if (!Tree)
                return;
            // The tree may hold other kinds of nodes; the cast passes over those that are not
            // bookmark items.
            for (int K = 0; K < Tree->Count(); ++K)
                if (auto* Item = dynamic_cast<TBookmarkItemNode*>(Tree->Nodes(K)))
                    Item->VisitCount = 0;
            // Saved even when no bookmark had been visited.
            QString Error;
            // A failed save is reported by its text, while the counts in memory stay at zero.
            if (!Stores.SaveBookmarkFile(Error))
                Errors.append(Error);
        });
    return Errors;
}

void LogPrivacyErrors(const QStringList& Errors)
{
    // One warning for each entry; an empty list logs nothing.
    for (const QString& E : Errors)
        qWarning("privacy clean-up: %s", qPrintable(E));
}
