// XBEL for the bookmark tree: read from any program's file (Wendlarix writes UTF-16, KDE and
// GLib UTF-8 with metadata of their own), written as well-formed XBEL 1.0 in UTF-8.

#include "converter/plugins/NetscapeBookmarks.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Trasklet::Netscape {

namespace {

// Wendlarix's own metadata: its link-bar folder mark and its bookmarks' icons become the
// HTML's toolbar folder and icons.
const QLatin1String WendlarixFolderOwner("http://wendlarix.quendrel.example/folder/info/1.0/");
const QLatin1String WendlarixBookmarkOwner("http://wendlarix.quendrel.example/bookmark/info/1.0/");

// The attribute an alias carries while the file is read, until it is replaced by a copy of its
// bookmark; no XML or HTML attribute can have this name.
const QString AliasMark = QStringLiteral("\x01" "alias");

bool HasExtra(const TExtraAttributes& Extra, const QString& Name)
{
    for (const auto& A : Extra)
        if (A.first == Name)
            return true;
    return false;
}

class TXBELTreeReader {
public:
    explicit TXBELTreeReader(const QByteArray& Bytes) : FXml(Bytes) {}
    bool Read(TItem& Root, QString& Error);

private:
    void ReadItemContent(TItem& Item, int Depth);
    void ReadInfo(TItem& Item, TExtraAttributes& Borrowed);
    QString ReadText()
    {
        return FXml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    std::optional<int64_t> DateAttribute(const char* Name) const
    {
        return ParseXBELDate(FXml.attributes().value(QLatin1String(Name)).toString());
    }
    void ResolveAliases(TItem& Folder);

    QXmlStreamReader FXml;
    bool FTooDeep = false;
    QHash<QString, TItem> FById;  // bookmarks by their id, for aliases
};

bool TXBELTreeReader::Read(TItem& Root, QString& Error)
{
    while (!FXml.atEnd() && !FXml.isStartElement())
        FXml.readNext();
    if (!FXml.hasError() && FXml.isStartElement() && FXml.name() != u"xbel") {
        Error = QStringLiteral("XBEL ではありません (最上位の要素が <%1> です)").arg(FXml.name());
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
void TXBELTreeReader::ReadItemContent(TItem& Item, int Depth)
{
    TExtraAttributes Borrowed;
    while (FXml.readNextStartElement()) {
        const QStringView Name = FXml.name();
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
            if (Child.Kind == TItemKind::Bookmark) {
                Child.Href = FXml.attributes().value(QLatin1String("href")).toString();
                Child.Modified = DateAttribute("modified");
                Child.Visited = DateAttribute("visited");
                Id = FXml.attributes().value(QLatin1String("id")).toString();
            }
            ReadItemContent(Child, Depth + 1);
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
    // Wendlarix's marks count where the plug-in's own metadata has not said the same.
    for (auto& A : Borrowed)
        if (!HasExtra(Item.Extra, A.first))
            Item.Extra.append(std::move(A));
}

void TXBELTreeReader::ReadInfo(TItem& Item, TExtraAttributes& Borrowed)
{
    while (FXml.readNextStartElement()) {
        if (FXml.name() != u"metadata") {
            FXml.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes Attrs = FXml.attributes();
        const QStringView Owner = Attrs.value(QLatin1String("owner"));
        if (Owner == OwnMetadataOwner()) {
            for (const QXmlStreamAttribute& A : Attrs)
                if (A.name() != u"owner" && A.namespaceUri().isEmpty() && !HasExtra(Item.Extra, A.name().toString()))
                    Item.Extra.append({A.name().toString(), A.value().toString()});
        } else if (Owner == WendlarixFolderOwner && Attrs.value(QLatin1String("toolbar")) == u"1") {
            Borrowed.append({QStringLiteral("personal_toolbar_folder"), QStringLiteral("true")});
        } else if (Owner == WendlarixBookmarkOwner && !Attrs.value(QLatin1String("icon")).isEmpty()) {
            Borrowed.append({QStringLiteral("icon"), Attrs.value(QLatin1String("icon")).toString()});
        }
        FXml.skipCurrentElement();
    }
}

// An alias becomes a copy of the bookmark it names (HTML has no aliases); one that names no
// bookmark is left out.
void TXBELTreeReader::ResolveAliases(TItem& Folder)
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

// An element of text, left out when there is none that XML can hold. A CR is written as its
// reference: XML readers take a CR as it stands in the file (and CR LF) for a LF, and the CR LF
// of a description from Windows would not read back.
void WriteXmlText(QXmlStreamWriter& W, const QString& Name, const QString& Text)
{
    const QString Clean = XmlClean(Text);
    if (Clean.isEmpty())
        return;
    W.writeStartElement(Name);
    qsizetype From = 0;
    for (qsizetype Cr = Clean.indexOf(u'\r'); Cr >= 0; Cr = Clean.indexOf(u'\r', From)) {
        W.writeCharacters(Clean.mid(From, Cr - From));
        W.writeEntityReference(QStringLiteral("#13"));
        From = Cr + 1;
    }
    W.writeCharacters(Clean.mid(From));
    W.writeEndElement();
}

void WriteXBELContent(QXmlStreamWriter& W, const TItem& Item)
{
    WriteXmlText(W, QStringLiteral("title"), Item.Title);
    WriteXmlText(W, QStringLiteral("desc"), Item.Desc);
    bool Open = false;
    for (const auto& A : Item.Extra) {
        if (!IsXmlAttributeName(A.first))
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
    for (const TItem& C : Item.Children) {
        switch (C.Kind) {
        case TItemKind::Separator:
            W.writeEmptyElement(QStringLiteral("separator"));
            continue;
        case TItemKind::Folder:
            W.writeStartElement(QStringLiteral("folder"));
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
        WriteXBELContent(W, C);
        W.writeEndElement();
    }
}

}  // namespace

QString OwnMetadataOwner()
{
    return QStringLiteral("http://trasklet.quendrel.example/netscape/1.0/");
}

QString XBELDateText(int64_t Seconds)
{
    return QDateTime::fromSecsSinceEpoch(Seconds, Qt::UTC).toString(Qt::ISODate);
}

std::optional<int64_t> ParseXBELDate(const QString& Text)
{
    const QString T = Text.trimmed();
    if (T.isEmpty())
        return std::nullopt;
    QDateTime D = QDateTime::fromString(T, Qt::ISODateWithMs);
    if (!D.isValid())
        D = QDateTime::fromString(T, Qt::ISODate);
    if (!D.isValid())
        return std::nullopt;
    return D.toSecsSinceEpoch();
}

bool ReadXBEL(const QByteArray& Bytes, TBookmarkFile& File, QString& Error)
{
    if (Bytes.size() > MaxFileSize) {
        Error = QStringLiteral("ファイルが大きすぎます (%1 MiB まで)").arg(MaxFileSize / 1024 / 1024);
        return false;
    }
    TBookmarkFile Result;
    TXBELTreeReader Reader(Bytes);
    if (!Reader.Read(Result.Root, Error))
        return false;
    File = std::move(Result);
    return true;
}

bool WriteXBEL(const TBookmarkFile& File, QIODevice* Device)
{
    QXmlStreamWriter W(Device);
    W.setAutoFormatting(true);
    W.setAutoFormattingIndent(2);
    W.writeStartDocument();
    W.writeDTD(QStringLiteral("<!DOCTYPE xbel PUBLIC \"+//IDN python.org//DTD XML Bookmark Exchange Language 1.0//EN//XML\" "
                              "\"http://www.python.org/topics/xml/dtds/xbel-1.0.dtd\">"));
    W.writeStartElement(QStringLiteral("xbel"));
    W.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    WriteXBELContent(W, File.Root);
    W.writeEndElement();
    W.writeEndDocument();
    return !W.hasError();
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
