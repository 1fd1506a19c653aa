/*
 * Keeps the program's settings as text values in one tree of ini sections and gives typed access
 * to them by numeric index. A table-driven group passes its section name, keys with defaults and
 * index tables to TTableSubOptions, which declares the keys on construction and later resolves an
 * index to a key and the key to a tree node. The tree has one current section shared by the
 * groups, so accessors select theirs before touching a key. Lists and actions live in the group
 * objects instead and are copied by Assign. TWendlarixOptions builds the groups, declares the
 * layout sections and copies whole sets.
 */
#include "settings/WendlarixOptions.h"

#include "RUV/RuvImages.h"
#include "RUV/RuvStrings.h"
#include "settings/OutsideBrowser.h"

namespace {

constexpr auto B = TOptionKey::kBool;
constexpr auto I = TOptionKey::kInt;
constexpr auto S = TOptionKey::kStr;

// Opens the section and writes every key with its default text, so a later lookup finds a node
// even when no settings were read. It overwrites rather than merges, so it belongs before stored
// values are read into the tree.
void Declare(TIniTree* Tree, const QString& Section, const std::vector<TOptionKey>& Keys)
{
    Tree->OpenSection(Section);
    for (const TOptionKey& K : Keys)
        Tree->WriteValue(QString::fromUtf16(K.Name), QString::fromUtf16(K.Default));
}

// Indexed by TBrowserMouseAction, so the order must follow that enum. The same texts are the keys
// declared in the Browser.Mouse.Actions section; a name changed in one place has to change in the
// other.
const char16_t* const MouseActionNames[BrowserMouseActionCount] = {
    u"maLeftDblClick", u"maRightDblClick", u"maRightWithLeftClick", u"maWheelClick", u"ma4thClick", u"ma5thClick",
};

// Serves twice: ResetDefaults fills the colour section from it, and GetColor takes its fallback
// from it by line number. The length 5 is repeated as the divisor in GetColor.
const char16_t* const DefaultHighlights[5] = {u"$00FFFF80", u"$0080FFFF", u"$0080FF80", u"$00FF8080", u"$00FF80FF"};

}  // namespace

// Action indexes the name table directly, so it must lie from 0 to BrowserMouseActionCount - 1.
QString BrowserMouseActionName(TBrowserMouseAction Action)
{
    return QString::fromUtf16(MouseActionNames[Action]);
}

// ---- table-driven groups

TTableSubOptions::TTableSubOptions(TIniTree* Tree, TTables Tables)
    : TSubOptions(Tree), FSection(QString::fromUtf16(Tables.Section)), FTables(std::move(Tables))
{
    // Tables has been moved from by this point, so the declaration reads the members and not the
    // parameter.
    Declare(Tree, FSection, FTables.Keys);
}

// Linear search in which the first entry with the index wins. A null result means that this table
// does not serve the index, and the callers then hand the request to TSubOptions.
const char16_t* TTableSubOptions::Lookup(const std::vector<TOptionIndex>& Table, int Index)
{
    for (const TOptionIndex& E : Table)
        if (E.Index == Index)
            return E.Key;
    return nullptr;
}

// Selecting the section comes first because any other group, or the layout code, may have left the
// tree standing in a section of its own, and GetKey and WriteValue take only a key name.
TIniNode* TTableSubOptions::Entry(const QString& Key) const
{
    Tree()->SelectSection(FSection);
    TIniNode* Node = Tree()->GetKey(Key);
    // Every served key was declared by the constructor; a key deleted since is declared again.
    return Node ? Node : Tree()->WriteValue(Key, DeclaredDefault(Key));
}

// Gives an empty string for a key that is not in the table, which GetInteger then turns into 0.
QString TTableSubOptions::DeclaredDefault(const QString& Key) const
{
    for (const TOptionKey& K : FTables.Keys)
        if (Key == QString::fromUtf16(K.Name))
            return QString::fromUtf16(K.Default);
    return QString();
}

// The boolean, integer and string tables are searched separately, so an index listed only as an
// integer is not found here and goes to the base class.
bool TTableSubOptions::GetBoolean(int Index)
{
    if (const char16_t* Key = Lookup(FTables.Booleans, Index))
        return Entry(QString::fromUtf16(Key))->GetAsBoolean();
    return TSubOptions::GetBoolean(Index);
}

// Reads the stored text as a number and falls back to the declared default when it does not parse.
// With "abc" stored for MaxCount of the address bar, the result is 32. The bad text stays in the
// tree; only the returned value is replaced.
int32_t TTableSubOptions::GetInteger(int Index)
{
    if (const char16_t* Key = Lookup(FTables.Integers, Index)) {
        const QString K = QString::fromUtf16(Key);
        int32_t N = 0;
        if (WideTryStrToInt(Entry(K)->Value, N))
            return N;
        // The 0 counts only if the declared default is itself no number.
        return WideStrToIntDef(DeclaredDefault(K), 0);
    }
    return TSubOptions::GetInteger(Index);
}

QString TTableSubOptions::GetString(int Index)
{
    if (const char16_t* Key = Lookup(FTables.Strings, Index))
        return Entry(QString::fromUtf16(Key))->Value;
    return TSubOptions::GetString(Index);
}

// Returning the void call ends the method, so the base class sees only indexes that the table does
// not hold.
void TTableSubOptions::SetBoolean(int Index, bool Value)
{
    if (const char16_t* Key = Lookup(FTables.Booleans, Index))
        return Entry(QString::fromUtf16(Key))->SetAsBoolean(Value);
    TSubOptions::SetBoolean(Index, Value);
}

void TTableSubOptions::SetInteger(int Index, int32_t Value)
{
    if (const char16_t* Key = Lookup(FTables.Integers, Index))
        return Entry(QString::fromUtf16(Key))->SetAsInteger(Value);
    TSubOptions::SetInteger(Index, Value);
}

// Trimming happens on writing only, and only for indexes in TrimmedStrings, so a value that
// reached the tree another way is read back with its blanks. Only the Browser group names such
// indexes.
void TTableSubOptions::SetString(int Index, const QString& Value)
{
    if (const char16_t* Key = Lookup(FTables.Strings, Index)) {
        const bool Trim = std::find(FTables.TrimmedStrings.begin(), FTables.TrimmedStrings.end(), Index) !=
                          FTables.TrimmedStrings.end();
        Entry(QString::fromUtf16(Key))->Value = Trim ? TrimBlanks(Value) : Value;
        return;
    }
    TSubOptions::SetString(Index, Value);
}

// ---- the key tables

TAddressBarOptions::TAddressBarOptions(TIniTree* Tree)
    : TTableSubOptions(Tree, {u"AddressBar",
                              {{u"NewTabOpen", B, u"False"}, {u"UseExtendedMenu", B, u"True"},
                               {u"LaunchIcon", B, u"True"}, {u"ExternalBrowser", S, u""},
                               {u"ExternalBrowserUseDDE", B, u"True"}, {u"MaxCount", I, u"32"}},
                              {WLX_OPTIONS_ADDRESSBAR_BOOLEANS(WLX_OPTION_INDEX_ENTRY)},
                              {WLX_OPTIONS_ADDRESSBAR_INTEGERS(WLX_OPTION_INDEX_ENTRY)},
                              {WLX_OPTIONS_ADDRESSBAR_STRINGS(WLX_OPTION_INDEX_ENTRY)},
                              {}})
{
}

// After the keys come the boolean, integer, string and trimmed-string tables, in that order. The
// three empty braces mean that an integer or string index asked of this group goes to TSubOptions.
TLinkBarOptions::TLinkBarOptions(TIniTree* Tree)
    : TTableSubOptions(Tree, {u"LinkBar",
                              {{u"NewTabOpen", B, u"True"}, {u"ShowImage", B, u"True"}},
                              {WLX_OPTIONS_LINKBAR_BOOLEANS(WLX_OPTION_INDEX_ENTRY)},
                              {}, {}, {}})
{
}

TSearchBarOptions::TSearchBarOptions(TIniTree* Tree)
    : TTableSubOptions(Tree, {u"SearchBar",
                              {{u"ForcePopup", B, u"False"}, {u"PopupShowImage", B, u"True"},
                               {u"ComboShowImage", B, u"True"}, {u"MaxCount", I, u"32"}},
                              {WLX_OPTIONS_SEARCHBAR_BOOLEANS(WLX_OPTION_INDEX_ENTRY)},
                              {WLX_OPTIONS_SEARCHBAR_INTEGERS(WLX_OPTION_INDEX_ENTRY)}, {}, {}})
{
}

// Every key here starts as True, so a confirmation is off only after something has written False
// for it.
TConfirmOptions::TConfirmOptions(TIniTree* Tree)
    : TTableSubOptions(Tree, {u"Confirms",
                              {{u"ApplicationTerminate", B, u"True"}, {u"ApplicationTerminateDownloading", B, u"True"},
                               {u"CloseRightAll", B, u"True"}, {u"CloseLeftAll", B, u"True"},
                               {u"CloseDeactiveAll", B, u"True"}, {u"CloseRead", B, u"True"},
                               {u"CloseAll", B, u"True"}, {u"DeleteBookmark", B, u"True"},
                               {u"DeleteGroup", B, u"True"}, {u"DeleteHistory", B, u"True"},
                               {u"GroupRegister", B, u"True"}},
                              {WLX_OPTIONS_CONFIRM_BOOLEANS(WLX_OPTION_INDEX_ENTRY)},
                              {}, {}, {}})
{
}

TSideBarOptions::TSideBarOptions(TIniTree* Tree)
    : TTableSubOptions(Tree, {u"SideBar",
                              {{u"SensorEnabled", B, u"True"}, {u"AutoHide", B, u"False"}},
                              {WLX_OPTIONS_SIDEBAR_BOOLEANS(WLX_OPTION_INDEX_ENTRY)},
                              {}, {}, {}})
{
}

TStartupOptions::TStartupOptions(TIniTree* Tree)
    : TTableSubOptions(Tree, {u"Startup",
                              {{u"RestoreLastBrowser", B, u"False"}, {u"NoRestoreIfParamExists", B, u"True"},
                               {u"NoRestoreIfCtrlKeyDown", B, u"True"}, {u"ThemeLoadEnabled", B, u"True"},
                               {u"StartupURLEnabled", B, u"False"}},
                              {WLX_OPTIONS_STARTUP_BOOLEANS(WLX_OPTION_INDEX_ENTRY)},
                              {}, {}, {}})
{
}

// Copies just the URL list, since the keyed values live in the tree and not in this object. A null
// Source or one of another class is ignored without an error.
void TStartupOptions::Assign(TPersistent* Source)
{
    if (auto* From = dynamic_cast<TStartupOptions*>(Source))
        StartupURLs.Assign(From->StartupURLs);
}

// Every key starts as False, so GetDeleteFlags gives 0 until one is turned on.
TFinallyOptions::TFinallyOptions(TIniTree* Tree)
    : TTableSubOptions(Tree, {u"Finally",
                              {{u"DeleteAddressBar", B, u"False"}, {u"DeleteHistory", B, u"False"},
                               {u"DeleteSearchText", B, u"False"}, {u"DeleteRecentry", B, u"False"},
                               {u"DeleteIETemporary", B, u"False"}, {u"DeleteIEHistory", B, u"False"},
                               {u"DeleteIECookie", B, u"False"}, {u"DeleteVisitCount", B, u"False"}},
                              {WLX_OPTIONS_FINALLY_BOOLEANS(WLX_OPTION_INDEX_ENTRY)},
                              {}, {}, {}})
{
}

// Folds the separate booleans into one mask. With only DeleteHistory and DeleteIECookie on, the
// result is dfHistory | dfIECookie. The order of the pairs does not matter because the bits are
// joined by OR.
uint8_t TFinallyOptions::GetDeleteFlags()
{
    static const std::pair<int, uint8_t> Bits[] = {
        {OptionIndex::Finally::DeleteAddressBar, dfAddressBar}, {OptionIndex::Finally::DeleteSearchText, dfSearchText},
        {OptionIndex::Finally::DeleteRecentry, dfRecentry},     {OptionIndex::Finally::DeleteHistory, dfHistory},
        {OptionIndex::Finally::DeleteIEHistory, dfIEHistory},   {OptionIndex::Finally::DeleteIETemporary, dfIETemporary},
        {OptionIndex::Finally::DeleteIECookie, dfIECookie},     {OptionIndex::Finally::DeleteVisitCount, dfVisitCount},
    };
    // The result has eight bits and the table already has eight pairs, so a further flag needs a
    // wider type here and in the callers.
    uint8_t Flags = 0;
    for (const auto& [Index, Bit] : Bits)
        if (GetBoolean(Index))
            Flags |= Bit;
    return Flags;
}

TBrowserTabOptions::TBrowserTabOptions(TIniTree* Tree)
    : TTableSubOptions(Tree, {u"Browser.Tab",
                              {{u"AcceptWheel", B, u"True"}, {u"BottomStyle", B, u"False"}, {u"Width", I, u"120"},
                               {u"DisplayAlways", B, u"True"}, {u"MultiLine", B, u"True"}, {u"ActiveNew", B, u"False"},
                               {u"RightClickAction", I, u"1"}, {u"DoubleClickAction", I, u"5"},
                               {u"WheelClickAction", I, u"2"}, {u"NewTabPosition", I, u"3"},
                               {u"NextActiveTabPosition", I, u"0"}},
                              {WLX_OPTIONS_BROWSERTAB_BOOLEANS(WLX_OPTION_INDEX_ENTRY)},
                              {WLX_OPTIONS_BROWSERTAB_INTEGERS(WLX_OPTION_INDEX_ENTRY)},
                              {}, {}})
{
}

TBrowserMouseOptions::TBrowserMouseOptions(TIniTree* Tree)
    : TTableSubOptions(Tree, {u"Browser.Mouse",
                              {{u"GestureAllow", B, u"True"}, {u"DoubleClickScroll", B, u"True"},
                               {u"WheelAction", I, u"1"}, {u"GestureThreshold", I, u"8"},
                               {u"DoubleClickScrollThreshold", I, u"20"}},
                              {WLX_OPTIONS_BROWSERMOUSE_BOOLEANS(WLX_OPTION_INDEX_ENTRY)},
                              {WLX_OPTIONS_BROWSERMOUSE_INTEGERS(WLX_OPTION_INDEX_ENTRY)},
                              {}, {}})
{
    // A second section outside the tables given to the base class, so the index-based getters and
    // setters do not reach these keys. The values are action names; the QAction pointers
    // themselves are kept in FActions.
    Declare(Tree, QStringLiteral("Browser.Mouse.Actions"),
            {{u"maLeftDblClick", S, u""}, {u"maRightDblClick", S, u""}, {u"maRightWithLeftClick", S, u""},
             {u"maWheelClick", S, u"actionOpenNewBrowser"}, {u"ma4thClick", S, u"actionBrowserTabBack"},
             {u"ma5thClick", S, u"actionBrowserTabForward"}});
}

// Copies the pointers, so both sets then refer to the same QAction objects. FindAction is taken
// over only when this set has none, which keeps a lookup that was already installed here.
void TBrowserMouseOptions::Assign(TPersistent* Source)
{
    if (auto* From = dynamic_cast<TBrowserMouseOptions*>(Source)) {
        FActions = From->FActions;
        if (!FindAction)
            FindAction = From->FindAction;
    }
}

QAction* TBrowserMouseOptions::GetAction(TBrowserMouseAction MouseAction) const
{
    return FActions[size_t(MouseAction)].data();
}

// Changes the pointer alone; the action name in the Browser.Mouse.Actions section is not written
// here.
void TBrowserMouseOptions::SetAction(TBrowserMouseAction MouseAction, QAction* Action)
{
    FActions[size_t(MouseAction)] = Action;
}

TBrowserSecurityOptions::TBrowserSecurityOptions(TIniTree* Tree)
    : TTableSubOptions(Tree, {u"Browser.Security",
                              {{u"UpdateOnChange", B, u"False"}, {u"Inherit", B, u"False"},
                               {u"UseCookies", B, u"False"}, {u"UseCookiesSection", B, u"False"},
                               {u"PragmaNoCache", B, u"False"}, {u"SilentMode", B, u"False"},
                               {u"KillPopup", B, u"True"}, {u"AntiDialog", B, u"True"}},
                              {WLX_OPTIONS_BROWSERSECURITY_BOOLEANS(WLX_OPTION_INDEX_ENTRY)},
                              {}, {}, {}})
{
    // The key names must match what BrowserSecurityName returns, because GetDefaultSecurities and
    // SetDefaultSecurities address this section through those names and not through an index
    // table.
    Declare(Tree, QStringLiteral("Browser.Security.Default"),
            {{u"Script", B, u"True"}, {u"Java", B, u"False"}, {u"RunActiveX", B, u"False"},
             {u"DownloadActiveX", B, u"False"}, {u"DownloadImage", B, u"True"}, {u"Sound", B, u"False"},
             {u"Video", B, u"False"}});
    // The comparison and duplicate rules are set before sorting is switched on, so the order is
    // built with them from the start. Entries that differ only in case count as the same one.
    ExceptKillPopup.SetCaseSensitive(false);
    ExceptKillPopup.Duplicates = dupIgnore;
    ExceptKillPopup.SetSorted(true);
}

void TBrowserSecurityOptions::Assign(TPersistent* Source)
{
    if (auto* From = dynamic_cast<TBrowserSecurityOptions*>(Source)) {
        SecurityGroups.Assign(From->SecurityGroups);
        ExceptKillPopup.Assign(From->ExceptKillPopup);
    }
}

TBrowserSecurities TBrowserSecurityOptions::GetDefaultSecurities()
{
    Tree()->SelectSection(QStringLiteral("Browser.Security.Default"));
    TBrowserSecurities Set = 0;
    for (int I = 0; I < BrowserSecurityCount; ++I)
        if (Tree()->ReadBool(BrowserSecurityName(TBrowserSecurity(I)), false))
            Set |= TBrowserSecurities(1u << I);
    return Set;
}

// Writes a value for every security, the cleared ones included, so an old True cannot survive. Set
// 17 writes True for numbers 0 and 4 and False for the others.
void TBrowserSecurityOptions::SetDefaultSecurities(TBrowserSecurities Set)
{
    Tree()->SelectSection(QStringLiteral("Browser.Security.Default"));
    for (int I = 0; I < BrowserSecurityCount; ++I)
        Tree()->WriteBool(BrowserSecurityName(TBrowserSecurity(I)), (Set & (1u << I)) != 0);
}

// The base class declares the Browser section before the members are built; Mouse, Security and
// Tab then declare their own sections in the same tree. ProxyList and FormDatas get no tree, as
// they hold their data themselves. The last table names the strings that SetString trims.
TBrowserOptions::TBrowserOptions(TIniTree* Tree)
    : TTableSubOptions(
          Tree, {u"Browser",
                 {{u"UseLinkTarget", B, u"False"}, {u"UseFlatScrollBar", B, u"False"},
                  {u"DisplayProxyToCaption", B, u"False"}, {u"NewTabOpen", B, u"True"},
                  {u"MaxBrowserCount", I, u"32"}, {u"MaxBrowserCountEnabled", B, u"True"},
                  {u"MaxDropdownHistory", I, u"50"}, {u"MaxDropdownRecentry", I, u"16"},
                  {u"MaxDropdownTravelLog", I, u"16"}, {u"HomePage", S, u""}, {u"UserAgent", S, u""},
                  {u"ExternalBrowser", S, u""}, {u"ActiveNewTab", B, u"False"}, {u"LastSearchEngine", S, u""},
                  {u"StatusTextOnlyURL", B, u"False"}, {u"IgnoreChangeTitle", B, u"False"},
                  {u"DisableAutoUpdateIfCurrent", B, u"False"}, {u"DisableAutoUpdateIfOffline", B, u"True"},
                  {u"IgnoreTitleEnabled", B, u"False"}, {u"IgnoreURLEnabled", B, u"False"},
                  {u"DownloadFormCloseOnComplete", B, u"False"}, {u"UseDownloadManager", B, u"False"},
                  {u"ProxySameAsInternetOption", B, u"True"}, {u"UseBrowserHelperObject", B, u"False"},
                  {u"Silent", B, u"False"}, {u"PageRank", B, u"False"}, {u"EnableDDE", B, u"True"},
                  {u"ExternalBrowserUseDDE", B, u"True"}},
                 {WLX_OPTIONS_BROWSER_BOOLEANS(WLX_OPTION_INDEX_ENTRY)},
                 {WLX_OPTIONS_BROWSER_INTEGERS(WLX_OPTION_INDEX_ENTRY)},
                 {WLX_OPTIONS_BROWSER_STRINGS(WLX_OPTION_INDEX_ENTRY)},
                 {OptionIndex::Browser::HomePage, OptionIndex::Browser::ExternalBrowser}}),
      Mouse(std::make_unique<TBrowserMouseOptions>(Tree)),
      Security(std::make_unique<TBrowserSecurityOptions>(Tree)),
      Tab(std::make_unique<TBrowserTabOptions>(Tree)),
      ProxyList(std::make_unique<TBrowserProxyList>()),
      FormDatas(std::make_unique<THTMLFormDataList>())
{
}

// Defined here because destroying the unique_ptr members needs the complete types they point to.
TBrowserOptions::~TBrowserOptions() = default;

// Passes the copy on to Mouse, Security and Tab, which TWendlarixOptions::Groups does not list;
// without these calls their lists and actions would be left behind. A list added to this class
// needs its own line here.
void TBrowserOptions::Assign(TPersistent* Source)
{
    auto* From = dynamic_cast<TBrowserOptions*>(Source);
    if (!From)
        return;
    IgnoreTitles.Assign(From->IgnoreTitles);
    IgnoreURLs.Assign(From->IgnoreURLs);
    Mouse->Assign(From->Mouse.get());
    Security->Assign(From->Security.get());
    Tab->Assign(From->Tab.get());
    ProxyList->Assign(*From->ProxyList);
    UserAgents.Assign(From->UserAgents);
    FormDatas->Assign(*From->FormDatas);
}

TBookmarkOptions::TBookmarkOptions(TIniTree* Tree)
    : TTableSubOptions(Tree, {u"Bookmark",
                              {{u"SingleClick", B, u"False"}, {u"CloseAllIfOpenGroup", B, u"False"},
                               {u"CloseAllIfOpenFolder", B, u"False"}, {u"NewTabOpen", B, u"True"},
                               {u"FileName", S, u""}, {u"DownloadFavIcon", B, u"True"}, {u"ReduceFavIcon", B, u"True"},
                               {u"SingleClickMode", B, u"False"}, {u"CaseSensitive", B, u"False"}},
                              {WLX_OPTIONS_BOOKMARK_BOOLEANS(WLX_OPTION_INDEX_ENTRY)},
                              {},
                              {WLX_OPTIONS_BOOKMARK_STRINGS(WLX_OPTION_INDEX_ENTRY)},
                              {}})
{
}

TGeneralOptions::TGeneralOptions(TIniTree* Tree)
    : TTableSubOptions(Tree, {u"General",
                              {{u"AllowScript", B, u"False"}, {u"AllowScriptAtDocumentComplete", B, u"False"},
                               {u"MinimizeToTray", B, u"False"}, {u"UseMailer", B, u"False"}, {u"MailerPath", S, u""},
                               {u"MailerParams", S, u"mailto:%M"}, {u"AskDefaultBrowser", B, u"True"},
                               {u"ActivateIfGetParams", B, u"False"}, {u"MaxRecentryCount", I, u"50"},
                               {u"ShowTaskTrayIcon", B, u"False"}, {u"UseAddressBarMenu", B, u"False"},
                               // Seconds a .js script may run before it is stopped.
                               {u"ScriptTimeLimit", I, u"5"}},
                              {WLX_OPTIONS_GENERAL_BOOLEANS(WLX_OPTION_INDEX_ENTRY)},
                              {WLX_OPTIONS_GENERAL_INTEGERS(WLX_OPTION_INDEX_ENTRY)},
                              {WLX_OPTIONS_GENERAL_STRINGS(WLX_OPTION_INDEX_ENTRY)},
                              {}})
{
}

// ---- colours

TColorOptions::TColorOptions(TIniTree* Tree) : TSubOptions(Tree)
{
    // Marks the section as a list: each line is a colour text stored as the node's name, with no
    // key and value pair. That is why this group does not use the key tables.
    Tree->SetIniListSection(Tree->OpenSection(QStringLiteral("BrowserHighlight")), true);
    ResetDefaults(0);
}

// Kind 0 is the only one accepted; another value throws here, while ResetDefaults ignores it.
int TColorOptions::GetCount(int Kind)
{
    if (Kind != 0)
        throw Exception(QStringLiteral("TColorOptions.GetCount: Unknon Value"));
    // This selection matters beyond the count: GetColor takes Tree()->Current() right after
    // calling this method and expects the highlight section there.
    Tree()->SelectSection(QStringLiteral("BrowserHighlight"));
    TIniNode* Section = nullptr;
    if (!Tree()->FindSection(QStringLiteral("BrowserHighlight"), Section))
        return 0;
    return Section->ChildCount();
}

// Any index gives a colour, because it wraps around the lines of the section. An empty section
// gives the first default.
TColor TColorOptions::GetColor(int Index)
{
    const int Count = GetCount(0);
    const TColor First = TextToColor(QString::fromUtf16(DefaultHighlights[0]), clNone);
    if (Count == 0)
        return First;
    const int Line = ((Index % Count) + Count) % Count;
    TIniNode* Section = Tree()->Current();
    const TColor Default = TextToColor(QString::fromUtf16(DefaultHighlights[Line % 5]), clNone);
    try {
        return TextToColor(Tree()->GetIniChild(Section, Line)->Name, Default);
    } catch (const Exception&) {
        return Default;
    }
}

void TColorOptions::ResetDefaults(int Kind)
{
    if (Kind != 0)
        return;
    // Clearing first is what makes this a reset; AddNode alone would put the five defaults after
    // the lines already there.
    Tree()->ClearSection(QStringLiteral("BrowserHighlight"));
    Tree()->SelectSection(QStringLiteral("BrowserHighlight"));
    TIniNode* Section = Tree()->Current();
    for (const char16_t* C : DefaultHighlights)
        Tree()->AddNode(Section, QString::fromUtf16(C));
}

// The path is not used, since the colours are part of the shared tree. The method only refills an
// empty section; otherwise GetColor would answer every index with the same first default.
void TColorOptions::LoadFromFile(const QString&)
{
    if (GetCount(0) == 0)
        ResetDefaults(0);
}

// ---- the option set

TWendlarixOptions::TWendlarixOptions()
{
    // All groups work on this one tree and declare their sections while they are built, so every
    // option has its default once the constructor is through.
    TIniTree* T = Tree();
    AddressBar = std::make_unique<TAddressBarOptions>(T);
    Bookmark = std::make_unique<TBookmarkOptions>(T);
    Browser = std::make_unique<TBrowserOptions>(T);
    Color = std::make_unique<TColorOptions>(T);
    Confirm = std::make_unique<TConfirmOptions>(T);
    Finally = std::make_unique<TFinallyOptions>(T);
    LinkBar = std::make_unique<TLinkBarOptions>(T);
    General = std::make_unique<TGeneralOptions>(T);
    SearchBar = std::make_unique<TSearchBarOptions>(T);
    SideBar = std::make_unique<TSideBarOptions>(T);
    Startup = std::make_unique<TStartupOptions>(T);
    DeclareLayoutKeys();
    // Stored as a function, so the question is asked anew at each call and not answered once at
    // start.
    IsDefaultBrowser = [] { return IsProgramDefaultBrowser(); };
}

TWendlarixOptions::~TWendlarixOptions()
{
    // The groups refer to the tree they were built with, so they are released while this object
    // and its base are still whole.
    AddressBar.reset();
    Bookmark.reset();
    Browser.reset();
    Color.reset();
    Confirm.reset();
    Finally.reset();
    LinkBar.reset();
    General.reset();
    SearchBar.reset();
    SideBar.reset();
    Startup.reset();
}

// Declares the sections that belong to windows and editors and not to an option group. They have
// no index table; code reaches them by section and key name.
void TWendlarixOptions::DeclareLayoutKeys()
{
    TIniTree* T = Tree();
    auto Keys = [&](const char16_t* Section, const std::vector<TOptionKey>& List) {
        Declare(T, QString::fromUtf16(Section), List);
    };
    // Asked once: the answer does not change while the program runs.
    static const QString BrowserPath = GetIEPath();
    Keys(u"Main", {{u"Placement", S, u""}, {u"WindowState", I, u"0"}, {u"MainMenu.Visible", B, u"True"},
                   {u"BrowserTabAlwaysShow", B, u"False"}, {u"BrowserPath", S, u""},
                   {u"UseExternalBrowser", B, u"False"}, {u"SideBarAutoHide", B, u"False"},
                   {u"ThemeEnabled", B, u"False"}, {u"PageRankEnabled", B, u"False"},
                   {u"SetupOptions.LastPageIndex", I, u"0"}, {u"Splitter1.Tag", I, u"280"},
                   {u"Splitter2.Tag", I, u"280"}, {u"panelControls.Tag", I, u"0"}, {u"panelHeadline.Tag", I, u"0"},
                   {u"panelSideBar.Visible", B, u"True"}, {u"panelMain.Visible", B, u"True"},
                   {u"panelHeadline.Visible", B, u"True"}, {u"panelControls.Visible", B, u"True"},
                   {u"VerticalStyle", B, u"False"}, {u"btnBidToggleTargetPanel.Closed", B, u"False"},
                   {u"tabsSideBar.Visible", B, u"False"}, {u"pagesSideBar.LastActiveTab", S, u""},
                   {u"pagesControls.ActivePageIndex", I, u"0"}, {u"Splitter1.Minimized", B, u"False"},
                   {u"Splitter1.RestorePos", I, u"260"}, {u"Splitter2.Minimized", B, u"False"},
                   {u"Splitter2.RestorePos", I, u"260"}});
    // Must come after the declaration above, which sets BrowserPath to an empty text.
    T->SelectSection(QStringLiteral("Main"));
    T->WriteString(QStringLiteral("BrowserPath"), BrowserPath);
    // The key names are those of the Finally section, but the values are separate: changing one
    // section leaves the other as it was.
    Keys(u"PrivacyEditor", {{u"DeleteAddressBar", B, u"False"}, {u"DeleteHistory", B, u"False"},
                            {u"DeleteRecentry", B, u"False"}, {u"DeleteSearchText", B, u"False"},
                            {u"DeleteVisitCount", B, u"False"}, {u"DeleteIETemporary", B, u"False"},
                            {u"DeleteIEHistory", B, u"False"}, {u"DeleteIECookie", B, u"False"}});
    Keys(u"ShortCutEditor", {{u"Placement", S, u""}, {u"Columns.Width", S, u""}});
    Keys(u"ImportLink", {{u"Placement", S, u""}, {u"IncludeImgSrc", B, u"False"}, {u"ExceptMailAddress", B, u"True"},
                         {u"FilterText", S, u""}});
    // List sections hold plain lines, so they are opened and marked here instead of being declared
    // with keys.
    T->SetIniListSection(T->OpenSection(QStringLiteral("ImportLink.Filters")), true);
    // The plug-ins the user enabled, one file name of the data folder's plugin folder a line.
    T->SetIniListSection(T->OpenSection(QStringLiteral("General.Plugins")), true);
    // Both dropdowns use the same key names, each in its own section, so their sizes are stored
    // independently.
    const std::vector<TOptionKey> Dropdown = {{u"Width", I, u"0"}, {u"Height", I, u"0"},
                                              {u"Width.Maximized", I, u"0"}, {u"Height.Maximized", I, u"0"}};
    Keys(u"SearchEngineDropdown", Dropdown);
    Keys(u"SearchTextDropdown", Dropdown);
    Keys(u"ImportProxy", {{u"Placement", S, u""}});
    Keys(u"ToolbarCustomizer", {{u"Height", I, u"0"}});
    Keys(u"SelectProxy", {{u"Placement", S, u""}});
    Keys(u"GroupRegister", {{u"Placement", S, u""}, {u"WindowState", I, u"0"}, {u"CollisionProc", I, u"1"}});
    Keys(u"BugReport", {{u"Width", I, u"-1"}, {u"Height", I, u"-1"}});
    Keys(u"KeywordEditor", {{u"Placement", S, u""}, {u"vtKeywords.Header.Columns.Width", S, u""},
                            {u"vtItems.Header.Columns.Width", S, u""}});
    Keys(u"PopupMenuCustomizer", {{u"Placement", S, u""}, {u"vtMenuItems.Header.Columns.Width", S, u""},
                                  {u"vtActions.Header.Columns.Width", S, u""}, {u"panelLeft.Width", I, u"-1"}});
    Keys(u"ThemeEditor", {{u"Placement", S, u""}, {u"vtGroups.Width", I, u"0"},
                          {u"vtProperties.Header.Columns.Width", S, u""}, {u"AutoPreview", B, u"False"}});
    Keys(u"ToolSetting", {{u"Placement", S, u""}});
}

// AssignOptions pairs the groups of two sets by position, so the order must be the same for every
// instance. A new group has to be added here, or its lists are not copied. The pointers stay owned
// by this object.
std::vector<TSubOptions*> TWendlarixOptions::Groups() const
{
    return {AddressBar.get(), Bookmark.get(), Browser.get(), Color.get(),   Confirm.get(),  Finally.get(),
            LinkBar.get(),    General.get(),  SearchBar.get(), SideBar.get(), Startup.get()};
}

// PageRankEnabled is stored with the layout keys in Main, so it is handled here before the base
// class is asked. The declared text is False; true is answered only when the key is gone from the
// section.
bool TWendlarixOptions::GetBoolean(int Index)
{
    if (Index == OptionIndex::PageRankEnabled) {
        Tree()->SelectSection(QStringLiteral("Main"));
        TIniNode* N = Tree()->GetKey(QStringLiteral("PageRankEnabled"));
        return N ? N->GetAsBoolean() : true;
    }
    return TOptions::GetBoolean(Index);
}

// Has to write the same section and key that GetBoolean reads.
void TWendlarixOptions::SetBoolean(int Index, bool Value)
{
    if (Index == OptionIndex::PageRankEnabled) {
        Tree()->SelectSection(QStringLiteral("Main"));
        Tree()->WriteBool(QStringLiteral("PageRankEnabled"), Value);
        return;
    }
    TOptions::SetBoolean(Index, Value);
}

void TWendlarixOptions::AssignOptions(TPersistent* Source)
{
    // The class is checked before anything is copied, so a failing call leaves this set as it was.
    if (dynamic_cast<TOptions*>(Source) == nullptr)
        throw Exception(QStringLiteral("Source must be TOption."));
    // A null Source or one that is no TOptions has already failed above; this cast rejects other
    // kinds of option sets.
    auto* From = dynamic_cast<TWendlarixOptions*>(Source);
    if (From == nullptr)
        throw Exception(QStringLiteral("Invalid class typecast"));
    // Assigning a set to itself must stop here, because the steps below would copy each list onto
    // itself.
    if (From == this)
        return;
    // The base class part goes first, then what only this class holds. The groups come last and
    // copy the lists and actions kept outside the tree.
    TOptions::AssignOptions(Source);
    CurrentSearchEngine = From->CurrentSearchEngine;
    // Both vectors come from the same method, so equal positions hold the same class and the cast
    // inside each Assign succeeds.
    const auto Mine = Groups(), Theirs = From->Groups();
    for (size_t I = 0; I < Mine.size(); ++I)
        Mine[I]->Assign(Theirs[I]);
}
