// The theme manager: reads theme.ini and hands each component section to its processor.
#include "themes/LocalThemes.h"

#include "controls/RuvStatusBar.h"
#include "platform/Classes.h"

#include <QFileInfo>
#include <QMessageBox>

TSideBarCaptionResources::TSideBarCaptionResources()
    : FColors{clActiveCaption, clActiveCaption, 0x00EAD1B9, clInactiveCaption}  // the gradient caption colour of the classic scheme
{
    // The loop runs over pointers because ActiveFont and InactiveFont are separate members; both
    // captions start with the same bold 9-point font until a "SideBar" section changes one of
    // them.
    for (TCaptionFont* F : {&ActiveFont, &InactiveFont}) {
        F->Font = QFont(QStringLiteral("MS UI Gothic"), 9);
        F->Font.setBold(true);
    }
}

void TThemeTargets::ShowThemeError(const QString& Text1, const QString& Text2)
{
    // A null parent makes the box application-modal, and critical() returns only once the user has
    // closed it, so the remaining theme keys wait for that.
    QMessageBox::critical(nullptr, QStringLiteral("エラー"), Text1 + CRLF + Text2);
}

// The targets object keeps ownership and the caller gets a borrowed pointer. A second call
// destroys the previous list, so pointers from an earlier call must not be used afterwards.
TImageList* TThemeTargets::CreateMainHotImages()
{
    FMainHotImages = std::make_unique<TImageList>();
    return FMainHotImages.get();
}

void TThemeTargets::FreeMainHotImages()
{
    FMainHotImages.reset();
}

// ---------------------------------------------------------------------------------------------

namespace {
const QString ComponentsTable = QStringLiteral("Components");
}

TWendlarixThemeManager::TWendlarixThemeManager(TThemeTargets& Targets)
    : Components(std::make_unique<TParamNames>()), FTargets(Targets)
{
    static const std::pair<const char*, int> Table[] = {
        {"Main", tcMain}, {"BrowserTab", tcBrowserTab}, {"SideBar", tcSideBar}, {"Splitter", tcSplitter},
        {"StatusBar", tcStatusBar}, {"Toolbar", tcToolbar}, {"Bookmark", tcBookmark}, {"Groups", tcGroups},
        {"BrowserTree", tcBrowserTree}, {"History", tcHistory}, {"Recentry", tcRecentry},
        {"SearchResult", tcSearchResult}};
    // ApplySection looks names up in this same table, so a section can only be dispatched if it
    // was added here or in the panel loop below.
    for (const auto& [Name, Code] : Table)
        Components->Add(ComponentsTable, QString::fromLatin1(Name), Code);
    static const char* const Panels[] = {"HINT", "CONNECTION", "PROGRESS", "SCRIPT", "JAVA",
                                         "RUNACTIVEX", "DLACTIVEX", "DLIMAGE", "SOUND", "VIDEO",
                                         "PRIVACY", "SECURE", "ZOOM", "PAGERANK", "BLOCKCOUNT"};
    // Panel codes follow the array order: "HINT" gets 20, "CONNECTION" 21, "PROGRESS" 22, which
    // must equal tcProgress, and "BLOCKCOUNT" 34, which must equal tcPanelLast. The same order
    // gives the panel's index in stbarMain, so inserting or moving a name shifts both.
    int Code = tcPanelFirst;
    for (const char* Name : Panels)
        Components->Add(ComponentsTable, QString::fromLatin1(Name), Code++);
}

TWendlarixThemeManager::~TWendlarixThemeManager() = default;

void TWendlarixThemeManager::ApplyFile(const QString& FileName)
{
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyNone);
    ApplyStream(&Stream);
}

void TWendlarixThemeManager::ApplyStream(TStream* Stream)
{
    // Tree must stay alive for the whole loop, because the section nodes handed to ApplySection
    // are borrowed from it.
    auto Tree = TCustomTree::New<TIniTree>();
    Tree->LoadFromStream(Stream);
    FTargets.Refresh();
    TIniNode* Root = Tree->GetRoot();
    for (int I = 0; Root != nullptr && I < Root->ChildCount(); ++I)
        ApplySection(static_cast<TIniNode*>(Root->Children(I)));
}

// Creates a processor already wired to the targets' folders and error display. The callback
// captures this, so a processor must not outlive the manager; those made in ApplySection are gone
// when their case ends.
template <class P>
std::unique_ptr<P> TWendlarixThemeManager::Make()
{
    auto Processor = std::make_unique<P>(FTargets.ThemeFolder());
    Processor->ProgramFolder = FTargets.ProgramFolder();
    Processor->OnShowError = [this](const QString& Text1, const QString& Text2) { FTargets.ShowThemeError(Text1, Text2); };
    return Processor;
}

namespace {

// The entry Name of a section (case-insensitive), or null.
TIniNode* FindEntry(TIniNode* Section, const QString& Name)
{
    // Scans in file order, so the first of several entries with the same name decides. Blanks
    // around the stored name are ignored.
    for (int I = 0; I < Section->ChildCount(); ++I) {
        auto* Entry = static_cast<TIniNode*>(Section->Children(I));
        if (Entry->Name.trimmed().compare(Name, Qt::CaseInsensitive) == 0)
            return Entry;
    }
    return nullptr;
}

bool SwitchedOff(TIniNode* Section, const QString& Key)
{
    const TIniNode* Entry = FindEntry(Section, Key);
    // A missing switch counts as on; only an entry that is present and reads as false turns the
    // section off.
    return Entry != nullptr && !Entry->GetAsBoolean();
}

} // namespace

void TWendlarixThemeManager::ApplySection(TIniNode* Section)
{
    if (Section == nullptr || SwitchedOff(Section, QStringLiteral("@Enabled")) ||
        SwitchedOff(Section, QStringLiteral("@LoadSection")))
        return;
    int32_t Code = 0;
    // A section name that is not in the table is skipped without an error, which lets a theme
    // carry sections of its own.
    if (!Components->Find(ComponentsTable, Section->Name.trimmed(), Code))
        return;
    TThemeTargets& T = FTargets;
    T.Refresh();
    auto Tree = [&](TThemeTree* Target, const QString& DefaultImageFile) {
        auto Processor = Make<TThemeProcessor_VirtualTreeview>();
        Processor->DefaultImageFile = DefaultImageFile;
        Processor->Apply(Target, Section);
    };
    switch (Code) {
    case tcMain: Make<TThemeProcessor_Main>()->Apply(T, Section); break;
    case tcBrowserTab: Make<TThemeProcessor_BrowserTab>()->Apply(T, Section); break;
    case tcSideBar: Make<TThemeProcessor_SideBar>()->Apply(T, Section); break;
    case tcSplitter: Make<TThemeProcessor_Splitter>()->Apply(T.Splitter1, T, Section); break;
    case tcStatusBar: Make<TThemeProcessor_StatusBar>()->Apply(T, Section); break;
    case tcToolbar: break;
    // Built by hand because this constructor also needs the targets, which Make does not pass; the
    // folder and callback setup has to match Make.
    case tcBookmark: {
        auto Processor = std::make_unique<TThemeProcessor_Bookmark>(T.ThemeFolder(), T);
        Processor->ProgramFolder = T.ProgramFolder();
        Processor->OnShowError = [&T](const QString& Text1, const QString& Text2) { T.ShowThemeError(Text1, Text2); };
        Processor->Apply(T.vtBookmark, Section);
        break;
    }
    case tcGroups: Tree(T.vtGroups, QStringLiteral("Group.bmp")); break;
    case tcBrowserTree: Tree(T.vtBrowsers, QString()); break;
    case tcHistory: Tree(T.vtHistory, QString()); break;
    case tcRecentry: Tree(T.vtRecentry, QString()); break;
    case tcSearchResult: Tree(T.vtSearchResult, QString()); break;
    default: {
        if (Code < tcPanelFirst || Code > tcPanelLast)
            break;
        // Panel stays null when the status bar is absent or has too few panels. "ZOOM" is code 32,
        // index 12, and so needs at least 13 panels. ApplyPanel accepts null, and for "PROGRESS"
        // the gauge is still themed.
        TRuvStatusPanel* Panel = nullptr;
        if (T.stbarMain != nullptr && Code - tcPanelFirst < T.stbarMain->Panels().Count())
            Panel = T.stbarMain->Panels().Items(Code - tcPanelFirst);
        if (Code == tcProgress)
            Make<TThemeProcessor_StatusPanel_Progress>()->Apply(Panel, T.ProgressBar, Section);
        else
            Make<TThemeProcessor_StatusPanel>()->ApplyPanel(Panel, Section);
        break;
    }
    }
}

void LoadCurrentTheme(TThemeTargets& Targets)
{
    // The file name is appended directly, so ThemeFolder() has to end with a path separator.
    const QString FileName = Targets.ThemeFolder() + QStringLiteral("theme.ini");
    // A theme folder without theme.ini leaves everything as it is; without this test ApplyFile
    // would raise EFOpenError.
    if (!QFileInfo(FileName).isFile())
        return;
    TWendlarixThemeManager Manager(Targets);
    Manager.ApplyFile(FileName);
}
