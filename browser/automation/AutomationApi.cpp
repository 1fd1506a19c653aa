// The automation object's members over the window's automation context.
#include "browser/automation/AutomationApi.h"
#include "browser/automation/AutomationContext.h"

#include "Common/IniTrees.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QFileInfo>
#include <QJSEngine>
#include <QPointer>
#include <QScopeGuard>

#include <unistd.h>

namespace {

// Carries out what scripts and bus callers ask of the window. Each slot hands its body to Call,
// which has Admit check the caller and the script option, runs the body, and turns an exception
// into an error through Fail plus a fallback value. Page IDs become tab indexes through IndexOf
// before FContext is asked, so a stale ID ends in a fixed answer. Boxes run inside WaitForUser,
// which reports the waiting outwards. FResults and FUids hold state per caller, and Watch has it
// removed when a bus caller disconnects.
const QString SNotAllowed = QStringLiteral("scripts are not allowed (General/AllowScript is off)");
const QString SOtherUser = QStringLiteral("calls from another user are refused");
const QString SNoObjects = QStringLiteral("%1: automation objects of pages cannot pass the session bus");
const QString SNotIni = QStringLiteral("%1: only ini files are read");
const QString SApplicationTitle = QStringLiteral("Wendlarix");

// Security bits as the page set keeps them, in the order of SetSecurity's flags.
enum : uint32_t { secScript = 1, secJava = 2, secRunActiveX = 4, secDownloadActiveX = 8, secPicture = 16,
                  secSound = 32, secVideo = 64 };

// An ini file named by the caller, read and never written; only files ending in ".ini".
std::unique_ptr<TIniTree> ReadIniFile(const QString& Member, const QString& FileName)
{
    // The name alone decides, before the disk is touched: "A.INI" passes, while "a.ini.bak" throws
    // and Call answers InvalidArgs with the member's name in the text.
    if (!FileName.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
        throw EAutomation(AutomationErrors::InvalidArgs, SNotIni.arg(Member));
    // A missing file, or a folder with such a name, is no error. The null makes the callers answer
    // 0 or an empty string, not the default they were given.
    if (!QFileInfo(FileName).isFile())
        return nullptr;
    auto Tree = TCustomTree::New<TIniTree>();
    try {
        Tree->LoadFromFile(FileName);
    } catch (const std::exception&) {
        // What could be read stands, as the ini reader reads a damaged file.
    }
    return Tree;
}

}  // namespace

TAPI::TAPI(TAutomationContext& Context, QObject* Parent) : QObject(Parent), FContext(Context) {}

TAPI::~TAPI() = default;

QString TAPI::Caller() const
{
    // The empty name stands for in-process use and serves as its key in FResults. message() has a
    // meaning only while a bus call is being handled.
    return calledFromDBus() ? message().service() : QString();
}

// A caller's state goes when its connection to the bus goes (unique names are never reused).
void TAPI::Watch(const QString& Name)
{
    // An in-process caller has no connection to lose, and connection() below needs a bus call in
    // progress, so this test must come first.
    if (Name.isEmpty())
        return;
    // One watcher serves all callers. It is made during the first bus call, because that call
    // tells which bus to listen on, and as a child of this object it is deleted with it.
    if (!FWatcher) {
        FWatcher = new QDBusServiceWatcher(QString(), connection(), QDBusServiceWatcher::WatchForUnregistration, this);
        connect(FWatcher, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& Gone) {
            FResults.remove(Gone);
            FUids.remove(Gone);
            // Otherwise the watcher's list would keep the name of each program that has ever
            // called.
            FWatcher->removeWatchedService(Gone);
        });
    }
    FWatcher->addWatchedService(Name);
}

bool TAPI::Admit()
{
    // Cleared before the checks, so that LastError speaks of this call and not of an older one.
    FLastError.clear();
    FLastErrorName.clear();
    if (calledFromDBus()) {
        const QString Name = message().service();
        auto It = FUids.constFind(Name);
        if (It == FUids.constEnd()) {
            // The bus is asked for the uid, not the caller. This is a blocking round trip, so the
            // answer is kept in FUids and later calls under the same name skip it. An invalid
            // answer is refused but not stored, so the next call asks again.
            const QDBusReply<uint> Uid = connection().interface()->serviceUid(Name);
            if (!Uid.isValid()) {
                Fail(AutomationErrors::AccessDenied, SOtherUser);
                return false;
            }
            // Another user's uid is stored as well, so its next call is refused from the table.
            // Watch has to follow, or the entry would outlive the connection.
            It = FUids.insert(Name, Uid.value());
            Watch(Name);
        }
        if (It.value() != uint(::geteuid())) {
            Fail(AutomationErrors::AccessDenied, SOtherUser);
            return false;
        }
    }
    // Comes after the uid test, so another user gets AccessDenied whether the option is on or off.
    // In-process calls have this test only.
    if (!FContext.AllowScript()) {
        Fail(AutomationErrors::NotAllowed, SNotAllowed);
        return false;
    }
    return true;
}

// Delivers a failure the way the call came in. After sendErrorReply QtDBus drops the slot's return
// value, so a bus caller sees the error and not the fallback. In a script, throwError raises an
// exception that the script can catch. With neither a bus call nor an engine, LastError is the
// only trace.
void TAPI::Fail(const QString& Name, const QString& Text)
{
    FLastErrorName = Name;
    FLastError = Text;
    if (calledFromDBus())
        sendErrorReply(Name, Text);
    else if (QJSEngine* Engine = qjsEngine(this))
        Engine->throwError(QJSValue::GenericError, Text);
}

// T is taken from Fallback, so the literal passed decides the type: GetHandle passes qlonglong(0)
// because a plain 0 would cut the handle down to int. When the gate refuses, Member is not run and
// nothing in the window changes.
template <class T, class F>
T TAPI::Call(T Fallback, F&& Member)
{
    if (!Admit())
        return Fallback;
    try {
        return Member();
    } catch (const EAutomation& E) {
        // EAutomation has to be caught first because it is an Exception too; the next handler
        // would answer Failed and lose its error name.
        Fail(E.ErrorName(), E.Message());
    } catch (const Exception& E) {
        Fail(AutomationErrors::Failed, E.Message());
    } catch (const std::exception& E) {
        Fail(AutomationErrors::Failed, QString::fromUtf8(E.what()));
    }
    return Fallback;
}

template <class T, class F>
T TAPI::WaitForUser(F&& Box)
{
    if (OnUserWait)
        OnUserWait(true);
    // A guard and not a plain call after Box, so that the false is also sent when Box throws.
    // Without it the script watchdog would go on believing that the user is being waited for and
    // would no longer stop the script.
    const auto Answered = qScopeGuard([this] {
        if (OnUserWait)
            OnUserWait(false);
    });
    return Box();
}

// The form for members without a result: the dummy int lets them share the gate and the handlers
// above.
template <class F>
void TAPI::Call(F&& Member)
{
    Call(0, [&] {
        Member();
        return 0;
    });
}

// Searches the tabs afresh each time, since an index names a position and an ID names a page. With
// the IDs 7, 9 and 12 in the tabs, 9 gives 1 and 8 gives -1. Use the result at once and do not
// keep it across a change of the tabs.
int TAPI::IndexOf(int ID) const
{
    const int Count = FContext.TabCount();
    for (int I = 0; I < Count; ++I)
        if (FContext.PageID(I) == ID)
            return I;
    return -1;
}

// --- boxes and the active page

QString TAPI::GetAddressBarString() { return Call(QString(), [&] { return FContext.AddressText(); }); }
void TAPI::SetAddressBarString(const QString& Value) { Call([&] { FContext.SetAddressText(Value); }); }
QString TAPI::GetSearchBarString() { return Call(QString(), [&] { return FContext.SearchText(); }); }
void TAPI::SetSearchBarString(const QString& Value) { Call([&] { FContext.SetSearchText(Value); }); }

QString TAPI::GetURL()
{
    return Call(QString(), [&] {
        const int Active = FContext.ActiveIndex();
        return Active >= 0 ? FContext.PageURL(Active) : QString();
    });
}

// Uses the page's own navigation, where Navigate goes through the window's, so the window's
// treatment of bare words and ignored addresses does not apply here. Without an active tab nothing
// happens.
void TAPI::SetURL(const QString& Value)
{
    Call([&] {
        if (const int Active = FContext.ActiveIndex(); Active >= 0)
            FContext.NavigatePageDirect(Active, Value);
    });
}

int TAPI::GetActiveIndex() { return Call(-1, [&] { return FContext.ActiveIndex(); }); }

void TAPI::SetActiveIndex(int Value)
{
    Call([&] {
        // An index out of range is dropped without an error: with three tabs, 3 and -1 change
        // nothing.
        if (Value >= 0 && Value < FContext.TabCount())
            FContext.SetActiveIndex(Value);
    });
}

QString TAPI::GetFavoriteFile() { return Call(QString(), [&] { return FContext.BookmarkFileName(); }); }
void TAPI::SetFavoriteFile(const QString& Value) { Call([&] { FContext.OpenBookmarkFile(Value); }); }

// --- paths and program facts

QString TAPI::GetAppPath() { return Call(QString(), [&] { return FContext.ProgramPath(); }); }

QString TAPI::GetScriptPath()
{
    // An empty data path must stay empty, as adding to it would give the relative path "scripts/".
    // A path that is set already ends with a slash, so "/d/" gives "/d/scripts/".
    return Call(QString(), [&] { return FContext.DataPath().isEmpty() ? QString() : FContext.DataPath() + QStringLiteral("scripts/"); });
}

QString TAPI::GetResourcePath()
{
    return Call(QString(), [&] { return FContext.DataPath().isEmpty() ? QString() : FContext.DataPath() + QStringLiteral("resource/"); });
}

QString TAPI::GetUserPath() { return Call(QString(), [&] { return FContext.DataPath(); }); }
QString TAPI::GetUserAgent() { return Call(QString(), [&] { return FContext.UserAgent(); }); }
void TAPI::SetUserAgent(const QString& Value) { Call([&] { FContext.SetUserAgent(Value); }); }
qlonglong TAPI::GetHandle() { return Call(qlonglong(0), [&] { return qlonglong(FContext.WindowHandle()); }); }
// 1 when this caller's last InputBox was confirmed, 0 when it was cancelled or when the caller has
// shown none yet.
int TAPI::GetResult() { return Call(0, [&] { return FResults.value(Caller(), 0); }); }

// "2.0.1.5" gives 2015: the version text without its dots, read as a decimal number.
int TAPI::GetVersion()
{
    return Call(0, [&] {
        QString Digits = FContext.VersionText();
        Digits.remove(u'.');
        // toInt gives 0 for text that is no number or does not fit an int: "2.0.1b" becomes "201b"
        // and so 0.
        return Digits.toInt();
    });
}

bool TAPI::GetShiftDown() { return Call(false, [&] { return FContext.ShiftDown(); }); }
bool TAPI::GetCtrlDown() { return Call(false, [&] { return FContext.CtrlDown(); }); }
bool TAPI::GetAltDown() { return Call(false, [&] { return FContext.AltDown(); }); }

// --- the output window, which this program does not have: success, nothing changes

bool TAPI::GetOutputVisible() { return Call(false, [] { return false; }); }
// Even the empty members go through Call, so a refused caller gets the gate's error and not a
// silent success.
void TAPI::SetOutputVisible(bool) { Call([] {}); }
int TAPI::GetOutputCurSel() { return Call(0, [] { return 0; }); }
void TAPI::SetOutputCurSel(int) { Call([] {}); }
QString TAPI::GetOutputScript() { return Call(QString(), [] { return QString(); }); }
void TAPI::SetOutputScript(const QString&) { Call([] {}); }
int TAPI::OutputGetCount() { return Call(0, [] { return 0; }); }
void TAPI::OutputAddString(const QString&) { Call([] {}); }
void TAPI::OutputInsertString(int, const QString&) { Call([] {}); }
void TAPI::OutputClear() { Call([] {}); }
QString TAPI::OutputGetString(int) { return Call(QString(), [] { return QString(); }); }
void TAPI::OutputDeleteString(int) { Call([] {}); }

// --- pages by ID

int TAPI::GetCount() { return Call(0, [&] { return FContext.TabCount(); }); }

int TAPI::GetDocumentID(int Index)
{
    // The range is tested here because PageID takes valid indexes only; 0 is the answer for no
    // such tab.
    return Call(0, [&] { return Index >= 0 && Index < FContext.TabCount() ? int(FContext.PageID(Index)) : 0; });
}

QDBusVariant TAPI::GetWindowObject(int)
{
    // The body does nothing but throw, so its return type has to be written out; deduced, it would
    // be void and Call could not return it.
    return Call(QDBusVariant(), [&]() -> QDBusVariant {
        throw EAutomation(AutomationErrors::NotSupported, SNoObjects.arg(QStringLiteral("GetWindowObject")));
    });
}

QDBusVariant TAPI::GetDocumentObject(int)
{
    return Call(QDBusVariant(), [&]() -> QDBusVariant {
        throw EAutomation(AutomationErrors::NotSupported, SNoObjects.arg(QStringLiteral("GetDocumentObject")));
    });
}

QDBusVariant TAPI::GetWebBrowserObject(int)
{
    return Call(QDBusVariant(), [&]() -> QDBusVariant {
        throw EAutomation(AutomationErrors::NotSupported, SNoObjects.arg(QStringLiteral("GetWebBrowserObject")));
    });
}

int TAPI::NewWindow(const QString& strUrl, bool bActive)
{
    // 0 means that no page could be made, or that the call failed; a failed call also leaves an
    // error.
    return Call(0, [&] { return int(FContext.NewPage(strUrl, bActive)); });
}

void TAPI::Close(int ID)
{
    Call([&] {
        // ClosePage keeps a navigate-locked page open, and the caller is not told.
        if (const int I = IndexOf(ID); I >= 0)
            FContext.ClosePage(I);
    });
}

void TAPI::Navigate(int ID, const QString& strUrl)
{
    Call([&] {
        if (const int I = IndexOf(ID); I >= 0)
            FContext.NavigatePage(I, strUrl);
    });
}

int TAPI::GetIndex(int ID) { return Call(-1, [&] { return IndexOf(ID); }); }
QString TAPI::GetTitle(int ID)
{
    return Call(QString(), [&] {
        const int I = IndexOf(ID);
        return I >= 0 ? FContext.PageTitle(I) : QString();
    });
}

void TAPI::MessageBox(const QString& strMessage)
{
    // The button pressed is dropped here; MsgBox is the form that returns it.
    Call([&] { WaitForUser<int>([&] { return FContext.MessageBox(strMessage, SApplicationTitle, 0); }); });
}

void TAPI::Beep() { Call([&] { FContext.Beep(); }); }

bool TAPI::IsBusy(int ID)
{
    return Call(false, [&] {
        const int I = IndexOf(ID);
        // The index test stands first so that FContext is not asked about tab -1.
        return I >= 0 && FContext.IsBusy(I);
    });
}

void TAPI::SetSecurity(int ID, bool bJavaScript, bool bJava, bool bRunActiveX, bool bDownloadActiveX, bool bPicture,
                       bool bSound, bool bVideo)
{
    Call([&] {
        const int I = IndexOf(ID);
        if (I < 0)
            return;
        // Starting from zero replaces the whole set, so a false flag switches its bit off. With
        // only bJavaScript and bPicture true, S becomes 1 | 16 = 17.
        uint32_t S = 0;
        for (const auto& [On, Bit] : {std::pair{bJavaScript, secScript}, {bJava, secJava}, {bRunActiveX, secRunActiveX},
                                      {bDownloadActiveX, secDownloadActiveX}, {bPicture, secPicture},
                                      {bSound, secSound}, {bVideo, secVideo}})
            if (On)
                S |= Bit;
        FContext.SetSecurities(I, S);
    });
}

namespace {
// An Index of -1 gives false before Securities is reached, so false means either switched off or
// no such page. With a set of 17, secPicture gives 17 & 16 = 16 and so true, secJava gives 17 & 2
// = 0 and so false.
template <class C>
bool HasSecurity(C& Context, int Index, uint32_t Bit)
{
    return Index >= 0 && (Context.Securities(Index) & Bit) != 0;
}
}  // namespace

bool TAPI::IsJavaScriptEnabled(int ID) { return Call(false, [&] { return HasSecurity(FContext, IndexOf(ID), secScript); }); }
bool TAPI::IsJavaEnabled(int ID) { return Call(false, [&] { return HasSecurity(FContext, IndexOf(ID), secJava); }); }
bool TAPI::IsRunActiveXEnabled(int ID) { return Call(false, [&] { return HasSecurity(FContext, IndexOf(ID), secRunActiveX); }); }
bool TAPI::IsDownloadActiveXEnabled(int ID)
{
    return Call(false, [&] { return HasSecurity(FContext, IndexOf(ID), secDownloadActiveX); });
}
bool TAPI::IsPictureEnabled(int ID) { return Call(false, [&] { return HasSecurity(FContext, IndexOf(ID), secPicture); }); }
bool TAPI::IsSoundEnabled(int ID) { return Call(false, [&] { return HasSecurity(FContext, IndexOf(ID), secSound); }); }
bool TAPI::IsVideoEnabled(int ID) { return Call(false, [&] { return HasSecurity(FContext, IndexOf(ID), secVideo); }); }

bool TAPI::IsNavigateLock(int ID)
{
    return Call(false, [&] {
        const int I = IndexOf(ID);
        return I >= 0 && FContext.NavigateLock(I);
    });
}

void TAPI::SetNavigateLock(int ID, bool bEnable)
{
    Call([&] {
        if (const int I = IndexOf(ID); I >= 0)
            FContext.SetNavigateLock(I, bEnable);
    });
}

bool TAPI::IsRead(int ID)
{
    return Call(false, [&] {
        const int I = IndexOf(ID);
        return I >= 0 && FContext.IsRead(I);
    });
}

void TAPI::SetAutoRefresh(int ID, int nTime)
{
    Call([&] {
        if (const int I = IndexOf(ID); I >= 0)
            FContext.SetAutoRefresh(I, nTime);
    });
}

int TAPI::GetAutoRefresh(int ID)
{
    return Call(-1, [&] {
        const int I = IndexOf(ID);
        return I >= 0 ? int(FContext.AutoRefresh(I)) : -1;
    });
}

// --- stores

// The file name is not used: the bookmark file open in the window is saved. True when it was.
bool TAPI::SaveFavorite(const QString&) { return Call(false, [&] { return FContext.SaveBookmarkFile(); }); }
void TAPI::SaveClosedURL() { Call([&] { FContext.SaveRecentlyClosed(); }); }
void TAPI::AddSearchBarHistory(const QString& ss) { Call([&] { FContext.AddSearchText(ss); }); }

// The answer comes with the page's find result: over the bus as a delayed reply, in-process
// after a local event loop.
bool TAPI::Search(int ID, const QString& strKeyword)
{
    return Call(false, [&] {
        const int I = IndexOf(ID);
        // Answered before setDelayedReply, so a bus caller gets this false as an ordinary reply.
        if (I < 0 || strKeyword.isEmpty())
            return false;
        if (calledFromDBus()) {
            // From here on QtDBus sends no reply by itself: the callback has to send it, and the
            // false returned below is ignored.
            setDelayedReply(true);
            // Copies, because the callback may run after this slot has returned, when message()
            // and connection() no longer belong to this call.
            const QDBusMessage Message = message();
            QDBusConnection Bus = connection();
            FContext.FindText(I, strKeyword, [Message, Bus](bool Found) mutable { Bus.send(Message.createReply(Found)); });
            return false;
        }
        bool Done = false;
        bool Result = false;
        QEventLoop Loop;
        // The callback refers to locals of this frame. If the loop ends without an answer, for
        // instance because the program quits, a late callback finds Guard null and leaves them
        // alone.
        QPointer<QEventLoop> Guard(&Loop);
        FContext.FindText(I, strKeyword, [&Done, &Result, Guard](bool Found) {
            if (!Guard)
                return;
            Done = true;
            Result = Found;
            Guard->quit();
        });
        // FindText may answer at once. A quit() before exec() has no effect, so entering the loop
        // then would wait for an answer that has already come.
        if (!Done)
            Loop.exec();
        return Result;
    });
}

void TAPI::Hilight(int, const QString& strKeyword)
{
    Call([&] {
        // The ID is ignored and the active page is highlighted. HighlightActive takes its words
        // from the search-text box, so the box is filled first and loses its former text; without
        // an active page it is left as it was.
        if (FContext.ActiveIndex() < 0)
            return;
        FContext.SetSearchText(strKeyword);
        FContext.HighlightActive();
    });
}

// --- profile members: the plain ones are kept for old scripts and do nothing

void TAPI::WriteProfileInt(const QString&, const QString&, int) { Call([] {}); }
void TAPI::WriteProfileString(const QString&, const QString&, const QString&) { Call([] {}); }
// The default passed in is not given back either: the answer is 0, and empty text from the string
// forms.
int TAPI::GetProfileInt(const QString&, const QString&, int) { return Call(0, [] { return 0; }); }
QString TAPI::GetProfileString(const QString&, const QString&, const QString&) { return Call(QString(), [] { return QString(); }); }
void TAPI::WriteProfileIntCipher(const QString&, const QString&, int) { Call([] {}); }
void TAPI::WriteProfileStringCipher(const QString&, const QString&, const QString&) { Call([] {}); }
int TAPI::GetProfileIntCipher(const QString&, const QString&, int) { return Call(0, [] { return 0; }); }
QString TAPI::GetProfileStringCipher(const QString&, const QString&, const QString&) { return Call(QString(), [] { return QString(); }); }
void TAPI::DeleteProfileKey(const QString&, const QString&) { Call([] {}); }

int TAPI::GetProfileIntEx(const QString& strSection, const QString& strKey, int nDefault, const QString& strFileName)
{
    return Call(0, [&] {
        const auto Tree = ReadIniFile(QStringLiteral("GetProfileIntEx"), strFileName);
        if (!Tree)
            return 0;
        // Once the file exists the caller's default applies, here for a missing section and below
        // by handing it to ReadInteger.
        if (!Tree->SelectSection(strSection))
            return nDefault;
        return int(Tree->ReadInteger(strKey, nDefault));
    });
}

QString TAPI::GetProfileStringEx(const QString& strSection, const QString& strKey, const QString& strDefault,
                                 const QString& strFileName)
{
    return Call(QString(), [&] {
        const auto Tree = ReadIniFile(QStringLiteral("GetProfileStringEx"), strFileName);
        if (!Tree)
            return QString();
        if (!Tree->SelectSection(strSection))
            return strDefault;
        return Tree->ReadString(strKey, strDefault);
    });
}

// --- dialogs

QString TAPI::InputBox(const QString& strPrompt, const QString& strDefault)
{
    return Call(QString(), [&] {
        const QString Who = Caller();
        QString Text;
        const bool Ok = WaitForUser<bool>([&] { return FContext.InputBox(SApplicationTitle, strPrompt, strDefault, Text); });
        // Kept for GetResult. A cancelled box returns strDefault, just as one confirmed unchanged
        // does, and only GetResult tells the two apart. A refused call does not get here, so the
        // earlier result stands.
        FResults.insert(Who, Ok ? 1 : 0);
        Watch(Who);
        return Ok ? Text : strDefault;
    });
}

// Shows no box and leaves FResults alone, so GetResult still speaks of the last InputBox.
QString TAPI::MaskedInputBox(const QString&, const QString&) { return Call(QString(), [] { return QString(); }); }

// Buttons are numbered from 1, so 0 marks a call that was refused or failed.
int TAPI::MsgBox(const QString& strPrompt, const QString& strTitle, int lFlag)
{
    return Call(0, [&] { return WaitForUser<int>([&] { return FContext.MessageBox(strPrompt, strTitle, lFlag); }); });
}

void TAPI::ReloadClosedURL() { Call([] {}); }
void TAPI::ExecCommand(int) { Call([] {}); }
