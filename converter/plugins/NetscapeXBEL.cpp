// XBEL for the bookmark tree: read from any program's file (Wendlarix writes UTF-16, KDE and
// GLib UTF-8 with metadata of their own), written as well-formed XBEL 1.0 in UTF-8.

#include "converter/plugins/NetscapeBookmarks.h"
#include "converter/plugins/NetscapeQuickXml.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <type_traits>

namespace Trasklet::Netscape {

namespace {

// Wendlarix's own metadata: its link-bar folder mark and its bookmarks' icons become the
// HTML's toolbar folder and icons.
const QString WendlarixFolderOwner = QStringLiteral("http://wendlarix.quendrel.example/folder/info/1.0/");
const QString WendlarixBookmarkOwner = QStringLiteral("http://wendlarix.quendrel.example/bookmark/info/1.0/");
// The metadata that GLib and KDE write (mime type, groups, applications, icon names).
const QString FreedesktopOwner = QStringLiteral("http://freedesktop.org");

// The prefixes of the freedesktop and KDE vocabularies, declared on the root as GLib and KDE
// declare them. Their files' metadata is read by these prefixes whether declared or not: KDE
// adds such metadata to a file whose root declares none and relies on it all the same.
struct TNamespace {
    const char* Prefix;
    const char* Uri;
};
const TNamespace KnownNamespaces[] = {
    {"bookmark", "http://www.freedesktop.org/standards/desktop-bookmarks"},
    {"mime", "http://www.freedesktop.org/standards/shared-mime-info"},
    {"kdepriv", "http://www.kde.org/kdepriv"},
};

// Where the tree keeps what HTML has no place for: GLib's groups are the HTML's TAGS; the rest
// of the freedesktop metadata goes as markup into an attribute of its own.
const QString TagsName = QStringLiteral("tags");
const QString FreedesktopName = QStringLiteral("freedesktop_metadata");
const QString ToolbarName = QStringLiteral("personal_toolbar_folder");

bool IsKnownQualifiedName(QStringView Name)
{
    const qsizetype Colon = Name.indexOf(u':');
    if (Colon < 0)
        return !Name.startsWith(u"xml", Qt::CaseInsensitive);
    if (Name.indexOf(u':', Colon + 1) >= 0)
        return false;
    for (const TNamespace& N : KnownNamespaces)
        if (Name.first(Colon) == QLatin1String(N.Prefix))
            return true;
    return false;
}

QString ExtraValue(const TExtraAttributes& Extra, const QString& Name)
{
    for (const auto& A : Extra)
        if (A.first == Name)
            return A.second;
    return QString();
}

// The attribute an alias carries while the file is read, until it is replaced by a copy of its
// bookmark; no XML or HTML attribute can have this name.
const QString AliasMark = QStringLiteral("\x01" "alias");

// Text into W with each CR as its reference: XML readers take a CR as it stands in the file
// (and CR LF) for a LF, and the CR LF of a description from Windows would not read back.
template <class TWriter>
void WriteCharacters(TWriter& W, QStringView Text)
{
    auto Characters = [&W](QStringView Part) {
        if constexpr (std::is_same_v<TWriter, QXmlStreamWriter>)
            W.writeCharacters(Part.toString());
        else
            W.writeCharacters(Part);
    };
    qsizetype From = 0;
    for (qsizetype Cr = Text.indexOf(u'\r'); Cr >= 0; Cr = Text.indexOf(u'\r', From)) {
        Characters(Text.mid(From, Cr - From));
        W.writeEntityReference(QStringLiteral("#13"));
        From = Cr + 1;
    }
    Characters(Text.mid(From));
}

// A date attribute's text as XBEL writes it; defined with the writers' dates below.
std::optional<int64_t> ParseXBELDateView(QStringView Text);

bool HasExtra(const TExtraAttributes& Extra, const QString& Name)
{
    for (const auto& A : Extra)
        if (A.first == Name)
            return true;
    return false;
}

// Over QXmlStreamReader, or the quick reader that takes the files programs usually write.
template <class TXml>
class TXBELTreeReader {
public:
    explicit TXBELTreeReader(const QByteArray& Bytes) : FXml(Bytes)
    {
        // Names are read as they are written, prefix and all: a prefix its file does not
        // declare is no reason to refuse the file (KDE writes such files).
        FXml.setNamespaceProcessing(false);
    }
    bool Read(TItem& Root, QString& Error);

private:
    // Borrowed: marks of other programs that count where the plug-in's own metadata has not
    // said the same.
    void ReadItemContent(TItem& Item, int Depth, TExtraAttributes Borrowed = {});
    void ReadInfo(TItem& Item, TExtraAttributes& Borrowed);
    void ReadFreedesktop(TExtraAttributes& Borrowed);
    void CopyElement(QXmlStreamWriter& W);
    QString ReadText()
    {
        return FXml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    std::optional<int64_t> DateAttribute(const char* Name) const
    {
        return ParseXBELDateView(FXml.attributes().value(QLatin1String(Name)));
    }
    void ResolveAliases(TItem& Folder);

    TXml FXml;
    bool FTooDeep = false;
    QHash<QString, TItem> FById;  // bookmarks by their id, for aliases
};

template <class TXml>
bool TXBELTreeReader<TXml>::Read(TItem& Root, QString& Error)
{
    while (!FXml.atEnd() && !FXml.isStartElement())
        FXml.readNext();
    if (!FXml.hasError() && FXml.isStartElement() && FXml.qualifiedName() != u"xbel") {
        Error = QStringLiteral("XBEL ではありません (最上位の要素が <%1> です)").arg(FXml.qualifiedName());
        return false;
    }
    if (!FXml.hasError() && FXml.isStartElement())
        ReadItemContent(Root, 1);
    // The rest of the document must be well-formed too: a file cut short is no file.
    while (!FXml.hasError() && !FTooDeep && !FXml.atEnd())
        FXml.readNext();
    if (FTooDeep) {
        Error = QStringLiteral("フォルダの入れ子が深すぎます (%1 段まで)").arg(MaxDepth);
        return false;
    }
    if (FXml.hasError()) {
        Error = QStringLiteral("XML として読めません (%1 行 %2 桁): %3")
                    .arg(FXml.lineNumber())
                    .arg(FXml.columnNumber())
                    .arg(FXml.errorString());
        return false;
    }
    ResolveAliases(Root);
    return true;
}

// The content of the element just started (xbel, folder or bookmark) up to its end tag; a
// folder found in it is Depth deep.
template <class TXml>
void TXBELTreeReader<TXml>::ReadItemContent(TItem& Item, int Depth, TExtraAttributes Borrowed)
{
    while (FXml.readNextStartElement()) {
        const QStringView Name = FXml.qualifiedName();
        if (Name == u"title") {
            Item.Title = ReadText();
        } else if (Name == u"desc") {
            Item.Desc = ReadText();
        } else if (Name == u"info") {
            ReadInfo(Item, Borrowed);
        } else if (Item.Kind != TItemKind::Folder) {
            FXml.skipCurrentElement();
        } else if (Name == u"folder" || Name == u"bookmark") {
            if (Name == u"folder" && Depth > MaxDepth) {
                FTooDeep = true;
                return;
            }
            TItem Child;
            Child.Kind = Name == u"folder" ? TItemKind::Folder : TItemKind::Bookmark;
            Child.Added = DateAttribute("added");
            QString Id;
            TExtraAttributes ChildBorrowed;
            // KDE's mark of its toolbar folder.
            if (Child.Kind == TItemKind::Folder && FXml.attributes().value(QLatin1String("toolbar")) == u"yes")
                ChildBorrowed.append({ToolbarName, QStringLiteral("true")});
            if (Child.Kind == TItemKind::Bookmark) {
                Child.Href = FXml.attributes().value(QLatin1String("href")).toString();
                Child.Modified = DateAttribute("modified");
                Child.Visited = DateAttribute("visited");
                Id = FXml.attributes().value(QLatin1String("id")).toString();
            }
            ReadItemContent(Child, Depth + 1, std::move(ChildBorrowed));
            if (FTooDeep || FXml.hasError())
                return;
            if (!Id.isEmpty() && !FById.contains(Id))
                FById.insert(Id, Child);
            Item.Children.push_back(std::move(Child));
        } else if (Name == u"separator") {
            TItem Separator;
            Separator.Kind = TItemKind::Separator;
            Item.Children.push_back(std::move(Separator));
            FXml.skipCurrentElement();
        } else if (Name == u"alias") {
            TItem Alias;
            Alias.Kind = TItemKind::Bookmark;
            Alias.Extra.append({AliasMark, FXml.attributes().value(QLatin1String("ref")).toString()});
            Item.Children.push_back(std::move(Alias));
            FXml.skipCurrentElement();
        } else {
            FXml.skipCurrentElement();  // another vocabulary's element
        }
    }
    for (auto& A : Borrowed)
        if (!HasExtra(Item.Extra, A.first))
            Item.Extra.append(std::move(A));
}

template <class TXml>
void TXBELTreeReader<TXml>::ReadInfo(TItem& Item, TExtraAttributes& Borrowed)
{
    while (FXml.readNextStartElement()) {
        if (FXml.qualifiedName() != u"metadata") {
            FXml.skipCurrentElement();
            continue;
        }
        const auto& Attrs = FXml.attributes();
        const QStringView Owner = Attrs.value(QLatin1String("owner"));
        if (Owner == OwnMetadataOwner()) {
            for (const auto& A : Attrs) {
                const QString Name = A.qualifiedName().toString();
                if (Name != u"owner" && !Name.contains(u':') && !Name.startsWith(u"xmlns") && !HasExtra(Item.Extra, Name))
                    Item.Extra.append({Name, A.value().toString()});
            }
        } else if (Owner == FreedesktopOwner) {
            ReadFreedesktop(Borrowed);
            continue;  // read to its end tag
        } else if (Owner == WendlarixFolderOwner && Attrs.value(QLatin1String("toolbar")) == u"1") {
            Borrowed.append({ToolbarName, QStringLiteral("true")});
        } else if (Owner == WendlarixBookmarkOwner && !Attrs.value(QLatin1String("icon")).isEmpty()) {
            Borrowed.append({QStringLiteral("icon"), Attrs.value(QLatin1String("icon")).toString()});
        }
        FXml.skipCurrentElement();
    }
}

// The content of a freedesktop metadata element, up to its end tag: GLib's groups, and the
// other elements of the known vocabularies as markup (GLib's mime type and applications, KDE's
// icon name), so that they come back when the HTML becomes XBEL again.
template <class TXml>
void TXBELTreeReader<TXml>::ReadFreedesktop(TExtraAttributes& Borrowed)
{
    QStringList Groups;
    QString Markup;
    QXmlStreamWriter W(&Markup);
    while (FXml.readNextStartElement()) {
        const QStringView Name = FXml.qualifiedName();
        if (Name == u"bookmark:groups") {
            while (FXml.readNextStartElement()) {
                if (FXml.qualifiedName() != u"bookmark:group") {
                    FXml.skipCurrentElement();
                    continue;
                }
                const QString Group = FXml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (!Group.isEmpty())
                    Groups << Group;
            }
        } else if (Name.contains(u':') && IsKnownQualifiedName(Name)) {
            CopyElement(W);
        } else {
            FXml.skipCurrentElement();
        }
    }
    if (!Groups.isEmpty())
        Borrowed.append({TagsName, Groups.join(u',')});
    if (!Markup.isEmpty())
        Borrowed.append({FreedesktopName, Markup});
}

// The element just started and everything inside it as markup, names as written; what is not
// of the known vocabularies is left out. Ends at the element's end tag.
template <class TXml>
void TXBELTreeReader<TXml>::CopyElement(QXmlStreamWriter& W)
{
    int Depth = 0;
    for (;;) {
        if (FXml.isStartElement()) {
            if (Depth > 0 && !IsKnownQualifiedName(FXml.qualifiedName())) {
                FXml.skipCurrentElement();
            } else {
                ++Depth;
                W.writeStartElement(FXml.qualifiedName().toString());
                for (const auto& A : FXml.attributes())
                    if (IsKnownQualifiedName(A.qualifiedName()))
                        W.writeAttribute(A.qualifiedName().toString(), A.value().toString());
            }
        } else if (FXml.isEndElement()) {
            W.writeEndElement();
            if (--Depth == 0)
                return;
        } else if (FXml.isCharacters() && !FXml.isWhitespace()) {
            WriteCharacters(W, FXml.text());
        }
        if (FXml.atEnd() || FXml.hasError())
            return;
        FXml.readNext();
    }
}

// An alias becomes a copy of the bookmark it names (HTML has no aliases); one that names no
// bookmark is left out.
template <class TXml>
void TXBELTreeReader<TXml>::ResolveAliases(TItem& Folder)
{
    auto& C = Folder.Children;
    for (size_t I = 0; I < C.size();) {
        if (C[I].Kind == TItemKind::Folder)
            ResolveAliases(C[I]);
        if (C[I].Kind == TItemKind::Bookmark && !C[I].Extra.isEmpty() && C[I].Extra.front().first == AliasMark) {
            const auto It = FById.constFind(C[I].Extra.front().second);
            if (It == FById.constEnd()) {
                C.erase(C.begin() + qsizetype(I));
                continue;
            }
            C[I] = *It;
        }
        ++I;
    }
}

// ---- writing

// Text without the characters XML 1.0 has no form for (controls other than TAB, LF and CR,
// U+FFFE, U+FFFF, unpaired surrogates).
QString XmlClean(const QString& S)
{
    auto Bad = [&](qsizetype I) {
        const char16_t C = S[I].unicode();
        if (C < 0x20)
            return C != u'\t' && C != u'\n' && C != u'\r';
        if (C == 0xFFFE || C == 0xFFFF)
            return true;
        if (QChar::isHighSurrogate(C))
            return !(I + 1 < S.size() && S[I + 1].isLowSurrogate());
        if (QChar::isLowSurrogate(C))
            return !(I > 0 && S[I - 1].isHighSurrogate());
        return false;
    };
    qsizetype I = 0;
    while (I < S.size() && !Bad(I))
        ++I;
    if (I == S.size())
        return S;
    QString R = S.left(I);
    for (; I < S.size(); ++I)
        if (!Bad(I))
            R += S[I];
    return R;
}

// The HTML's toolbar mark as the XBEL written holds it: the value is read after what XML cannot
// hold has been left out of it, as the file read back has it, so a second write says the same.
bool IsToolbarMark(const TExtraAttributes& Extra)
{
    for (const auto& A : Extra)
        if (A.first == ToolbarName)
            return XmlClean(A.second).compare(u"true", Qt::CaseInsensitive) == 0;
    return false;
}

// A name that XML takes as an attribute name without a namespace.
bool IsXmlAttributeName(const QString& N)
{
    if (N.isEmpty() || N == u"owner" || N.startsWith(u"xml", Qt::CaseInsensitive))
        return false;
    for (qsizetype I = 0; I < N.size(); ++I) {
        const QChar C = N[I];
        const bool Letter = (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_';
        if (!Letter && (I == 0 || !((C >= u'0' && C <= u'9') || C == u'-' || C == u'.')))
            return false;
    }
    return true;
}

// An element of text, left out when there is none that XML can hold.
void WriteXmlText(TQuickXmlWriter& W, const QString& Name, const QString& Text)
{
    const QString Clean = XmlClean(Text);
    if (Clean.isEmpty())
        return;
    W.writeStartElement(Name);
    WriteCharacters(W, Clean);
    W.writeEndElement();
}

// Markup kept from a freedesktop metadata element, written into W again; with W absent only
// checked. False when it is no markup of the known vocabularies (an HTML attribute that was
// edited by hand, say), which is then left out as a whole.
bool ReplayMarkup(const QString& Markup, TQuickXmlWriter* W)
{
    QXmlStreamReader R(QStringLiteral("<r>") + Markup + QStringLiteral("</r>"));
    R.setNamespaceProcessing(false);
    R.readNextStartElement();
    int Depth = 0;
    while (!R.atEnd()) {
        R.readNext();
        if (R.isStartElement()) {
            // The top-level elements belong to a vocabulary; the ones inside them may be plain.
            if ((Depth == 0 && !R.qualifiedName().contains(u':')) || !IsKnownQualifiedName(R.qualifiedName()))
                return false;
            ++Depth;
            if (Depth > MaxDepth)
                return false;
            if (W)
                W->writeStartElement(R.qualifiedName().toString());
            for (const QXmlStreamAttribute& A : R.attributes()) {
                if (!IsKnownQualifiedName(A.qualifiedName()))
                    return false;
                if (W)
                    W->writeAttribute(A.qualifiedName().toString(), A.value().toString());
            }
        } else if (R.isEndElement()) {
            if (Depth-- == 0)
                break;  // the wrapper's end
            if (W)
                W->writeEndElement();
        } else if (R.isCharacters() && !R.isWhitespace()) {
            if (Depth == 0)
                return false;
            if (W)
                WriteCharacters(*W, R.text());
        }
    }
    while (!R.atEnd())
        R.readNext();  // nothing may follow the wrapper
    return !R.hasError();
}

// The freedesktop metadata of an item: the kept markup, then its tags as GLib's groups.
void WriteFreedesktop(TQuickXmlWriter& W, const TItem& Item)
{
    QString Markup = ExtraValue(Item.Extra, FreedesktopName);
    if (!Markup.isEmpty() && !ReplayMarkup(Markup, nullptr))
        Markup.clear();
    QStringList Groups;
    for (const QString& G : ExtraValue(Item.Extra, TagsName).split(u','))
        if (const QString Clean = XmlClean(G); !Clean.isEmpty())
            Groups << Clean;
    if (Markup.isEmpty() && Groups.isEmpty())
        return;
    W.writeStartElement(QStringLiteral("info"));
    W.writeStartElement(QStringLiteral("metadata"));
    W.writeAttribute(QStringLiteral("owner"), FreedesktopOwner);
    if (!Markup.isEmpty())
        ReplayMarkup(Markup, &W);
    if (!Groups.isEmpty()) {
        W.writeStartElement(QStringLiteral("bookmark:groups"));
        for (const QString& G : Groups)
            W.writeTextElement(QStringLiteral("bookmark:group"), G);
        W.writeEndElement();
    }
    W.writeEndElement();
    W.writeEndElement();
}

// Toolbar: the item is the HTML's toolbar folder, which Wendlarix knows as its link-bar folder
// by the mark in its own folder metadata (read from the first metadata element only).
// What the writer has made so far goes to the device in pieces of about this many characters,
// so that the document is never held whole.
constexpr qsizetype XBELChunk = 256 * 1024;

struct TXBELOut {
    QString Text;
    QIODevice* Device;
    bool Ok = true;
    void Flush(qsizetype Above)
    {
        if (Text.size() <= Above)
            return;
        const QByteArray Bytes = Text.toUtf8();
        Ok = Ok && Device->write(Bytes) == Bytes.size();
        Text.resize(0);
    }
};

void WriteXBELContent(TQuickXmlWriter& W, TXBELOut& Out, const TItem& Item, bool Toolbar = false)
{
    WriteXmlText(W, QStringLiteral("title"), Item.Title);
    WriteXmlText(W, QStringLiteral("desc"), Item.Desc);
    if (Toolbar) {
        W.writeStartElement(QStringLiteral("info"));
        W.writeStartElement(QStringLiteral("metadata"));
        W.writeAttribute(QStringLiteral("owner"), WendlarixFolderOwner);
        W.writeAttribute(QStringLiteral("toolbar"), QStringLiteral("1"));
        W.writeEndElement();
        W.writeEndElement();
    }
    bool Open = false;
    for (const auto& A : Item.Extra) {
        if (!IsXmlAttributeName(A.first) || A.first == TagsName || A.first == FreedesktopName)
            continue;
        if (!Open) {
            W.writeStartElement(QStringLiteral("info"));
            W.writeStartElement(QStringLiteral("metadata"));
            W.writeAttribute(QStringLiteral("owner"), OwnMetadataOwner());
            Open = true;
        }
        W.writeAttribute(A.first, XmlClean(A.second));
    }
    if (Open) {
        W.writeEndElement();
        W.writeEndElement();
    }
    WriteFreedesktop(W, Item);
    for (const TItem& C : Item.Children) {
        const bool ChildToolbar = C.Kind == TItemKind::Folder && IsToolbarMark(C.Extra);
        switch (C.Kind) {
        case TItemKind::Separator:
            W.writeEmptyElement(QStringLiteral("separator"));
            continue;
        case TItemKind::Folder:
            W.writeStartElement(QStringLiteral("folder"));
            if (ChildToolbar)
                W.writeAttribute(QStringLiteral("toolbar"), QStringLiteral("yes"));  // KDE's mark
            if (C.Added)
                W.writeAttribute(QStringLiteral("added"), XBELDateText(*C.Added));
            break;
        case TItemKind::Bookmark:
            W.writeStartElement(QStringLiteral("bookmark"));
            W.writeAttribute(QStringLiteral("href"), XmlClean(C.Href));
            if (C.Added)
                W.writeAttribute(QStringLiteral("added"), XBELDateText(*C.Added));
            if (C.Modified)
                W.writeAttribute(QStringLiteral("modified"), XBELDateText(*C.Modified));
            if (C.Visited)
                W.writeAttribute(QStringLiteral("visited"), XBELDateText(*C.Visited));
            break;
        }
        WriteXBELContent(W, Out, C, ChildToolbar);
        W.writeEndElement();
        Out.Flush(XBELChunk);
    }
}

}  // namespace

QString OwnMetadataOwner()
{
    return QStringLiteral("http://trasklet.quendrel.example/netscape/1.0/");
}

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t Y, int M, int D)
{
    Y -= M <= 2;
    const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
    const int64_t YearOfEra = Y - Era * 400;
    const int64_t DayOfYear = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
    const int64_t DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
    return Era * 146097 + DayOfEra - 719468;
}

void CivilFromDays(int64_t Days, int64_t& Y, int& M, int& D)
{
    Days += 719468;
    const int64_t Era = (Days >= 0 ? Days : Days - 146096) / 146097;
    const int64_t DayOfEra = Days - Era * 146097;
    const int64_t YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
    const int64_t DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
    const int64_t MonthIndex = (5 * DayOfYear + 2) / 153;
    D = int(DayOfYear - (153 * MonthIndex + 2) / 5 + 1);
    M = int(MonthIndex < 10 ? MonthIndex + 3 : MonthIndex - 9);
    Y = YearOfEra + Era * 400 + (M <= 2);
}

// A run of Count ASCII digits at Text[From], or -1.
int Digits(QStringView Text, qsizetype From, int Count)
{
    int V = 0;
    for (int I = 0; I < Count; ++I) {
        const char16_t C = Text[From + I].unicode();
        if (C < u'0' || C > u'9')
            return -1;
        V = V * 10 + (C - u'0');
    }
    return V;
}

// The form every XBEL writer uses for UTC, "YYYY-MM-DDTHH:MM:SSZ", read without the general
// parser (a large file has three dates a bookmark); any other form is left to it.
std::optional<int64_t> ParsePlainUTCDate(QStringView T)
{
    if (T.size() != 20 || T[4] != u'-' || T[7] != u'-' || T[10] != u'T' || T[13] != u':' || T[16] != u':' ||
        T[19] != u'Z')
        return std::nullopt;
    const int Y = Digits(T, 0, 4), M = Digits(T, 5, 2), D = Digits(T, 8, 2);
    const int H = Digits(T, 11, 2), Min = Digits(T, 14, 2), S = Digits(T, 17, 2);
    if (Y < 1 || M < 1 || M > 12 || D < 1 || H < 0 || H > 23 || Min < 0 || Min > 59 || S < 0 || S > 59)
        return std::nullopt;
    static constexpr int MonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool Leap = (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0;
    if (D > MonthDays[M - 1] + (M == 2 && Leap))
        return std::nullopt;
    return DaysFromCivil(Y, M, D) * 86400 + H * 3600 + Min * 60 + S;
}

std::optional<int64_t> ParseXBELDateView(QStringView Text)
{
    const QStringView T = Text.trimmed();
    if (T.isEmpty())
        return std::nullopt;
    if (const auto Plain = ParsePlainUTCDate(T))
        return Plain;
    QDateTime D = QDateTime::fromString(T.toString(), Qt::ISODateWithMs);
    if (!D.isValid())
        D = QDateTime::fromString(T.toString(), Qt::ISODate);
    if (!D.isValid())
        return std::nullopt;
    return D.toSecsSinceEpoch();
}

}  // namespace

QString XBELDateText(int64_t Seconds)
{
    // Years 1 to 9999 in the fixed form; others as the general formatter writes them.
    constexpr int64_t First = -62135596800;  // 0001-01-01T00:00:00Z
    constexpr int64_t Last = 253402300799;   // 9999-12-31T23:59:59Z
    if (Seconds < First || Seconds > Last)
        return QDateTime::fromSecsSinceEpoch(Seconds, Qt::UTC).toString(Qt::ISODate);
    int64_t Days = Seconds / 86400, Rest = Seconds % 86400;
    if (Rest < 0) {
        Rest += 86400;
        --Days;
    }
    int64_t Y;
    int M, D;
    CivilFromDays(Days, Y, M, D);
    char16_t Out[20];
    auto Put = [&Out](int At, int64_t V, int Width) {
        for (int I = Width - 1; I >= 0; --I, V /= 10)
            Out[At + I] = char16_t(u'0' + V % 10);
    };
    Put(0, Y, 4);
    Out[4] = u'-';
    Put(5, M, 2);
    Out[7] = u'-';
    Put(8, D, 2);
    Out[10] = u'T';
    Put(11, Rest / 3600, 2);
    Out[13] = u':';
    Put(14, Rest / 60 % 60, 2);
    Out[16] = u':';
    Put(17, Rest % 60, 2);
    Out[19] = u'Z';
    return QString(reinterpret_cast<const QChar*>(Out), 20);
}

std::optional<int64_t> ParseXBELDate(const QString& Text)
{
    return ParseXBELDateView(Text);
}

namespace {

template <class TXml>
bool ReadXBELWith(const QByteArray& Bytes, TBookmarkFile& File, QString& Error)
{
    if (Bytes.size() > MaxFileSize) {
        Error = QStringLiteral("ファイルが大きすぎます (%1 MiB まで)").arg(MaxFileSize / 1024 / 1024);
        return false;
    }
    TBookmarkFile Result;
    if (!TXBELTreeReader<TXml>(Bytes).Read(Result.Root, Error))
        return false;
    File = std::move(Result);
    return true;
}

}  // namespace

bool ReadXBELQuickly(const QByteArray& Bytes, TBookmarkFile& File)
{
    QString Error;
    return ReadXBELWith<TQuickXmlReader>(Bytes, File, Error);
}

bool ReadXBELFully(const QByteArray& Bytes, TBookmarkFile& File, QString& Error)
{
    return ReadXBELWith<QXmlStreamReader>(Bytes, File, Error);
}

bool ReadXBEL(const QByteArray& Bytes, TBookmarkFile& File, QString& Error)
{
    // Most files read through the quick reader; one it does not take (or a file that is no
    // XBEL) is read again by the full one, which also gives the reason for a refusal.
    return ReadXBELQuickly(Bytes, File) || ReadXBELFully(Bytes, File, Error);
}

bool WriteXBEL(const TBookmarkFile& File, QIODevice* Device)
{
    TXBELOut Out{QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), Device};
    TQuickXmlWriter W(Out.Text);
    W.writeDTD(QStringLiteral("<!DOCTYPE xbel PUBLIC \"+//IDN python.org//DTD XML Bookmark Exchange Language 1.0//EN//XML\" "
                              "\"http://www.python.org/topics/xml/dtds/xbel-1.0.dtd\">"));
    W.writeStartElement(QStringLiteral("xbel"));
    W.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    for (const TNamespace& N : KnownNamespaces)
        W.writeNamespace(QString::fromLatin1(N.Uri), QString::fromLatin1(N.Prefix));
    WriteXBELContent(W, Out, File.Root);
    W.writeEndElement();
    W.writeEndDocument();
    Out.Flush(0);
    return Out.Ok;
}

QByteArray WriteXBEL(const TBookmarkFile& File)
{
    QByteArray Out;
    QBuffer Buffer(&Out);
    Buffer.open(QIODevice::WriteOnly);
    WriteXBEL(File, &Buffer);
    return Out;
}

}  // namespace Trasklet::Netscape
