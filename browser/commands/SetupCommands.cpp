/*
 * Carries out the script, theme and setup commands, asking the ISetupCommandContext for whatever
 * touches the window, its dialogs or the desktop. The free functions work without any dialog:
 * CreateScriptFile gets the target from ScriptFileName and the template from ScriptTemplateName,
 * and answers a path or an empty string. The commands turn that answer into an error box or an
 * opened editor and a rebuilt menu. The theme load and save ask for a package first, then run the
 * package function and turn its exceptions into a message and a false answer.
 */
#include "browser/commands/SetupCommands.h"

#include "platform/AppException.h"
#include "themes/STCabinet.h"
#include "themes/ThemePackages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Any value but slVBScript counts as JScript, here and for the extension in ScriptFileName, so
// template and extension agree. The template names have no extension, so a script, which ends in
// .js or .vbs, cannot take the place of one.
QString ScriptTemplateName(int Language)
{
    return Language == slVBScript ? QStringLiteral("template_vbs") : QStringLiteral("template_js");
}

QString ScriptFileName(const QString& Folder, const QString& Name, int Language)
{
    // The name comes from the user but names a file of the scripts folder only.
    for (QChar C : Name)
        if (C == u'/' || C == u'\\' || C.unicode() < 32 || C.unicode() == 127)
            return QString();
    const QFileInfo Info(Name);
    QString Base = Name;
    const int Dot = int(Name.lastIndexOf(u'.'));
    // A dot at position 0 does not start an extension: "a.b.txt" is cut to "a.b", but ".rc" stays
    // whole and becomes ".rc.js".
    if (Dot > 0)
        Base = Name.left(Dot);
    // ".." has its last dot at 1, so it arrives here as "."; one dot in a size of one refuses it.
    if (Base.trimmed().isEmpty() || Base.count(u'.') == Base.size())
        return QString();
    return QDir(Folder).filePath(Base + (Language == slVBScript ? QStringLiteral(".vbs") : QStringLiteral(".js")));
}

QString CreateScriptFile(const QString& ScriptsFolder, const QString& DefaultsFolder, const QString& Name, int Language)
{
    const QString FileName = ScriptFileName(ScriptsFolder, Name, Language);
    if (FileName.isEmpty() || !QDir().mkpath(ScriptsFolder))
        return QString();
    const QString Template = QDir(ScriptsFolder).filePath(ScriptTemplateName(Language));
    // The result of the copy is ignored: without a template the script simply starts empty. A
    // template already in the scripts folder is kept, with the user's changes.
    if (!QFileInfo::exists(Template) && !DefaultsFolder.isEmpty()) {
        const QString Shipped = QDir(DefaultsFolder).filePath(ScriptTemplateName(Language));
        if (QFileInfo(Shipped).isFile())
            QFile::copy(Shipped, Template);
    }
    // An existing script is never overwritten: it opens as it is.
    if (QFileInfo::exists(FileName))
        return FileName;
    if (QFileInfo(Template).isFile())
        return QFile::copy(Template, FileName) ? FileName : QString();
    // The file is created by the open itself and closed when Empty leaves scope, so the caller
    // gets a finished file of zero length.
    QFile Empty(FileName);
    // NewOnly: a file that appeared meanwhile is not truncated.
    return Empty.open(QIODevice::WriteOnly | QIODevice::NewOnly) ? FileName : QString();
}

QString TSetupCommands::actionScriptCreateNewExecute()
{
    QString Name;
    int Language = slJScript;
    if (!FContext.AskNewScript(Name, Language))
        return QString();
    // Trimmed first, so " a.txt " becomes "a.js" and not a name with a leading blank.
    const QString FileName = CreateScriptFile(FContext.ScriptsPath(), FContext.DefaultsPath(), Name.trimmed(), Language);
    if (FileName.isEmpty()) {
        FContext.ShowError(SetupTexts::BadScriptName);
        return QString();
    }
    FContext.EditFile(FileName);
    FContext.RebuildScriptsMenu();
    return FileName;
}

void TSetupCommands::actionScriptReloadExecute() { FContext.RebuildScriptsMenu(); }

void TSetupCommands::actionScriptViewFolderExecute()
{
    const QString Folder = FContext.ScriptsPath();
    // A missing folder is not made here; only CreateScriptFile does that.
    if (!Folder.isEmpty() && QFileInfo(Folder).isDir())
        FContext.OpenFolder(Folder);
}

bool TSetupCommands::actionThemeLoadExecute()
{
    const QString Package = FContext.AskThemePackage(FContext.ThemeArchivePath());
    if (Package.isEmpty() || FContext.ThemePath().isEmpty())
        return false;
    bool Loaded = false;
    try {
        // The package is unpacked beside the theme folder first; only a whole package takes
        // the place of the current theme.
        Loaded = LoadThemePackage(Package, FContext.ThemePath(), [this](const QString& Path, QString& Error) { return FContext.MoveToTrash(Path, Error); });
    } catch (const ESTCabinet& E) {
        // The message is appended after arg has run, so a "%1" inside it would not be taken for a
        // placeholder.
        FContext.ShowError(SetupTexts::ThemeLoadFailed.arg(QDir::toNativeSeparators(Package)) + u'\n' + CabinetUserMessage(E));
        return false;
    } catch (const Exception& E) {
        FContext.ShowError(E.Message());
        return false;
    }
    // The theme in use is read again only after a successful exchange of the folder.
    if (Loaded)
        FContext.LoadCurrentTheme();
    return Loaded;
}

void TSetupCommands::actionThemeReloadExecute() { FContext.LoadCurrentTheme(); }

bool TSetupCommands::actionThemeSaveAsExecute()
{
    const QString Archive = FContext.ThemeArchivePath();
    if (Archive.isEmpty() || FContext.ThemePath().isEmpty() || !QDir().mkpath(Archive))
        return false;
    QString FileName;
    if (!FContext.AskThemeSaveName(Archive, FileName) || FileName.isEmpty())
        return false;
    try {
        return SaveThemePackage(FContext.ThemePath(), FileName, [this](const QString& Path, QString& Error) { return FContext.MoveToTrash(Path, Error); });
    } catch (const ESTCabinet& E) {
        FContext.ShowError(SetupTexts::ThemeSaveFailed.arg(QDir::toNativeSeparators(FileName)) + u'\n' + CabinetUserMessage(E));
        return false;
    } catch (const Exception& E) {
        FContext.ShowError(E.Message());
        return false;
    }
}

void TSetupCommands::actionSetupOptionExecute()
{
    int Page = FContext.LastOptionsPage();
    // Page goes in as the starting page and comes back as the last one shown; Cancel keeps the
    // remembered page.
    if (FContext.ShowOptionsDialog(Page))
        FContext.SetLastOptionsPage(Page);
}

void TSetupCommands::actionSetupPopupBlockExceptExecute()
{
    // A local copy, so the page the dialog ends on is dropped and the remembered page of the
    // options command stays.
    int Page = OptionsPagePopupBlock;
    FContext.ShowOptionsDialog(Page);
}

// The page of the forbidden titles (the page before it lists forbidden addresses).
void TSetupCommands::actionSetupPopupBlockIgnoreTitleExecute()
{
    int Page = OptionsPageIgnoreTitle;
    FContext.ShowOptionsDialog(Page);
}

void TSetupCommands::actionSetupActionExecute() { FContext.RunShortCutEditor(); }
void TSetupCommands::actionSetupPopupMenuExecute() { FContext.RunPopupCustomizer(); }
void TSetupCommands::actionSetupUserDefineToolzExecute() { FContext.RunUserTools(); }
void TSetupCommands::actionAboutExecute() { FContext.ShowAbout(); }
void TSetupCommands::actionShowBugReportExecute() { FContext.ShowBugReport(SetupTexts::BugReportNote); }
