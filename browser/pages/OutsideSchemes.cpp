/*
 * Hands addresses that the browser does not show itself to another program on the desktop. Open
 * reduces the scheme to a checked key, then looks for an answer kept in the settings store.
 * Without one, it asks the desktop which program handles the scheme, puts the question to the user
 * and keeps the answer if told to. A yes, fresh or kept, starts xdg-open with the address. The
 * question, the launch and the program lookup are held as function members, filled with defaults
 * by the constructor.
 */
#include "browser/pages/OutsideSchemes.h"

#include "Common/IniTrees.h"

#include <QCheckBox>
#include <QFile>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QWebEngineUrlScheme>

namespace {

Q_LOGGING_CATEGORY(lcOutside, "wendlarix.outside")

const QString SSection = QStringLiteral("OutsideSchemes");
constexpr qsizetype MaxSchemeLength = 64;
constexpr qsizetype MaxNameLength = 200;
// No more than this is read from a desktop entry; a name further down in a larger file is not
// found.
constexpr qint64 MaxDesktopEntrySize = 64 * 1024;
// What the question shows of a long address.
constexpr qsizetype ShownAddressLength = 300;

// Undoes the backslash escapes of a desktop entry value. Line breaks and tabs become spaces so
// that the name stays on one line. An unknown escape or a backslash at the very end is kept as
// written.
QString Unescaped(const QString& Value)
{
    QString R;
    R.reserve(Value.size());
    for (qsizetype I = 0; I < Value.size(); ++I) {
        const QChar C = Value[I];
        if (C != u'\\' || I + 1 == Value.size()) {
            R += C;
            continue;
        }
        switch (Value[++I].unicode()) {
        case u's': R += u' '; break;
        case u'n': R += u' '; break;
        case u't': R += u' '; break;
        case u'r': break;
        case u'\\': R += u'\\'; break;
        default: R += u'\\'; R += Value[I]; break;
        }
    }
    return R;
}

// Drops control characters and invisible format characters, such as those that reverse the text
// direction, which could garble the question. The cut to MaxNameLength comes before the trimming.
QString Shown(const QString& Text)
{
    QString R;
    for (const QChar C : Text)
        if (C.unicode() >= 0x20 && C.unicode() != 0x7F && C.category() != QChar::Other_Format)
            R += C;
    return R.left(MaxNameLength).trimmed();
}

bool AskWithBox(QWidget* Parent, const TOutsideQuestion& Q, bool& Remember)
{
    // Shortened for display only; Open launches the full address.
    const QString Address = Q.Address.size() > ShownAddressLength ? Q.Address.left(ShownAddressLength) + u'…' : Q.Address;
    // Both values go into one arg call, which fills the places in a single pass. An encoded
    // address is full of percent signs, and chained calls could take "%20" in it for a place to
    // fill.
    QMessageBox Box(QMessageBox::Question, QStringLiteral("確認"),
                    QStringLiteral("このアドレスはページでは開けません。ほかのプログラムに渡しますか?\n\n%1\n\n"
                                   "開くプログラム: %2")
                        .arg(Address, Q.Program),
                    QMessageBox::Yes | QMessageBox::No, Parent);
    // Keeps markup in an address or program name from being rendered; it appears as typed.
    Box.setTextFormat(Qt::PlainText);
    Box.setDefaultButton(QMessageBox::No);
    auto* Check = new QCheckBox(QStringLiteral("%1: のアドレスには今後も同じように答える").arg(Q.Scheme), &Box);
    Box.setCheckBox(Check);
    const bool Yes = Box.exec() == QMessageBox::Yes;
    // Read whichever button was pressed, so a refusal can be remembered too.
    Remember = Check->isChecked();
    return Yes;
}

}  // namespace

bool IsPageScheme(const QUrl& URL)
{
    static const QStringList Own = {
        QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"), QStringLiteral("data"),
        QStringLiteral("blob"), QStringLiteral("about"), QStringLiteral("view-source"), QStringLiteral("filesystem"),
        QStringLiteral("javascript"), QStringLiteral("qrc"), QStringLiteral("chrome"), QStringLiteral("devtools")};
    const QString Scheme = URL.scheme().toLower();
    if (Own.contains(Scheme))
        return true;
    // Schemes the program registered with the engine are shown by the program's own handlers.
    return !Scheme.isEmpty() && !QWebEngineUrlScheme::schemeByName(Scheme.toLatin1()).name().isEmpty();
}

// Accepts a letter followed by letters, digits, plus, minus or dot, and answers it in lower case:
// "Web+Foo" gives "web+foo", "1abc" gives an empty string. Callers take empty as a refusal.
QString SchemeKey(const QString& Scheme)
{
    if (Scheme.isEmpty() || Scheme.size() > MaxSchemeLength)
        return QString();
    for (qsizetype I = 0; I < Scheme.size(); ++I) {
        const char16_t C = Scheme[I].unicode();
        const bool Letter = (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
        const bool Other = (C >= u'0' && C <= u'9') || C == u'+' || C == u'-' || C == u'.';
        if (!Letter && (I == 0 || !Other))
            return QString();
    }
    return Scheme.toLower();
}

QString DesktopEntryName(const QByteArray& Text, const QString& Language)
{
    const QString Short = Language.section(u'_', 0, 0);
    const QString Keys[] = {QStringLiteral("Name[%1]").arg(Language), QStringLiteral("Name[%1]").arg(Short),
                            QStringLiteral("Name")};
    // One place per key in order of preference, so the most specific name wins wherever it stands
    // in the file. For "ja_JP" that is Name[ja_JP], then Name[ja], then Name.
    QString Found[3];
    bool InEntry = false;
    for (const QByteArray& Raw : Text.split('\n')) {
        const QString Line = QString::fromUtf8(Raw).trimmed();
        if (Line.isEmpty() || Line.startsWith(u'#'))
            continue;
        if (Line.startsWith(u'[')) {
            // Other groups, such as those for extra actions, can have a Name of their own, which
            // must not be taken for the program's.
            InEntry = Line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype Eq = Line.indexOf(u'=');
        if (!InEntry || Eq <= 0)
            continue;
        const QString Key = Line.left(Eq).trimmed();
        for (int I = 0; I < 3; ++I)
            if (Key == Keys[I] && Found[I].isEmpty())
                Found[I] = Shown(Unescaped(Line.mid(Eq + 1).trimmed()));
    }
    for (const QString& F : Found)
        if (!F.isEmpty())
            return F;
    return QString();
}

QString DesktopSchemeHandler(const QString& Scheme)
{
    const QString Key = SchemeKey(Scheme);
    if (Key.isEmpty())
        return QString();
    QProcess P;
    // Runs while the caller waits: up to 5 seconds for the start, 10 for the answer and 1 more
    // after a kill.
    P.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                         QStringLiteral("x-scheme-handler/") + Key});
    if (!P.waitForStarted(5000))
        return QString();
    P.closeWriteChannel();
    if (!P.waitForFinished(10000)) {
        P.kill();
        P.waitForFinished(1000);
        return QString();
    }
    const QString Id = QString::fromUtf8(P.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
    // The answer must be a bare file name, since it is looked up below the application folders. If
    // that file cannot be read or names nothing, the id itself is returned.
    if (!Id.endsWith(QLatin1String(".desktop")) || Id.contains(u'/') || Id.startsWith(u'.') || Id.size() > 255)
        return QString();
    const QString Path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, Id);
    QFile F(Path);
    if (Path.isEmpty() || !F.open(QIODevice::ReadOnly))
        return Id;
    const QString Name = DesktopEntryName(F.read(MaxDesktopEntrySize));
    return Name.isEmpty() ? Id : Name;
}

TOutsideSchemes::TOutsideSchemes()
    : Ask(AskWithBox),
      Launch([](const QString& Program, const QStringList& Args) { return QProcess::startDetached(Program, Args); }),
      Handler(DesktopSchemeHandler)
{
}

// Answers 1 for yes, 0 for no and -1 when nothing is kept. The text is read first because ReadBool
// alone would report a missing entry as no.
int TOutsideSchemes::KeptAnswer(TIniTree* Store, const QString& Scheme)
{
    if (!Store)
        return -1;
    TIniNode* Old = Store->Current();
    const auto Restore = qScopeGuard([&] { Store->SetCurrent(Old); });
    if (!Store->SelectSection(SSection) || Store->ReadString(Scheme, QString()).isEmpty())
        return -1;
    return Store->ReadBool(Scheme, false) ? 1 : 0;
}

bool TOutsideSchemes::Open(QWidget* Parent, const QUrl& URL, TIniTree* Store)
{
    const QString Scheme = SchemeKey(URL.scheme());
    // The address is one argument of the opener; with a scheme in front it never reads as an
    // option of it.
    const QString Address = URL.toString(QUrl::FullyEncoded);
    if (Scheme.isEmpty() || !URL.isValid() || Address.startsWith(u'-') || IsPageScheme(URL))
        return false;
    // A kept answer skips both the program lookup and the question.
    int Answer = KeptAnswer(Store, Scheme);
    if (Answer < 0) {
        TOutsideQuestion Q{Address, Scheme, Handler ? Handler(Scheme) : QString()};
        if (Q.Program.isEmpty()) {
            qCInfo(lcOutside).noquote() << "no program opens" << Scheme << "addresses";
            return false;
        }
        bool Remember = false;
        Answer = Ask && Ask(Parent, Q, Remember) ? 1 : 0;
        if (Remember && Store) {
            TIniNode* Old = Store->Current();
            // Puts the store's current section back, so that callers do not find it moved to this
            // one.
            const auto Restore = qScopeGuard([&] { Store->SetCurrent(Old); });
            Store->OpenSection(SSection);
            Store->WriteBool(Scheme, Answer == 1);
        }
    }
    if (Answer != 1)
        return false;
    return Launch && Launch(QStringLiteral("xdg-open"), {Address});
}

TOutsideSchemes& OutsideSchemes()
{
    // Built on the first call and shared by all callers.
    static TOutsideSchemes Instance;
    return Instance;
}
