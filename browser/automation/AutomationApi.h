#pragma once
// The automation object: what scripts and other programs of the same user call to drive the
// main window. On the session bus it is /API of the service AutomationServiceName with the
// interface AutomationInterfaceName, whose methods org.wendlarix.Wendlarix.API.xml states; a .js
// script of the scripts folder gets the same object in-process as the global "API".
//
// Every call first passes the gate: a caller of another uid is refused, and while the option
// General/AllowScript is off every call answers an error (read at each call, so switching the
// option needs no restart). Pages are named by their page ID; an ID that no tab has gives the
// fixed answers of each member. The result of InputBox is kept per caller.

#include "platform/SysUtils.h"

#include <QDBusContext>
#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <functional>
#include <QString>
#include <cstdint>

class QDBusServiceWatcher;
class TAutomationContext;

inline const QString AutomationServiceName = QStringLiteral("org.wendlarix.Wendlarix");
inline const QString AutomationInterfaceName = QStringLiteral("org.wendlarix.Wendlarix.API");
inline const QString AutomationObjectPath = QStringLiteral("/API");

namespace AutomationErrors {
// While General/AllowScript is off.
inline const QString NotAllowed = QStringLiteral("org.wendlarix.Wendlarix.Error.ScriptNotAllowed");
// A caller running as another user.
inline const QString AccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
inline const QString NotSupported = QStringLiteral("org.freedesktop.DBus.Error.NotSupported");
inline const QString InvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
inline const QString Failed = QStringLiteral("org.freedesktop.DBus.Error.Failed");
}  // namespace AutomationErrors

// A member's failure: the error name it answers with and its text.
class EAutomation : public Exception {
public:
    EAutomation(const QString& Name, const QString& Msg) : Exception(Msg), FName(Name) {}
    const QString& ErrorName() const { return FName; }
    QString ClassName() const override { return QStringLiteral("EAutomation"); }

private:
    QString FName;
};

class TAPI : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.wendlarix.Wendlarix.API")
public:
    // Context must outlive the object.
    explicit TAPI(TAutomationContext& Context, QObject* Parent = nullptr);
    ~TAPI() override;

    // The error of the last in-process call that failed (empty after one that passed); a call
    // over the bus answers its error to the caller instead.
    const QString& LastError() const { return FLastError; }
    const QString& LastErrorName() const { return FLastErrorName; }
    // Told when a box of a member starts waiting for the user (true) and when it has been
    // answered (false); the script runner keeps that time, and only that, off a script's time
    // limit.
    std::function<void(bool Waiting)> OnUserWait;

public Q_SLOTS:
    QString GetAddressBarString();
    void SetAddressBarString(const QString& Value);
    QString GetSearchBarString();
    void SetSearchBarString(const QString& Value);
    QString GetURL();
    void SetURL(const QString& Value);
    int GetActiveIndex();
    void SetActiveIndex(int Value);
    QString GetFavoriteFile();
    void SetFavoriteFile(const QString& Value);
    QString GetAppPath();
    QString GetScriptPath();
    QString GetResourcePath();
    QString GetUserPath();
    QString GetUserAgent();
    void SetUserAgent(const QString& Value);
    qlonglong GetHandle();
    int GetResult();
    int GetVersion();
    bool GetShiftDown();
    bool GetCtrlDown();
    bool GetAltDown();
    bool GetOutputVisible();
    void SetOutputVisible(bool Value);
    int GetOutputCurSel();
    void SetOutputCurSel(int Value);
    QString GetOutputScript();
    void SetOutputScript(const QString& Value);
    int GetCount();
    int GetDocumentID(int Index);
    QDBusVariant GetWindowObject(int ID);
    QDBusVariant GetDocumentObject(int ID);
    QDBusVariant GetWebBrowserObject(int ID);
    int NewWindow(const QString& strUrl, bool bActive);
    void Close(int ID);
    void Navigate(int ID, const QString& strUrl);
    int GetIndex(int ID);
    void MessageBox(const QString& strMessage);
    void Beep();
    bool IsBusy(int ID);
    void SetSecurity(int ID, bool bJavaScript, bool bJava, bool bRunActiveX, bool bDownloadActiveX, bool bPicture,
                     bool bSound, bool bVideo);
    bool IsJavaScriptEnabled(int ID);
    bool IsJavaEnabled(int ID);
    bool IsRunActiveXEnabled(int ID);
    bool IsDownloadActiveXEnabled(int ID);
    bool IsPictureEnabled(int ID);
    bool IsSoundEnabled(int ID);
    bool IsVideoEnabled(int ID);
    bool IsNavigateLock(int ID);
    void SetNavigateLock(int ID, bool bEnable);
    bool SaveFavorite(const QString& strFileName);
    void SaveClosedURL();
    bool Search(int ID, const QString& strKeyword);
    void Hilight(int ID, const QString& strKeyword);
    void WriteProfileInt(const QString& strSection, const QString& strKey, int nData);
    void WriteProfileString(const QString& strSection, const QString& strKey, const QString& strData);
    int GetProfileInt(const QString& strSection, const QString& strKey, int nDefault);
    QString GetProfileString(const QString& strSection, const QString& strKey, const QString& strDefault);
    void WriteProfileIntCipher(const QString& strSection, const QString& strKey, int nData);
    void WriteProfileStringCipher(const QString& strSection, const QString& strKey, const QString& strData);
    int GetProfileIntCipher(const QString& strSection, const QString& strKey, int nDefault);
    QString GetProfileStringCipher(const QString& strSection, const QString& strKey, const QString& strDefault);
    bool IsRead(int ID);
    QString InputBox(const QString& strPrompt, const QString& strDefault);
    void SetAutoRefresh(int ID, int nTime);
    int GetAutoRefresh(int ID);
    int OutputGetCount();
    void OutputAddString(const QString& str);
    void OutputInsertString(int n, const QString& str);
    void OutputClear();
    QString OutputGetString(int n);
    void OutputDeleteString(int n);
    QString MaskedInputBox(const QString& strPrompt, const QString& strDefault);
    int GetProfileIntEx(const QString& strSection, const QString& strKey, int nDefault, const QString& strFileName);
    QString GetProfileStringEx(const QString& strSection, const QString& strKey, const QString& strDefault,
                               const QString& strFileName);
    void DeleteProfileKey(const QString& strSection, const QString& strKey);
    int MsgBox(const QString& strPrompt, const QString& strTitle, int lFlag);
    void ReloadClosedURL();
    void AddSearchBarHistory(const QString& ss);
    void ExecCommand(int cmdID);
    // The title of the page's document (what the document object's title gives a COM script);
    // empty for a missing ID.
    QString GetTitle(int ID);

private:
    // Runs Member after the gate; a failure answers its error and Fallback is returned.
    template <class T, class F>
    T Call(T Fallback, F&& Member);
    template <class F>
    void Call(F&& Member);
    // Runs Box, which waits for the user, between the two OnUserWait calls.
    template <class T, class F>
    T WaitForUser(F&& Box);
    bool Admit();
    void Fail(const QString& Name, const QString& Text);
    // The tab index of the page ID, -1 when no tab has it.
    int IndexOf(int ID) const;
    QString Caller() const;
    void Watch(const QString& Caller);

    TAutomationContext& FContext;
    // Per caller (unique bus name; "" in-process): the last InputBox's result, and the uid.
    QHash<QString, int> FResults;
    QHash<QString, uint> FUids;
    QDBusServiceWatcher* FWatcher = nullptr;
    QString FLastError;
    QString FLastErrorName;
};
