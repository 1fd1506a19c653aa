#pragma once
// Addresses that no page shows (ssh:, mailto: while the mailer is off, a program's own scheme)
// go to a program of the desktop only after the user agrees: the question names the program
// that would open the address and can keep the answer for the scheme.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;
class TIniTree;

// Whether the engine shows URL itself (web and file addresses, data, about, the source view),
// so that it never leaves the program.
bool IsPageScheme(const QUrl& URL);

// Scheme in lower case when it is one (a letter, then letters, digits, "+", "-", "."; at most
// 64 characters), else empty.
QString SchemeKey(const QString& Scheme);

// The name a desktop entry gives its program in Language ("ja_JP": Name[ja_JP], then Name[ja],
// then Name), escapes decoded, control characters dropped, at most 200 characters; empty when
// the entry names none.
QString DesktopEntryName(const QByteArray& Text, const QString& Language = QStringLiteral("ja_JP"));

// The program the desktop opens a scheme's addresses with (its name, else its desktop id);
// empty when there is none.
QString DesktopSchemeHandler(const QString& Scheme);

struct TOutsideQuestion {
    QString Address;
    QString Scheme;
    QString Program;
};

class TOutsideSchemes {
public:
    // Asks whether Q.Address may go to Q.Program; Remember set keeps the answer for Q.Scheme.
    using TAsk = std::function<bool(QWidget* Parent, const TOutsideQuestion& Q, bool& Remember)>;
    // Starts Program with Args (no shell); answers whether it started.
    using TLaunch = std::function<bool(const QString& Program, const QStringList& Args)>;
    using THandler = std::function<QString(const QString& Scheme)>;

    TOutsideSchemes();

    // Hands URL to the desktop's program for its scheme when the user agrees now or agreed
    // before and asked to keep the answer in Store (section "OutsideSchemes", one key per
    // scheme; no Store: nothing is kept). A scheme without a program asks nothing. Answers
    // whether a program was started.
    bool Open(QWidget* Parent, const QUrl& URL, TIniTree* Store);

    // The kept answer for Scheme: 1 open, 0 refuse, -1 none.
    static int KeptAnswer(TIniTree* Store, const QString& Scheme);

    // By default a question box, the desktop's opener and the desktop's lookup; tests put
    // their own in.
    TAsk Ask;
    TLaunch Launch;
    THandler Handler;
};

// The one instance of the program.
TOutsideSchemes& OutsideSchemes();
