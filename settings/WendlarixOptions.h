#pragma once
// The browser's complete option set: one ini tree holding every option, grouped into sections,
// with eleven option groups serving the indexed accessors of the rest of the program. The groups
// that hold lists outside the tree load and save them as side files beside the options file.

#include "Common/Options.h"
#include "platform/WideStrings.h"
#include "settings/BrowserProxy.h"
#include "settings/BrowserSecurities.h"
#include "settings/HTMLFormData.h"
#include "settings/OptionIndexes.h"
#include "settings/SideFiles.h"

#include <QAction>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TCustomNode;

enum TBrowserMouseAction {
    maLeftDblClick, maRightDblClick, maRightWithLeftClick, maWheelClick, ma4thClick, ma5thClick
};
constexpr int BrowserMouseActionCount = 6;
QString BrowserMouseActionName(TBrowserMouseAction Action);

// The exit-time deletion flags of TFinallyOptions::GetDeleteFlags.
enum : uint8_t {
    dfAddressBar = 0x01, dfSearchText = 0x02, dfRecentry = 0x04, dfHistory = 0x08,
    dfIEHistory = 0x10, dfIETemporary = 0x20, dfIECookie = 0x40, dfVisitCount = 0x80,
};

// One key a group declares: its name, type and default text.
struct TOptionKey {
    enum TKind { kBool, kInt, kStr };
    const char16_t* Name;
    TKind Kind;
    const char16_t* Default;
};
// One served index of an accessor: the index and the key it names.
struct TOptionIndex {
    int Index;
    const char16_t* Key;
};

// A group whose accessors are driven by tables: every getter and setter first makes the group's
// section current. Integer getters fall back to the declared default when the stored text is no
// number, so a hand-edited file never raises at the point of use.
class TTableSubOptions : public TSubOptions {
public:
    WLX_CLASSNAME(TTableSubOptions)
    struct TTables {
        const char16_t* Section;
        std::vector<TOptionKey> Keys;
        std::vector<TOptionIndex> Booleans, Integers, Strings;
        // Text indexes stored trimmed of blanks and control characters.
        std::vector<int> TrimmedStrings;
    };
    TTableSubOptions(TIniTree* Tree, TTables Tables);

    bool GetBoolean(int Index) override;
    int32_t GetInteger(int Index) override;
    QString GetString(int Index) override;
    void SetBoolean(int Index, bool Value) override;
    void SetInteger(int Index, int32_t Value) override;
    void SetString(int Index, const QString& Value) override;

    const QString& Section() const { return FSection; }

protected:
    // The entry of Key in the group's section (declared by the constructor).
    TIniNode* Entry(const QString& Key) const;
    QString DeclaredDefault(const QString& Key) const;

private:
    static const char16_t* Lookup(const std::vector<TOptionIndex>& Table, int Index);
    QString FSection;
    TTables FTables;
};

class TAddressBarOptions : public TTableSubOptions {
public:
    WLX_CLASSNAME(TAddressBarOptions)
    explicit TAddressBarOptions(TIniTree* Tree);
};

class TLinkBarOptions : public TTableSubOptions {
public:
    WLX_CLASSNAME(TLinkBarOptions)
    explicit TLinkBarOptions(TIniTree* Tree);
};

class TSearchBarOptions : public TTableSubOptions {
public:
    WLX_CLASSNAME(TSearchBarOptions)
    explicit TSearchBarOptions(TIniTree* Tree);
};

class TConfirmOptions : public TTableSubOptions {
public:
    WLX_CLASSNAME(TConfirmOptions)
    explicit TConfirmOptions(TIniTree* Tree);
};

class TSideBarOptions : public TTableSubOptions {
public:
    WLX_CLASSNAME(TSideBarOptions)
    explicit TSideBarOptions(TIniTree* Tree);
};

class TStartupOptions : public TTableSubOptions {
public:
    WLX_CLASSNAME(TStartupOptions)
    explicit TStartupOptions(TIniTree* Tree);
    void Assign(TPersistent* Source) override;
    void LoadFromFile(const QString& Dir) override;
    void SaveToFile(const QString& Dir) override;

    TWideStringList StartupURLs;
    TSideFiles Files;
};

class TFinallyOptions : public TTableSubOptions {
public:
    WLX_CLASSNAME(TFinallyOptions)
    explicit TFinallyOptions(TIniTree* Tree);
    uint8_t GetDeleteFlags();
};

class TBrowserTabOptions : public TTableSubOptions {
public:
    WLX_CLASSNAME(TBrowserTabOptions)
    explicit TBrowserTabOptions(TIniTree* Tree);
};

// Finds the main window's action of a component name; the option set is handed one by its owner.
using TActionFinder = std::function<QAction*(const QString& Name)>;

class TBrowserMouseOptions : public TTableSubOptions {
public:
    WLX_CLASSNAME(TBrowserMouseOptions)
    explicit TBrowserMouseOptions(TIniTree* Tree);
    void Assign(TPersistent* Source) override;
    void LoadFromFile(const QString& Dir) override;
    void SaveToFile(const QString& Dir) override;

    QAction* GetAction(TBrowserMouseAction MouseAction) const;
    void SetAction(TBrowserMouseAction MouseAction, QAction* Action);

    TActionFinder FindAction;

private:
    std::array<QPointer<QAction>, BrowserMouseActionCount> FActions;
};

class TBrowserSecurityOptions : public TTableSubOptions {
public:
    WLX_CLASSNAME(TBrowserSecurityOptions)
    explicit TBrowserSecurityOptions(TIniTree* Tree);
    void Assign(TPersistent* Source) override;
    void LoadFromFile(const QString& Dir) override;
    void SaveToFile(const QString& Dir) override;

    TBrowserSecurities GetDefaultSecurities();
    void SetDefaultSecurities(TBrowserSecurities Set);

    TBrowserSecuritiesList SecurityGroups;
    // Sorted without regard to case; a line equal to one already held in other letter case is
    // dropped.
    TWideStringList ExceptKillPopup;
    TSideFiles Files;
};

class TBrowserOptions : public TTableSubOptions {
public:
    WLX_CLASSNAME(TBrowserOptions)
    explicit TBrowserOptions(TIniTree* Tree);
    ~TBrowserOptions() override;
    void Assign(TPersistent* Source) override;
    void LoadFromFile(const QString& Dir) override;
    void SaveToFile(const QString& Dir) override;

    std::unique_ptr<TBrowserMouseOptions> Mouse;
    std::unique_ptr<TBrowserSecurityOptions> Security;
    std::unique_ptr<TBrowserTabOptions> Tab;
    std::unique_ptr<TBrowserProxyList> ProxyList;
    TWideStringList IgnoreTitles;
    TWideStringList IgnoreURLs;
    TWideStringList UserAgents;
    std::unique_ptr<THTMLFormDataList> FormDatas;
    TSideFiles Files;

private:
    // Forms.dat as LoadFromFile left it: a file that failed is never written; one with damaged
    // records is copied aside as Forms.dat.bad before the first save replaces it; the records of
    // a session whose file failed go into a file of that session (Forms-<date>-<time>.dat).
    void SaveFormDatas(const QString& Dir);
    QString FFormsSessionFile;
};

class TBookmarkOptions : public TTableSubOptions {
public:
    WLX_CLASSNAME(TBookmarkOptions)
    explicit TBookmarkOptions(TIniTree* Tree);
};

class TGeneralOptions : public TTableSubOptions {
public:
    WLX_CLASSNAME(TGeneralOptions)
    explicit TGeneralOptions(TIniTree* Tree);
};

class TColorOptions : public TSubOptions {
public:
    WLX_CLASSNAME(TColorOptions)
    explicit TColorOptions(TIniTree* Tree);
    // Kind must be 0.
    int GetCount(int Kind);
    // The line at Index modulo the count (negative indexes too); the first default colour when
    // the list is empty and the default colour of that line when its text is no colour.
    TColor GetColor(int Index);
    void ResetDefaults(int Kind);
    void LoadFromFile(const QString& Dir) override;
};

class TWendlarixOptions : public TOptions {
public:
    WLX_CLASSNAME(TWendlarixOptions)
    TWendlarixOptions();
    ~TWendlarixOptions() override;

    bool GetBoolean(int Index) override;
    void SetBoolean(int Index, bool Value) override;
    void AssignOptions(TPersistent* Source) override;
    // The options file, then the groups' side files in the file's folder.
    void LoadFromFile(const QString& FileName) override;
    // The groups' side files, then the options file.
    void SaveToFile(const QString& FileName) override;
    // Twelve lines, each followed by CR LF.
    void GetSummary(QString& Text);

    // Whether the browser is the system's default; the summary asks it (injectable for tests).
    std::function<bool()> IsDefaultBrowser;

    std::unique_ptr<TAddressBarOptions> AddressBar;
    std::unique_ptr<TBookmarkOptions> Bookmark;
    std::unique_ptr<TBrowserOptions> Browser;
    std::unique_ptr<TColorOptions> Color;
    std::unique_ptr<TConfirmOptions> Confirm;
    std::unique_ptr<TFinallyOptions> Finally;
    std::unique_ptr<TGeneralOptions> General;
    std::unique_ptr<TLinkBarOptions> LinkBar;
    std::unique_ptr<TSearchBarOptions> SearchBar;
    std::unique_ptr<TSideBarOptions> SideBar;
    std::unique_ptr<TStartupOptions> Startup;
    // The engine chosen in the search bar; not owned, not stored.
    TCustomNode* CurrentSearchEngine = nullptr;

private:
    std::vector<TSubOptions*> Groups() const;
    void DeclareLayoutKeys();
};
