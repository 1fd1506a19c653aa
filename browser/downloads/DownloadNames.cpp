/*
 * Turns what a server or an address says about a file into a name that can be created on disk. Two
 * functions extract a raw name, from a Content-Disposition value or from an address, and may
 * answer empty or with separators still in it; a caller passes that result through the cleaning
 * function before using it as a file name. Cleaning and temporary naming share one byte-limited
 * cut. Nothing is kept between calls.
 */
#include "browser/downloads/DownloadNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QUrl>

namespace {

// Splits the parameters of a field value at ";" outside quoted strings.
QList<QByteArray> SplitParameters(const QByteArray& Value)
{
    QList<QByteArray> Parts;
    QByteArray Cur;
    bool Quoted = false;
    for (qsizetype I = 0; I < Value.size(); ++I) {
        const char C = Value[I];
        // The backslash stays in the part for Unquote to undo; here it only keeps an escaped quote
        // from ending the string. So filename="a;b.txt" remains one part.
        if (Quoted && C == '\\' && I + 1 < Value.size()) {
            Cur += C;
            Cur += Value[++I];
            continue;
        }
        if (C == '"')
            Quoted = !Quoted;
        if (C == ';' && !Quoted) {
            Parts.append(Cur);
            Cur.clear();
            continue;
        }
        Cur += C;
    }
    Parts.append(Cur);
    return Parts;
}

// A token or a quoted string with its escapes undone.
QByteArray Unquote(QByteArray V)
{
    V = V.trimmed();
    if (!V.startsWith('"'))
        return V;
    QByteArray R;
    for (qsizetype I = 1; I < V.size(); ++I) {
        const char C = V[I];
        if (C == '"')
            break;
        if (C == '\\' && I + 1 < V.size())
            R += V[++I];
        else
            R += C;
    }
    return R;
}

QString FromUTF8OrLatin1(const QByteArray& Bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // input. The conversion runs when S is assigned, so hasError is asked after it.
    QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString S = Decoder.decode(Bytes);
    if (!Decoder.hasError())
        return S;
    return QString::fromLatin1(Bytes);
}

// charset'language'percent-encoded; empty for another charset or a malformed value.
QString ExtendedValue(const QByteArray& V)
{
    // The language between the two quotes is skipped: utf-8'en'a%20b.txt gives "a b.txt".
    const qsizetype First = V.indexOf('\'');
    const qsizetype Second = First < 0 ? -1 : V.indexOf('\'', First + 1);
    if (Second < 0)
        return QString();
    const QByteArray Charset = V.left(First).trimmed().toLower();
    const QByteArray Bytes = QByteArray::fromPercentEncoding(V.mid(Second + 1).trimmed());
    if (Charset == "utf-8") {
        QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString S = Decoder.decode(Bytes);
        return Decoder.hasError() ? QString() : S;
    }
    if (Charset == "iso-8859-1")
        return QString::fromLatin1(Bytes);
    return QString();
}

bool IsControl(char32_t C)
{
    return C < 0x20 || (C >= 0x7F && C <= 0x9F) || C == 0x2028 || C == 0x2029;
}

}  // namespace

QString ContentDispositionFileName(const QByteArray& Value)
{
    const QList<QByteArray> Parts = SplitParameters(Value);
    QString Plain, Extended;
    // The first part is the disposition type; parameters follow.
    for (qsizetype I = 1; I < Parts.size(); ++I) {
        const qsizetype Eq = Parts[I].indexOf('=');
        if (Eq < 0)
            continue;
        const QByteArray Name = Parts[I].left(Eq).trimmed().toLower();
        const QByteArray V = Parts[I].mid(Eq + 1);
        // The first value that decodes to something wins, so an unusable filename* leaves room for
        // a later one, and in the end for the plain filename.
        if (Name == "filename*" && Extended.isEmpty())
            Extended = ExtendedValue(Unquote(V));
        else if (Name == "filename" && Plain.isEmpty())
            Plain = FromUTF8OrLatin1(Unquote(V));
    }
    return Extended.isEmpty() ? Plain : Extended;
}

QString URLFileName(const QString& URL)
{
    QString S = URL;
    // The fragment goes first because a "?" behind "#" belongs to it. Both go before the search
    // for the last "/", as a query may hold slashes: dir/a.zip?p=x/y gives a.zip.
    if (const qsizetype Hash = S.indexOf(u'#'); Hash >= 0)
        S.truncate(Hash);
    if (const qsizetype Query = S.indexOf(u'?'); Query >= 0)
        S.truncate(Query);
    S = S.mid(S.lastIndexOf(u'/') + 1);
    // Decoding comes last, so %2F does not act as a separator above but can put a "/" into the
    // result.
    return FromUTF8OrLatin1(QByteArray::fromPercentEncoding(S.toUtf8()));
}

QString BoundFileName(const QString& Name, int MaxBytes)
{
    if (Name.toUtf8().size() <= MaxBytes)
        return Name;
    const QList<uint> Chars = Name.toUcs4();
    auto Bytes = [](uint C) { return C < 0x80 ? 1 : C < 0x800 ? 2 : C < 0x10000 ? 3 : 4; };
    qsizetype Dot = Name.lastIndexOf(u'.');
    QList<uint> Tail;
    // A dot at the very start begins no extension. The length is counted in UTF-16 units, the dot
    // included.
    if (Dot > 0 && Name.size() - Dot <= 32)
        Tail = Name.mid(Dot).toUcs4();
    int Budget = MaxBytes;
    for (uint C : Tail)
        Budget -= Bytes(C);
    const qsizetype HeadChars = Chars.size() - Tail.size();
    QList<uint> Head;
    // With 300 letters "a" plus ".zip" and a limit of 255, the tail takes 4 bytes and the head
    // keeps 251 letters. It stops at the first character that does not fit.
    for (qsizetype I = 0; I < HeadChars && Budget - Bytes(Chars[I]) >= 0; ++I) {
        Budget -= Bytes(Chars[I]);
        Head.append(Chars[I]);
    }
    const QList<uint> All = Head + Tail;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(All.constData()), All.size());
}

QString SafeDownloadName(const QString& Name)
{
    QString R;
    R.reserve(Name.size());
    for (char32_t C : Name.toUcs4()) {
        if (C == U'/' || C == U'\\' || IsControl(C))
            continue;
        R += QString::fromUcs4(&C, 1);
    }
    // Leading dots are stripped after the removals, since these can expose new ones: "/.rc"
    // becomes ".rc" and then "rc".
    qsizetype Lead = 0;
    while (Lead < R.size() && (R[Lead] == u'.' || R[Lead].isSpace()))
        ++Lead;
    R.remove(0, Lead);
    return BoundFileName(R);
}

QString PartFileName(const QString& Folder, const QString& Name, int Reserve)
{
    for (;;) {
        const QString Suffix =
            QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
        // The suffix is 12 ASCII characters, so its size is also its byte count; with no Reserve,
        // 243 bytes remain for Name.
        const QString Part = BoundFileName(Name, MaxFileNameBytes - Reserve - int(Suffix.size())) + Suffix;
        if (!QFileInfo::exists(QDir(Folder).filePath(Part)))
            return Part;
    }
}
