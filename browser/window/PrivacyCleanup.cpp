#include "browser/window/PrivacyCleanup.h"

#include "browser/frame/HistoryView.h"
#include "browser/frame/MainFrame.h"
#include "browser/pages/SecurityZone.h"
#include "browser/window/Main.h"
#include "settings/WendlarixOptions.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace {

// The engine files the asynchronous clears stand for, to remove after the profile is gone.
QStringList& FilesLeft()
{
    static QStringList Files;
    return Files;
}

void Remember(const QString& Path)
{
    if (!Path.isEmpty() && !FilesLeft().contains(Path))
        FilesLeft().append(Path);
}

// Removes a file of the data folder; a missing one is no error.
void RemoveDataFile(const QString& Data, const QString& Name, QStringList& Errors)
{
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
        Step();
    } catch (const std::exception& E) {
        Errors.append(Name + QStringLiteral(": ") + QString::fromUtf8(E.what()));
    }
}

}  // namespace

QStringList RunPrivacyCleanup(TformMain& Main, uint8_t Flags)
{
    QStringList Errors;
    const QString Data = Main.DataPath();
    TMainStores& Stores = Main.Stores();
    QWebEngineProfile* Profile = nullptr;
    if (const TIESecurityZone* Z = TIESecurityZone::Of(Main))
        Profile = Z->Profile();

    if (Flags & dfAddressBar)
        RunStep(QStringLiteral("AddressList.ini"), Errors, [&] {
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
                Main.Frame().RecentryChanged();
                if (!Data.isEmpty())
                    R->Save(Data + QStringLiteral("Recentry.xml"));
            }
        });
    if (Profile && (Flags & dfIEHistory))
        RunStep(QStringLiteral("visited links"), Errors, [&] {
            Profile->clearAllVisitedLinks();
            if (!Profile->isOffTheRecord())
                Remember(Profile->persistentStoragePath() + QStringLiteral("/Visited Links"));
        });
    if (Profile && (Flags & dfIETemporary))
        RunStep(QStringLiteral("cache"), Errors, [&] {
            // The engine's own clear is not used: it leaves every later load of the profile
            // stalled. The cache folder goes when the profile does, at the end of the program;
            // a profile off the record keeps no cache on disk.
            if (!Profile->isOffTheRecord())
                Remember(Profile->cachePath());
        });
    if (Profile && (Flags & dfIECookie))
        RunStep(QStringLiteral("cookies"), Errors, [&] {
            Profile->cookieStore()->deleteAllCookies();
            if (!Profile->isOffTheRecord()) {
                Remember(Profile->persistentStoragePath() + QStringLiteral("/Cookies"));
                Remember(Profile->persistentStoragePath() + QStringLiteral("/Cookies-journal"));
            }
        });
    if (Flags & dfVisitCount)
        RunStep(QStringLiteral("visit counts"), Errors, [&] {
            TBookmarkMenuTree* Tree = Stores.BookmarkTree();
            if (!Tree)
                return;
            for (int K = 0; K < Tree->Count(); ++K)
                if (auto* Item = dynamic_cast<TBookmarkItemNode*>(Tree->Nodes(K)))
                    Item->VisitCount = 0;
            // Saved even when no bookmark had been visited.
            QString Error;
            if (!Stores.SaveBookmarkFile(Error))
                Errors.append(Error);
        });
    return Errors;
}

void LogPrivacyErrors(const QStringList& Errors)
{
    for (const QString& E : Errors)
        qWarning("privacy clean-up: %s", qPrintable(E));
}

QStringList RemoveProfileFilesLeft()
{
    QStringList Failed;
    for (const QString& Path : std::as_const(FilesLeft())) {
        const QFileInfo Info(Path);
        if (Info.isDir() ? !QDir(Path).removeRecursively() : (Info.exists() && !QFile::remove(Path)))
            Failed.append(Path);
    }
    FilesLeft().clear();
    return Failed;
}
