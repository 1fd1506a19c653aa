#pragma once
// The security, cookie, proxy and privacy commands: the seven switches of the shown page and of
// new pages, security groups, the cookie policy of the program's zone, the proxy entries and
// the direct connection, and the deletion of private data. The generated proxy and
// security-group menus are built here too. One per window, a child of the window (Of finds
// it); its dialogs are asked through replaceable hooks, so tests answer them.

#include "settings/BrowserSecurities.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;
class TBrowserProxyList;
class TCommandHandlers;
class TEmbeddedWB;
class TformMain;
struct TCommandInvocation;

namespace SecurityCommandTexts {
inline const QString RestartMessage = QStringLiteral("設定を有効にするには %s を再起動してください");
inline const QString MoreProxies = QStringLiteral("more... (total %d items)");
inline const QString NoPrivacyDialog = QStringLiteral("個人情報の削除ダイアログはまだありません。何も削除しませんでした。");
inline const QString PrivacyErrors = QStringLiteral("個人情報の削除で次のエラーが発生しました:");
// The proxy menu lists this many entries; the others are reached through the extra item.
constexpr int MaxProxyItems = 16;
}  // namespace SecurityCommandTexts

class TSecurityCommands : public QObject {
    Q_OBJECT
public:
    explicit TSecurityCommands(TformMain& Main);
    static TSecurityCommands* Of(const TformMain& Main);

    // --- dialogs
    // The privacy dialog: the flags to delete (0 deletes nothing). Until the dialog is part of
    // the window the default says so and answers 0.
    std::function<uint8_t(QWidget* Parent)> AskPrivacyFlags;
    // The proxy editor on a copy of the list; true on OK. By default the proxy list dialog.
    std::function<bool(QWidget* Parent, TBrowserProxyList& Copy)> EditProxies;
    // The choice among all proxy entries; true when one was applied. By default a list box.
    std::function<bool(QWidget* Parent, TBrowserProxyList& List)> SelectProxy;
    // A message box with the warning icon.
    std::function<void(QWidget* Parent, const QString& Caption, const QString& Text)> ShowWarning;

    // --- switches
    // Inverts the tick of the command (Qt has done so when an action ran it), then applies the
    // seven ticks to the shown page / to new pages.
    void actionSecurityCurrentExecute(const TCommandInvocation& I);
    void actionSecurityDefaultExecute(const TCommandInvocation& I);
    // Writes the set into the page's switches and repaints the panels; the page reloads when the
    // set changed, Browser.Security/UpdateOnChange is on and it holds a document.
    void SetBrowserSecurity(TEmbeddedWB* Browser, TBrowserSecurities Securities);
    // The set of new pages (section Browser.Security.Default).
    void SetDefaultSecurities(TBrowserSecurities Securities);
    // The group at Index becomes the set of new pages; an index out of range does nothing.
    void SecurityGroupItemClick(int Index);
    void actionSecurityInheritExecute();
    void actionSecurityPrivacyReportExecute();

    // --- cookies
    // The level is the state key - 4000 (0 no cookies to 5 all), for both kinds of cookie.
    void actionBrowserCookiesIE6NoCookiesExecute(const TCommandInvocation& I);
    // Switch between allowed and blocked; the option that restores it at start follows.
    void actionBrowserCookiesExecute();
    void actionBrowserCookiesSessionExecute();

    // --- proxies
    void actionBrowserProxyDirectExecute();
    void ProxyItemClick(int Index);
    void MoreProxiesClick();
    void actionBrowserProxySameAsInternetOptionExecute();
    void actionBrowserProxySetupExecute();

    void actionDeletePrivacyInfoExecute();

    // The generated menus: mitemProxies after its separator, mitemSecurityGroup whole.
    void RebuildProxyMenu();
    void RebuildSecurityGroupMenu();

private:
    void UpdateCaption();
    void FollowUpdateOnChange(TEmbeddedWB* Browser);
    // The proxy items' ticks: the entry named current, none for the direct connection.
    void TickCurrentProxy();
    TformMain& FMain;
};

// The caption of proxy item Index: "&", the index as one hexadecimal digit, ": " and the name,
// whose own "&" are doubled.
QString ProxyItemCaption(int Index, const QString& Name);

// The cookie policy the options restore at start (Browser.Security/UseCookies and
// UseCookiesSection through the zone's policy table), the proxy menu, and the system proxy
// configuration when the options ask for it.
void ApplyStartSecurities(TformMain& Main);

void RegisterSecurityCommands(TCommandHandlers& Table, TformMain& Main);
