// Loading and saving the option set with its side files, and the settings summary.
#include "settings/WendlarixOptions.h"
#include "platform/DamagedFiles.h"
#include "platform/FileContents.h"
#include "platform/WholeFileWriter.h"

#include "RUV/RuvFileUtils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcOptions, "wendlarix.options")

const QString SStartupURL = QStringLiteral("StartupURL.ini");
const QString SExceptKillPopup = QStringLiteral("ExceptKillPopup.ini");
const QString SSecurityGroup = QStringLiteral("SecurityGroup.ini");
const QString SIgnoreTitle = QStringLiteral("IgnoreTitle.ini");
const QString SIgnoreURL = QStringLiteral("IgnoreURL.ini");
const QString SProxyList = QStringLiteral("ProxyList.ini");
const QString SUserAgent = QStringLiteral("UserAgent.ini");
const QString SForms = QStringLiteral("Forms.dat");

QString FolderOf(const QString& FileName)
{
    return QFileInfo(FileName).absolutePath() + u'/';
}

void LoadList(TSideFiles& Files, const QString& Dir, const QString& Name, const QString& Default, TWideStringList& List)
{
    Files.Load(Dir, Name, Default, [&](TStream* S) { List.LoadFromStream(S); });
}

// Whether Path holds what List would write there: a list that did not change since it was read
// or written is not written again.
template <class L>
bool FileHoldsList(L& List, const QString& Path)
{
    TMemoryStream Data;
    List.SaveToStream(&Data);
    return FileHolds(Path, Data.Bytes());
}

template <class L>
void SaveListFile(L& List, const QString& Path)
{
    if (!FileHoldsList(List, Path))
        List.SaveToFile(Path);
}

void SaveList(TAllSteps& Steps, const TSideFiles& Files, const QString& Dir, const QString& Name,
              const TWideStringList& List)
{
    Steps.Run([&] { Files.Save(Dir, Name, [&](const QString& Path) { SaveListFile(List, Path); }); });
}

// Base + Suffix, or Base + "-2" + Suffix and so on when that file exists already.
QString FreeFileName(const QString& Base, const QString& Suffix)
{
    QString Name = Base + Suffix;
    for (int I = 2; QFileInfo::exists(Name); ++I)
        Name = Base + u'-' + QString::number(I) + Suffix;
    return Name;
}

QString YesNo(bool B)
{
    return B ? QStringLiteral("有効") : QStringLiteral("無効");
}

}  // namespace

// ---- groups

void TStartupOptions::LoadFromFile(const QString& Dir)
{
    LoadList(Files, Dir, SStartupURL, QString(), StartupURLs);
}

void TStartupOptions::SaveToFile(const QString& Dir)
{
    TAllSteps Steps;
    SaveList(Steps, Files, Dir, SStartupURL, StartupURLs);
    Steps.Rethrow();
}

void TBrowserMouseOptions::LoadFromFile(const QString&)
{
    Tree()->SelectSection(QStringLiteral("Browser.Mouse.Actions"));
    for (int I = 0; I < BrowserMouseActionCount; ++I) {
        FActions[size_t(I)] = nullptr;
        TIniNode* Key = Tree()->GetKey(BrowserMouseActionName(TBrowserMouseAction(I)));
        if (Key && !Key->Value.isEmpty() && FindAction)
            FActions[size_t(I)] = FindAction(Key->Value);
    }
}

void TBrowserMouseOptions::SaveToFile(const QString&)
{
    Tree()->SelectSection(QStringLiteral("Browser.Mouse.Actions"));
    for (int I = 0; I < BrowserMouseActionCount; ++I) {
        QAction* A = FActions[size_t(I)].data();
        Tree()->WriteString(BrowserMouseActionName(TBrowserMouseAction(I)), A ? A->objectName() : QString());
    }
}

void TBrowserSecurityOptions::LoadFromFile(const QString& Dir)
{
    LoadList(Files, Dir, SExceptKillPopup, SExceptKillPopup, ExceptKillPopup);
    Files.Load(Dir, SSecurityGroup, SSecurityGroup + u'$',
               [&](TStream* S) { SecurityGroups.LoadFromStream(S); });
}

void TBrowserSecurityOptions::SaveToFile(const QString& Dir)
{
    TAllSteps Steps;
    Steps.Run([&] {
        Files.Save(Dir, SSecurityGroup, [&](const QString& Path) { SaveListFile(SecurityGroups, Path); });
    });
    SaveList(Steps, Files, Dir, SExceptKillPopup, ExceptKillPopup);
    Steps.Rethrow();
}

void TBrowserOptions::LoadFromFile(const QString& Dir)
{
    Mouse->LoadFromFile(Dir);
    Security->LoadFromFile(Dir);
    Tab->LoadFromFile(Dir);
    LoadList(Files, Dir, SIgnoreTitle, SIgnoreTitle + u'$', IgnoreTitles);
    LoadList(Files, Dir, SIgnoreURL, SIgnoreURL + u'$', IgnoreURLs);
    const bool ProxyRead =
        Files.Load(Dir, SProxyList, SProxyList + u'$', [&](TStream* S) { ProxyList->LoadFromStream(S); });
    if (ProxyRead && !GetBoolean(OptionIndex::Browser::ProxySameAsInternetOption))
        ProxyList->SelectByTitle(ProxyList->Current);
    LoadList(Files, Dir, SUserAgent, SUserAgent + u'$', UserAgents);
    UserAgents.Sort();
    if (!FormDatas->KeyProvider())
        FormDatas->SetKeyProvider(std::make_shared<TDefaultFormDataKey>(Dir));
    const bool FormsRead =
        Files.Load(Dir, SForms, QString(), [&](TStream* S) { FormDatas->LoadFromStream(S); });
    if (FormsRead && FormDatas->LoadFailed()) {
        qCWarning(lcOptions).noquote() << "the saved form data cannot be read; it is kept as it is:" << Dir + SForms;
        Files.MarkNotLoaded(SForms);
    } else if (FormsRead && FormDatas->LoadDamaged()) {
        // The records that could be read replace the file at the next save, after a copy.
        NoteDamagedFile(Dir + SForms, QStringLiteral("some saved form data is damaged"));
    }
}

void TBrowserOptions::SaveFormDatas(const QString& Dir)
{
    if (!FormDatas->KeyProvider())
        FormDatas->SetKeyProvider(std::make_shared<TDefaultFormDataKey>(Dir));
    const QString File = Dir + SForms;
    if (Files.NotLoaded(SForms)) {
        // The file stays as it is, with a copy beside it for whoever can read it. What this
        // session saved goes into a file of its own, one per session, so nothing is dropped.
        const QString Bak = File + QStringLiteral(".bak");
        if (!QFileInfo::exists(Bak)) {
            try {
                CopyWholeFile(File, Bak);
            } catch (const Exception& E) {
                qCWarning(lcOptions).noquote() << E.Message();
            }
        }
        if (FormDatas->Count() == 0)
            return;
        if (FFormsSessionFile.isEmpty())
            FFormsSessionFile = FreeFileName(Dir + QStringLiteral("Forms-%1").arg(QDateTime::currentDateTime().toString(
                                                      QStringLiteral("yyyyMMdd-HHmmss"))),
                                             QStringLiteral(".dat"));
        qCWarning(lcOptions).noquote() << "form data of this session saved apart:" << FFormsSessionFile;
        FormDatas->SaveToFile(FFormsSessionFile);
        QFile::setPermissions(FFormsSessionFile, QFile::ReadOwner | QFile::WriteOwner);
        // The mode change is this program's own: the next save must not take it for another's.
        NoteFileWritten(FFormsSessionFile);
        return;
    }
    if (FileHoldsList(*FormDatas, File))
        return;
    // A damaged file is kept whole (by the list's save) before the records that could be read
    // replace it.
    FormDatas->SaveToFile(File);
    // The entries hold what the user typed into forms: readable by the user alone. Later saves
    // keep the mode of the file they replace.
    QFile::setPermissions(File, QFile::ReadOwner | QFile::WriteOwner);
    NoteFileWritten(File);
}

void TBrowserOptions::SaveToFile(const QString& Dir)
{
    TAllSteps Steps;
    Steps.Run([&] { Mouse->SaveToFile(Dir); });
    Steps.Run([&] { Security->SaveToFile(Dir); });
    Steps.Run([&] { Tab->SaveToFile(Dir); });
    Steps.Run([&] { Files.Save(Dir, SProxyList, [&](const QString& Path) { SaveListFile(*ProxyList, Path); }); });
    SaveList(Steps, Files, Dir, SIgnoreTitle, IgnoreTitles);
    SaveList(Steps, Files, Dir, SIgnoreURL, IgnoreURLs);
    SaveList(Steps, Files, Dir, SUserAgent, UserAgents);
    Steps.Run([&] { SaveFormDatas(Dir); });
    Steps.Rethrow();
}

// ---- the option set

void TWendlarixOptions::LoadFromFile(const QString& FileName)
{
    // A damaged options file does not keep the side files from loading: were they left unread,
    // the next save would replace them with empty lists.
    TAllSteps Steps;
    Steps.Run([&] { TOptions::LoadFromFile(FileName); });
    const QString Dir = FolderOf(FileName);
    for (TSubOptions* Group : Groups())
        Steps.Run([&] { Group->LoadFromFile(Dir); });
    Steps.Rethrow();
}

void TWendlarixOptions::SaveToFile(const QString& FileName)
{
    const QString Dir = FolderOf(FileName);
    ForceDirectoriesW(Dir);
    TAllSteps Steps;
    for (TSubOptions* Group : Groups())
        Steps.Run([&] { Group->SaveToFile(Dir); });
    Steps.Run([&] { TOptions::SaveToFile(FileName); });
    Steps.Rethrow();
}

void TWendlarixOptions::GetSummary(QString& Text)
{
    QString Proxy;
    if (Browser->GetBoolean(OptionIndex::Browser::ProxySameAsInternetOption))
        Proxy = QStringLiteral("インターネットオプション");
    else if (!Browser->ProxyList->Current.isEmpty())
        Proxy = QStringLiteral("ユーザー定義");
    else
        Proxy = QStringLiteral("ダイレクトに接続");
    const QString Lines[12] = {
        QStringLiteral("* マウスジェスチャー: [ %1 ]").arg(YesNo(Browser->Mouse->GetBoolean(OptionIndex::BrowserMouse::GestureAllow))),
        QStringLiteral("* プロキシ: [ %1 ]").arg(Proxy),
        QStringLiteral("* ターゲット名の解決: [ %1 ]").arg(YesNo(Browser->GetBoolean(OptionIndex::Browser::UseLinkTarget))),
        QStringLiteral("* UserAgent: [ %1 ]")
            .arg(Browser->GetString(OptionIndex::Browser::UserAgent).isEmpty() ? QStringLiteral("デフォルト") : QStringLiteral("カスタム")),
        QStringLiteral("* デフォルトセキュリティ: [ %1 ]")
            .arg(BrowserSecuritiesToText(Browser->Security->GetDefaultSecurities())),
        QStringLiteral("* デフォルトブラウザ: [ %1 ]").arg(YesNo(IsDefaultBrowser && IsDefaultBrowser())),
        QStringLiteral("* ポップアップ広告のブロック: [ %1 ]").arg(YesNo(Browser->Security->GetBoolean(OptionIndex::BrowserSecurity::KillPopup))),
        QStringLiteral("* サイレントモード: [ %1 ]").arg(YesNo(Browser->Security->GetBoolean(OptionIndex::BrowserSecurity::SilentMode))),
        QStringLiteral("* ダイアログの抑制: [ %1 ]").arg(YesNo(Browser->Security->GetBoolean(OptionIndex::BrowserSecurity::AntiDialog))),
        QStringLiteral("* FavIcon のダウンロード: [ %1 ]").arg(YesNo(Bookmark->GetBoolean(OptionIndex::Bookmark::DownloadFavIcon))),
        QStringLiteral("* FavIcon の減色: [ %1 ]").arg(YesNo(Bookmark->GetBoolean(OptionIndex::Bookmark::ReduceFavIcon))),
        QStringLiteral("* Google PageRank [ %1 ]").arg(YesNo(GetBoolean(OptionIndex::PageRankEnabled))),
    };
    Text.clear();
    for (const QString& L : Lines)
        Text += L + QStringLiteral("\r\n");
}
