/*
 * Passes addresses to another browser and registers or unregisters this program as the desktop's
 * default one. Opening first filters the address, then starts the configured program or asks the
 * desktop. Registration writes a desktop entry and lets xdg-mime make it the default;
 * unregistering edits the mimeapps.list files itself and deletes the entry. Both sides meet in
 * ShellVerbDesktopId and ShellVerbMimeTypes, so a change there also affects entries already
 * registered. The shortcut functions at the end are a separate pair: suspend fills a list that
 * restore uses up.
 */
#include "settings/OutsideBrowser.h"

#include "RUV/RuvFileUtils.h"
#include "RUV/RuvStrings.h"
#include "platform/WholeFileWriter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// A variable that is set but empty counts as unset, as the XDG base directory rules want it.
QString ConfigHome()
{
    const QString Env = qEnvironmentVariable("XDG_CONFIG_HOME");
    return Env.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : Env;
}

QString DataHome()
{
    const QString Env = qEnvironmentVariable("XDG_DATA_HOME");
    return Env.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : Env;
}

QString DesktopFilePath(const QString& Verb)
{
    return DataHome() + QStringLiteral("/applications/") + ShellVerbDesktopId(Verb);
}

// One argument of a desktop entry's Exec key. An argument without reserved characters stands
// as it is; any other is put in double quotes with ", `, $ and \ escaped. A "%" is written "%%"
// (it starts the field codes), and since xdg-mime would look for a program named with the
// doubled sign, it counts as reserved here.
QString ExecArgument(const QString& Arg)
{
    static const QString Reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`%");
    // An empty argument has to be quoted too, or it would vanish from the line.
    bool Plain = !Arg.isEmpty();
    for (QChar C : Arg)
        if (Reserved.contains(C) || C.unicode() < 0x20 || C.unicode() == 0x7F)
            Plain = false;
    if (Plain)
        return Arg;
    QString Q(u'"');
    for (QChar C : Arg) {
        if (C == u'"' || C == u'`' || C == u'$' || C == u'\\')
            Q += u'\\';
        Q += C;
    }
    Q += u'"';
    // Done after quoting, over the whole argument: /opt/50% becomes "/opt/50%%".
    Q.replace(u'%', QStringLiteral("%%"));
    return Q;
}

// The key file's escapes of a string value, applied over the Exec quoting.
QString KeyFileValue(const QString& Value)
{
    // The backslashes of the Exec quoting are doubled here: a path part a$b is a\$b after
    // ExecArgument and a\\$b in the file. A reader undoes the two layers in reverse, so this one
    // must be applied last.
    QString V;
    for (QChar C : Value) {
        switch (C.unicode()) {
        case u'\\': V += QStringLiteral("\\\\"); break;
        case u'\n': V += QStringLiteral("\\n"); break;
        case u'\t': V += QStringLiteral("\\t"); break;
        case u'\r': V += QStringLiteral("\\r"); break;
        default: V += C;
        }
    }
    return V;
}

}  // namespace

QString ShellVerbExecLine(const QString& ExePath)
{
    // /usr/bin/w gives /usr/bin/w %u, while /opt/my app/w gives env "/opt/my app/w" %u.
    QString Program = ExecArgument(ExePath);
    // xdg-mime takes the first word of Exec as the program, quotes and all, and passes over an
    // entry whose program it cannot find. A quoted path therefore follows "env", which every
    // reader finds. env would take a word holding "=" for a variable: such a path is written
    // quoted without it, which GLib and KDE read and xdg-mime cannot follow.
    if (Program != ExePath && ExePath.startsWith(u'/') && !ExePath.contains(u'='))
        Program = QStringLiteral("env ") + Program;
    // The field code is added after ExecArgument has run, otherwise its % would be doubled and no
    // address would be passed.
    return KeyFileValue(Program + QStringLiteral(" %u"));
}

namespace {

// Blocks the caller, for up to 5 seconds until the start and 10 more until the end. True means a
// normal exit with code 0.
bool RunXdgMime(const QStringList& Args, QByteArray* Output = nullptr)
{
    QProcess P;
    P.start(QStringLiteral("xdg-mime"), Args);
    if (!P.waitForStarted(5000))
        return false;
    // With its input closed the program cannot sit waiting for something to be typed.
    P.closeWriteChannel();
    if (!P.waitForFinished(10000)) {
        P.kill();
        // Gives the killed process time to end before P is destroyed.
        P.waitForFinished(1000);
        return false;
    }
    if (Output)
        *Output = P.readAllStandardOutput();
    return P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

// Removes Id from the lists of our types in the association groups of one mimeapps.list.
void RemoveFromMimeApps(const QString& FileName, const QString& Id)
{
    QFile In(FileName);
    if (!In.open(QIODevice::ReadOnly))
        return;
    bool Changed = false;
    const QString Out = MimeAppsWithout(QString::fromUtf8(In.readAll()), Id, Changed);
    In.close();
    // A file that does not name Id is not rewritten.
    if (!Changed)
        return;
    TWholeFileWriter F(FileName);
    if (!F.Open() || !F.WriteAll(Out.toUtf8()) || !F.Commit())
        qWarning().noquote() << FileName << "not written:" << F.ErrorString();
}

}  // namespace

// Works on the text alone. Lines that do not change are passed on as they stand, comments and
// blank lines included, and splitting and joining at the same character keeps a final newline.
QString MimeAppsWithout(const QString& Text, const QString& Id, bool& Changed)
{
    const QStringList Lines = Text.split(u'\n');
    QStringList Out;
    bool InGroup = false;
    Changed = false;
    for (const QString& Line : Lines) {
        const QString T = Line.trimmed();
        if (T.startsWith(u'[')) {
            // Other groups, such as the removed associations, are left alone.
            InGroup = T == u"[Default Applications]" || T == u"[Added Associations]";
            Out << Line;
            continue;
        }
        const qsizetype Eq = T.indexOf(u'=');
        if (!InGroup || Eq < 0 || !ShellVerbMimeTypes().contains(T.left(Eq).trimmed())) {
            Out << Line;
            continue;
        }
        QStringList Ids = T.mid(Eq + 1).split(u';', Qt::SkipEmptyParts);
        const qsizetype Before = Ids.size();
        // Without w.desktop, text/html=a.desktop;w.desktop; becomes text/html=a.desktop; and a
        // line that named only w.desktop is dropped, so no key is left with an empty list.
        Ids.removeAll(Id);
        if (Ids.size() == Before) {
            Out << Line;
            continue;
        }
        Changed = true;
        if (!Ids.isEmpty())
            Out << T.left(Eq).trimmed() + u'=' + Ids.join(u';') + u';';
    }
    return Out.join(u'\n');
}

// Registration claims these types and unregistering cleans up the same ones. A type taken off the
// list would keep its association in files written earlier.
const QStringList& ShellVerbMimeTypes()
{
    static const QStringList Types = {
        QStringLiteral("x-scheme-handler/http"), QStringLiteral("x-scheme-handler/https"),
        QStringLiteral("x-scheme-handler/ftp"),  QStringLiteral("text/html"),
        QStringLiteral("application/xhtml+xml"), QStringLiteral("multipart/related"),
        QStringLiteral("text/x-server-parsed-html"), QStringLiteral("application/x-mswinurl"),
    };
    return Types;
}

// Keeps ASCII letters and digits only: "My Browser 2" gives mybrowser2.desktop. Verbs that differ
// just in case or punctuation share one entry, and a verb with nothing left gets
// wendlarix.desktop.
QString ShellVerbDesktopId(const QString& Verb)
{
    QString Id;
    for (QChar C : Verb.toLower())
        if (C.isLetterOrNumber() && C.unicode() < 128)
            Id += C;
    return (Id.isEmpty() ? QStringLiteral("wendlarix") : Id) + QStringLiteral(".desktop");
}

bool IsOutsideBrowserURL(const QString& URL)
{
    // A leading dash would make the browser read the address as an option.
    if (URL.isEmpty() || URL.startsWith(u'-'))
        return false;
    const QUrl U(URL, QUrl::TolerantMode);
    if (!U.isValid())
        return false;
    const QString Scheme = U.scheme().toLower();
    if (Scheme == u"file")
        return true;
    // Network addresses need a host; a file address, accepted above, usually has none.
    return (Scheme == u"http" || Scheme == u"https" || Scheme == u"ftp") && !U.host().isEmpty();
}

// A replaceable hook. It may also be set empty to silence the messages, which is why callers test
// it first.
std::function<void(QWidget*, const QString&)> OutsideBrowserMessage = [](QWidget* Wnd, const QString& Message) {
    QMessageBox::warning(Wnd, QStringLiteral("Wendlarix"), Message);
};

// True means that the program was started or the desktop took the request, not that the page was
// opened.
bool OpenURLWithBrowser(QWidget* Wnd, const QString& URL, const QString& BrowserPath, bool UseDDE)
{
    if (!IsOutsideBrowserURL(URL)) {
        if (OutsideBrowserMessage)
            OutsideBrowserMessage(Wnd, QStringLiteral("このアドレスは外部ブラウザに渡せません: %1").arg(URL));
        return false;
    }
    if (BrowserPath.trimmed().isEmpty()) {
        // The desktop's default would hand the address straight back to us.
        if (IsProgramDefaultBrowser()) {
            if (OutsideBrowserMessage)
                OutsideBrowserMessage(Wnd, QStringLiteral("既定のブラウザがこのプログラム自身なので、外部ブラウザで開けません。"
                                                          "外部ブラウザのパスを設定してください。"));
            return false;
        }
        return QDesktopServices::openUrl(QUrl(URL, QUrl::TolerantMode));
    }
    // BrowserPath is the program alone, no arguments are split off it, and the address goes along
    // as one argument without a shell.
    return QProcess::startDetached(BrowserPath, {URL});
}

QString GetIEPath()
{
    return QString();
}

QString CommandProgramPath(const QString& Command)
{
    TWideStringList Items;
    SplitCommandLine(Command, Items);
    if (Items.Count() == 0)
        return QString();
    QString P = Items[0];
    // The length test keeps a lone quote, which both starts and ends with one, from being cut.
    if (P.size() >= 2 && P.startsWith(u'"') && P.endsWith(u'"'))
        P = P.mid(1, P.size() - 2);
    return P;
}

bool RegisterShellVerb(const QString& Verb, const QString& ExePath)
{
    const QString File = DesktopFilePath(Verb);
    ForceDirectoriesW(QFileInfo(File).absolutePath());
    TWholeFileWriter F(File);
    // The arg call with several texts replaces all markers in one pass, so a % sequence inside the
    // path or the Exec line is not taken for a marker.
    const QString Text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                                        "MimeType=%3;\nTerminal=false\nCategories=Network;WebBrowser;\n")
                             .arg(KeyFileValue(Verb), ShellVerbExecLine(ExePath), ShellVerbMimeTypes().join(u';'));
    // The entry must be in place before xdg-mime is asked to make it the default.
    if (!F.Open() || !F.WriteAll(Text.toUtf8()) || !F.Commit())
        return false;
    ForceDirectoriesW(ConfigHome());
    return RunXdgMime(QStringList{QStringLiteral("default"), ShellVerbDesktopId(Verb)} + ShellVerbMimeTypes());
}

void UnregisterShellVerb(const QString& Verb)
{
    const QString Id = ShellVerbDesktopId(Verb);
    // Associations go first and the entry last, so the lists do not point to a deleted file in
    // between. Other programs' ids stay.
    RemoveFromMimeApps(ConfigHome() + QStringLiteral("/mimeapps.list"), Id);
    RemoveFromMimeApps(DataHome() + QStringLiteral("/applications/mimeapps.list"), Id);
    QFile::remove(DesktopFilePath(Verb));
}

bool IsDefaultShellVerb(const QString& Verb)
{
    QByteArray Out;
    // The http handler stands for all the types. If xdg-mime is missing or fails, the answer is
    // no.
    if (!RunXdgMime({QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/http")}, &Out))
        return false;
    // The output ends in a newline, hence the trim.
    return QString::fromUtf8(Out).trimmed().compare(ShellVerbDesktopId(Verb), Qt::CaseInsensitive) == 0;
}

namespace {
// Registering, asking and unregistering must use the same verb to reach the same desktop entry.
const QString SProgramVerb = QStringLiteral("Wendlarix");
}  // namespace

bool IsProgramDefaultBrowser() { return IsDefaultShellVerb(SProgramVerb); }
// The entry holds the path of the running executable, so a program that has been moved must be
// registered again.
bool RegisterProgramAsDefaultBrowser() { return RegisterShellVerb(SProgramVerb, QCoreApplication::applicationFilePath()); }
void UnregisterProgramAsDefaultBrowser() { UnregisterShellVerb(SProgramVerb); }

void SuspendShortCuts(const QList<QAction*>& Actions, TShortCutList& SaveList)
{
    for (QAction* A : Actions)
        if (A && !A->shortcut().isEmpty()) {
            // An action without a shortcut is not saved. A second call before the restore thus
            // adds nothing for actions already emptied and cannot overwrite their saved shortcuts.
            SaveList.push_back({A, A->shortcut()});
            A->setShortcut(QKeySequence());
        }
}

void RestoreShortCuts(TShortCutList& SaveList)
{
    for (const TShortCutEntry& E : SaveList)
        if (E.Action)
            E.Action->setShortcut(E.ShortCut);
    // Once emptied, the list makes a second restore do nothing.
    SaveList.clear();
}
