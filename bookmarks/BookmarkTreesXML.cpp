// The XBEL form of a bookmark tree: UTF-16LE with BOM, CR LF, two spaces per level, and the
// program's metadata inside info/metadata elements under three fixed owner URIs.
//
// The reader takes XBEL from other programs as well (UTF-8, no DOCTYPE, other owners' metadata,
// elements it does not know): what it cannot place is listed in the tree's load log.

#include "bookmarks/BookmarkTrees.h"

#include "Common/XMLTrees.h"
#include "RUV/RuvDateTime.h"
#include "RUV/RuvHTTP.h"
#include "RUV/RuvImages.h"
#include "RUV/RuvStrStream.h"
#include "RUV/RuvStrings.h"

#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedValueRollback>

const QString BookmarkMetadataOwner = QStringLiteral("http://wendlarix.quendrel.example/bookmark/info/1.0/");
const QString FolderMetadataOwner = QStringLiteral("http://wendlarix.quendrel.example/folder/info/1.0/");
const QString KeywordMetadataOwner = QStringLiteral("http://keywords.quendrel.example/bookmark/1.0/");

namespace {

const QString SIconPrefix = QStringLiteral("data:image/x-icon;base64,");

bool IsElement(const TXMLNode* N)
{
    return N->IsElement();
}

// The first child element named Name (names are lower case after parsing).
TXMLNode* FirstChild(TXMLNode* Element, const QString& Name)
{
    if (!Element)
        return nullptr;
    for (int I = 0; I < Element->ChildCount(); ++I) {
        TXMLNode* C = Element->XMLChildren(I);
        if (IsElement(C) && C->Name() == Name)
            return C;
    }
    return nullptr;
}

QString Attribute(const TXMLNode* N, const QString& Name)
{
    return N ? N->GetAttribute(Name) : QString();
}

// The metadata element of the first info child.
TXMLNode* FirstMetadata(TXMLNode* Element)
{
    return FirstChild(FirstChild(Element, QStringLiteral("info")), QStringLiteral("metadata"));
}

// A date that cannot be read counts as none, so one bad date never stops a load.
TDateTime ReadDate(const QString& Text)
{
    if (Text.isEmpty())
        return 0;
    try {
        return ParseDate(Text);
    } catch (...) {
        return 0;
    }
}

QString Attr(const QString& Name, const QString& Value)
{
    return Name + QStringLiteral("=\"") + Value + QStringLiteral("\" ");
}

// Text is the date as the file wrote it, kept while the date is what was read from it.
QString DateAttr(const QString& Name, TDateTime Value, const QString& Text)
{
    const QString Written = !Text.isEmpty() && ReadDate(Text) == Value ? EncodeHTMLEntities(Text)
                                                                       : DateTimeToISOText(idkISO8601, Value);
    return u' ' + Name + QStringLiteral("=\"") + Written + u'"';
}

// A date read from the file, and its text when the date form written here would say it
// otherwise: a fraction of a second, or a time in UTC ("Z", as GLib, KDE and Trasklet write
// it), which is read as the time written and would come back with the local offset.
TDateTime ReadDateKeeping(const QString& Text, QString& Kept)
{
    const TDateTime Value = ReadDate(Text);
    Kept = Value != 0 && !IsISOTextOf(Text, idkISO8601, Value) ? Text : QString();
    return Value;
}

QString KeywordIds(const TIntArray& Ids)
{
    QStringList S;
    for (int32_t Id : Ids)
        S << QString::number(Id);
    return S.join(QStringLiteral(", "));
}

TIntArray ParseKeywordIds(const QString& Text)
{
    TIntArray Ids;
    for (const QString& Part : Text.split(u',')) {
        bool Ok = false;
        const int32_t Id = Part.trimmed().toInt(&Ok, 10);
        if (Ok)
            Ids.push_back(Id);
    }
    return Ids;
}

int32_t ToInt(const QString& Text)
{
    bool Ok = false;
    const int32_t V = Text.trimmed().toInt(&Ok, 10);
    return Ok ? V : 0;
}

QString ElementText(TXMLNode* Element)
{
    return Element ? DecodeHTMLEntities(Element->Text()) : QString();
}

bool IsOwnOwner(const QString& Owner)
{
    return Owner == BookmarkMetadataOwner || Owner == FolderMetadataOwner || Owner == KeywordMetadataOwner;
}

// What the info children of Element hold beyond this program's own metadata, as markup.
QStringList ForeignInfoOf(TXMLNode* Element)
{
    QStringList R;
    for (int I = 0; I < Element->ChildCount(); ++I) {
        TXMLNode* Info = Element->XMLChildren(I);
        if (!IsElement(Info) || Info->Name() != QStringLiteral("info"))
            continue;
        for (int J = 0; J < Info->ChildCount(); ++J) {
            TXMLNode* M = Info->XMLChildren(J);
            if (!IsElement(M))
                continue;
            if (M->Name() == QStringLiteral("metadata") && IsOwnOwner(Attribute(M, QStringLiteral("owner"))))
                continue;
            // Copied with empty values too: other programs write name="" and read it back.
            R << TXMLTree::Markup(M);
        }
    }
    return R;
}

// What the writer keeps of a file's own form besides its charset: whether its first line ends
// with LF alone (as KDE, GLib and Trasklet write) rather than CR LF, and what stands between
// its XML declaration and its root element (processing instructions, comments, the document
// type), one item a line as the lines of the file hold them. The prolog is absent when the root
// does not begin within the first bytes read.
struct TFileLayout {
    bool LineFeedOnly = false;
    std::optional<QStringList> Prolog;
};

TFileLayout ReadFileLayout(TStream* Stream, TStrCharset Charset)
{
    const int64_t Start = Stream->Position();
    const auto RestorePosition = qScopeGuard([Stream, Start] { Stream->Seek(Start, soFromBeginning); });
    QByteArray Bytes(qsizetype(std::min<int64_t>(std::max<int64_t>(Stream->Size() - Start, 0), 64 * 1024)),
                     Qt::Uninitialized);
    Bytes.truncate(Stream->Read(Bytes.data(), int32_t(Bytes.size())));
    QString Text = DecodeStrCharset(Bytes, Charset);
    if (Text.startsWith(QChar(0xFEFF)))
        Text.remove(0, 1);

    TFileLayout Layout;
    // A file of one line takes this program's own line end.
    if (const qsizetype Lf = Text.indexOf(u'\n'); Lf >= 0)
        Layout.LineFeedOnly = Lf == 0 || Text[Lf - 1] != u'\r';

    static const QRegularExpression RootStart(QStringLiteral("<xbel[\\s/>]"));
    const qsizetype Root = Text.indexOf(RootStart);
    if (Root < 0)
        return Layout;
    qsizetype From = 0;
    while (From < Root && Text[From].isSpace())
        ++From;
    if (Text.mid(From, 5) == u"<?xml" && From + 5 < Root && Text[From + 5].isSpace()) {
        const qsizetype End = Text.indexOf(QStringLiteral("?>"), From);
        From = End < 0 || End > Root ? Root : End + 2;
    }
    QStringList Items;
    for (const QString& Line : Text.mid(From, Root - From).split(u'\n'))
        if (const QString Item = Line.trimmed(); !Item.isEmpty())
            Items << Item;
    Layout.Prolog = Items;
    return Layout;
}

// Elements of this program's own vocabulary inside a node's element: its content and its
// child nodes. Any other element there belongs to another program.
bool IsOwnElement(const QString& Name)
{
    static const QSet<QString> Own = {QStringLiteral("title"),  QStringLiteral("desc"),      QStringLiteral("info"),
                                      QStringLiteral("folder"), QStringLiteral("bookmark"),  QStringLiteral("separator"),
                                      QStringLiteral("item"),   QStringLiteral("alias")};
    return Own.contains(Name);
}

// Appends an attribute item as the file had it, in the form the writer uses (double quotes,
// references read once and only what markup needs encoded); nothing for a bare name, which XML
// has not, nor for a value without a name.
void AppendAttributeItem(QString& Out, QStringView Item)
{
    if (Item.indexOf(u'=') > 0)
        AppendXMLAttributeItem(Out, Item);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What other programs wrote

const QStringList& TBaseBookmarkNode::OwnXMLAttributes() const
{
    static const QStringList Own = {QStringLiteral("added")};
    return Own;
}

const QStringList& TBookmarkFolderNode::OwnXMLAttributes() const
{
    static const QStringList Own = {QStringLiteral("added"), QStringLiteral("folded")};
    return Own;
}

const QStringList& TBookmarkRootNode::OwnXMLAttributes() const
{
    // Every attribute of the root comes back as the file had it, its version too.
    static const QStringList Own;
    return Own;
}

const QStringList& TBookmarkItemNode::OwnXMLAttributes() const
{
    static const QStringList Own = {QStringLiteral("href"), QStringLiteral("id"), QStringLiteral("added"),
                                    QStringLiteral("modified"), QStringLiteral("visited")};
    return Own;
}

const QStringList& TBookmarkAliasNode::OwnXMLAttributes() const
{
    static const QStringList Own = {QStringLiteral("added"), QStringLiteral("ref")};
    return Own;
}

const QStringList& TBookmarkSeparatorNode::OwnXMLAttributes() const
{
    static const QStringList Own;
    return Own;
}

void TBaseBookmarkNode::KeepForeignMarkup(TXMLNode* Element)
{
    ForeignAttributes.clear();
    ForeignElements.clear();
    Element->ForEachAttributeItemExcept(OwnXMLAttributes(),
                                        [this](QStringView Item) { AppendAttributeItem(ForeignAttributes, Item); });
    for (int I = 0; I < Element->ChildCount(); ++I) {
        TXMLNode* C = Element->XMLChildren(I);
        if (IsElement(C) && !IsOwnElement(C->Name()))
            ForeignElements << TXMLTree::Markup(C);
    }
}

QString TBaseBookmarkNode::WithForeignAttributes(const QString& Own) const
{
    if (ForeignAttributes.isEmpty())
        return Own;
    return Own.isEmpty() ? ForeignAttributes.mid(1) : Own + ForeignAttributes;
}

QString TBaseBookmarkNode::LineEnd() const
{
    return XMLLineEnd();
}

// ---------------------------------------------------------------------------------------------
// Writing

QStringList TBaseBookmarkNode::InfoBlock(const QString& Owner, const QString& Attributes) const
{
    return {GetIndent(1) + QStringLiteral("<info>"),
            GetIndent(2) + QStringLiteral("<metadata owner=\"") + Owner + u'"',
            GetIndent(3) + Attributes + QStringLiteral("/>"), GetIndent(1) + QStringLiteral("</info>")};
}

QString TBaseBookmarkNode::ContentLines(const QString& Title, const QStringList& Info) const
{
    QStringList Lines;
    if (!Title.isEmpty())
        Lines << GetIndent(1) + QStringLiteral("<title>") + EncodeHTMLEntities(Title) + QStringLiteral("</title>");
    if (!Desc.isEmpty())
        Lines << GetIndent(1) + QStringLiteral("<desc>") + EncodeHTMLEntities(Desc) + QStringLiteral("</desc>");
    Lines << Info;
    if (!ForeignInfo.isEmpty()) {
        Lines << GetIndent(1) + QStringLiteral("<info>");
        for (const QString& M : ForeignInfo)
            Lines << GetIndent(2) + M;
        Lines << GetIndent(1) + QStringLiteral("</info>");
    }
    for (const QString& E : ForeignElements)
        Lines << GetIndent(1) + E;
    return JoinContent(Lines, !Title.isEmpty());
}

QString TBaseBookmarkNode::JoinContent(QStringList Lines, bool TitleFirst) const
{
    // Without a title line the first content line follows the start tag unindented.
    if (!TitleFirst && !Lines.isEmpty()) {
        qsizetype I = 0;
        while (I < Lines[0].size() && Lines[0][I] == u' ')
            ++I;
        Lines[0].remove(0, I);
    }
    return Lines.join(LineEnd());
}

QString TBaseBookmarkNode::GetXMLAttributes() const
{
    return WithForeignAttributes(QString());
}

QString TBookmarkSeparatorNode::GetXMLContent() const
{
    // A separator has no content of its own; other programs' elements come back.
    QStringList Lines;
    for (const QString& E : ForeignElements)
        Lines << GetIndent(1) + E;
    return JoinContent(Lines, false);
}

QString TBaseBookmarkNode::GetXMLContent() const
{
    return ContentLines(GetCaption(), {});
}

QString TBookmarkFolderNode::FolderMetadata() const
{
    QString A;
    if (const TBookmarkRootNode* R = BookmarkRoot()) {
        if (R->GetSpecialFolder(0) == this)
            A += Attr(QStringLiteral("menuHeader"), QStringLiteral("1"));
        if (R->GetSpecialFolder(1) == this)
            A += Attr(QStringLiteral("newItemHeader"), QStringLiteral("1"));
        if (R->GetSpecialFolder(2) == this)
            A += Attr(QStringLiteral("toolbar"), QStringLiteral("1"));
    }
    if (UseOptions)
        A += Attr(QStringLiteral("useOptions"), QStringLiteral("1"));
    if (Securities)
        A += Attr(QStringLiteral("securities"), BrowserSecuritiesToText(Securities));
    if (AutoUpdateInterval != 0)
        A += Attr(QStringLiteral("autoUpdateInterval"), QString::number(AutoUpdateInterval));
    if (!Keywords.empty())
        A += Attr(QStringLiteral("keywords"), KeywordIds(Keywords));
    if (BgColor != clWindowColor)
        A += Attr(QStringLiteral("bgColor"), ColorToHexText(BgColor));
    // A folder's navigate lock is one of the page options its bookmarks inherit; the reader
    // has always read it, so it is written too.
    if (NavigateLock)
        A += Attr(QStringLiteral("navigateLock"), QStringLiteral("1"));
    return A;
}

QString TBookmarkFolderNode::GetXMLAttributes() const
{
    QString A = Expanded ? QStringLiteral("folded=\"no\"")
                : FoldedText.isEmpty() ? QString()
                                       : QStringLiteral("folded=\"") + EncodeHTMLEntities(FoldedText) + u'"';
    // A folder's date is kept as XBEL has it (other programs write it, and read it back).
    if (Added > 0)
        A += DateAttr(QStringLiteral("added"), Added, AddedText).mid(A.isEmpty() ? 1 : 0);
    return WithForeignAttributes(A);
}

QString TBookmarkFolderNode::GetXMLContent() const
{
    const QString Meta = FolderMetadata();
    return ContentLines(GetCaption(), Meta.isEmpty() ? QStringList() : InfoBlock(FolderMetadataOwner, Meta));
}

QString TBookmarkRootNode::GetXMLAttributes() const
{
    // Other programs' metadata kept in the tree may use the prefixes of their vocabularies
    // without the file having declared them (KDE writes such files); the declarations are
    // added, as GLib and KDE write them, so that readers that check them take the file.
    static const std::pair<QLatin1String, QLatin1String> Known[] = {
        {QLatin1String("bookmark"), QLatin1String("http://www.freedesktop.org/standards/desktop-bookmarks")},
        {QLatin1String("mime"), QLatin1String("http://www.freedesktop.org/standards/shared-mime-info")},
        {QLatin1String("kdepriv"), QLatin1String("http://www.kde.org/kdepriv")},
    };
    QString Declarations;
    for (const auto& [Prefix, Uri] : Known) {
        const QString Use = u'<' + Prefix + u':';
        if (ForeignAttributes.contains(QStringLiteral("xmlns:") + Prefix + u'='))
            continue;
        const QString InAttribute = u' ' + Prefix + u':';
        const std::function<bool(const TBaseBookmarkNode*)> Uses = [&](const TBaseBookmarkNode* N) {
            if (N->ForeignAttributes.contains(InAttribute))
                return true;
            for (const QStringList* Kept : {&N->ForeignInfo, &N->ForeignElements})
                for (const QString& M : *Kept)
                    if (M.contains(Use) || M.contains(InAttribute))
                        return true;
            for (int I = 0; I < N->ChildCount(); ++I)
                if (const TBaseBookmarkNode* C = N->GetBookmarkChild(I); C && Uses(C))
                    return true;
            return false;
        };
        if (Uses(this))
            Declarations += QStringLiteral(" xmlns:") + Prefix + QStringLiteral("=\"") + Uri + u'"';
    }
    // A file's root keeps its own attributes, version or none; a new tree is XBEL 1.0.
    const QString Own = TitleRead ? ForeignAttributes.mid(1) : QStringLiteral("version=\"1.0\"");
    return Own.isEmpty() ? Declarations.mid(1) : Own + Declarations;
}

QString TBookmarkRootNode::GetXMLContent() const
{
    const QString Meta = FolderMetadata();
    QStringList Info = Meta.isEmpty() ? QStringList() : InfoBlock(FolderMetadataOwner, Meta);
    if (FKeywordTree->Count() > 0) {
        // The keyword text keeps its TABs and line ends; the names are escaped like any text.
        QStringList Block = InfoBlock(KeywordMetadataOwner, QString());
        QString Keywords = FKeywordTree->GetAsText();
        if (LineEnd() != CRLF)
            Keywords.replace(CRLF, LineEnd());
        Block[2] = GetIndent(3) + QStringLiteral("keywords=\"") + EncodeHTMLEntities(Keywords) + QStringLiteral("\" />");
        Info << Block;
    }
    // A file's title is written back as the file had it, none for a file that had none.
    const QString Title = TitleRead && GetCaption() == CaptionAtLoad ? FileTitle : GetCaption();
    return ContentLines(Title, Info);
}

QString TBookmarkItemNode::GetXMLAttributes() const
{
    QString A = QStringLiteral("href=\"") + EncodeHTMLEntities(Href) + u'"';
    if (Id > 0)
        A += QStringLiteral(" id=\"") + QString::number(Id) + u'"';
    if (Added > 0)
        A += DateAttr(QStringLiteral("added"), Added, AddedText);
    if (Modified > 0)
        A += DateAttr(QStringLiteral("modified"), Modified, ModifiedText);
    if (Visited > 0)
        A += DateAttr(QStringLiteral("visited"), Visited, VisitedText);
    return WithForeignAttributes(A);
}

QString TBookmarkItemNode::GetXMLContent() const
{
    QString A;
    if (UseOptions)
        A += Attr(QStringLiteral("useOptions"), QStringLiteral("1"));
    if (!Keywords.empty())
        A += Attr(QStringLiteral("keywords"), KeywordIds(Keywords));
    if (Securities)
        A += Attr(QStringLiteral("securities"), BrowserSecuritiesToText(Securities));
    if (AutoUpdateInterval != 0)
        A += Attr(QStringLiteral("autoUpdateInterval"), QString::number(AutoUpdateInterval));
    if (VisitCount > 0)
        A += Attr(QStringLiteral("visitCount"), QString::number(VisitCount));
    if (BgColor != clWindowColor)
        A += Attr(QStringLiteral("bgColor"), ColorToHexText(BgColor));
    if (NavigateLock)
        A += Attr(QStringLiteral("navigateLock"), QStringLiteral("1"));
    if (FIcon)
        A += Attr(QStringLiteral("icon"), SIconPrefix + QString::fromLatin1(FIcon->Bytes().toBase64()));
    return ContentLines(GetCaption(), A.isEmpty() ? QStringList() : InfoBlock(BookmarkMetadataOwner, A));
}

QString TBookmarkAliasNode::GetXMLTag(bool Closing) const
{
    if (!XBELForm || !FTarget || TargetId <= 0)
        return TBaseBookmarkNode::GetXMLTag(Closing);
    // XBEL's own alias: an empty element naming its bookmark's id.
    return Closing ? QString()
                   : GetIndent(0) + QStringLiteral("<alias ")
                         + WithForeignAttributes(QStringLiteral("ref=\"") + QString::number(TargetId) + u'"')
                         + QStringLiteral(" />");
}

QString TBookmarkAliasNode::GetXMLContent() const
{
    // Readers that do not know the targetId metadata skip it and see a plain item.
    QStringList Info;
    if (FTarget && TargetId > 0)
        Info = InfoBlock(BookmarkMetadataOwner, Attr(QStringLiteral("targetId"), QString::number(TargetId)));
    return ContentLines(GetCaption(), Info);
}

void TBookmarkMenuTree::WriteXMLHeader(TStrStream* TextStream)
{
    // UTF-8 goes without a byte-order mark, as GLib and KDE write it: GLib refuses a file that
    // begins with one.
    if (TextStream->Charset() == csUTF8)
        TextStream->WriteXMLDeclaration(QStringLiteral("1.0"));
    else
        TBaseMenuTree::WriteXMLHeader(TextStream);
    // A file read comes back with what stood before its root: no style sheet it did not name,
    // its own document type.
    if (const std::optional<QStringList>& Prolog = GetRootNode()->FileProlog) {
        for (const QString& Item : *Prolog)
            TextStream->WriteLine(Item);
        return;
    }
    TextStream->WriteLine(QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"xbel-1.0.xsl\"?>"));
    TextStream->WriteLine(QStringLiteral("<!-- <?xml-stylesheet type=\"text/xsl\" href=\"basic_xbel.xsl\"?> -->"));
    TextStream->WriteLine(QStringLiteral(
        "<!DOCTYPE xbel PUBLIC \"+//IDN python.org//DTD XML Bookmark Exchange Language 1.0//EN//XML\" "
        "\"http://www.python.org/topics/xml/dtds/xbel-1.0.dtd\">"));
}

void TBookmarkMenuTree::SaveToXMLStream(TStream* Stream)
{
    EnsureAliasIds();
    TBaseMenuTree::SaveToXMLStream(Stream);
}

// ---------------------------------------------------------------------------------------------
// Reading

void TBaseBookmarkNode::LoadFromXML(TXMLTree*, TXMLNode* Element)
{
    // A node the file gives no date has none: the time of the reading is no date of it, and a
    // save would write it into the file as one.
    const QString A = Attribute(Element, QStringLiteral("added"));
    Added = A.isEmpty() ? 0 : ReadDateKeeping(A, AddedText);
    SetCaption(ElementText(FirstChild(Element, QStringLiteral("title"))));
    if (TXMLNode* M = FirstMetadata(Element))
        if (const QString C = Attribute(M, QStringLiteral("bgColor")); !C.isEmpty()) {
            try {
                BgColor = HexToColor(C);
            } catch (...) {
            }
        }
    if (TXMLNode* D = FirstChild(Element, QStringLiteral("desc")))
        Desc = ElementText(D);
    ForeignInfo = ForeignInfoOf(Element);
    KeepForeignMarkup(Element);
}

void TBaseBookmarkNode2::LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element)
{
    TBaseBookmarkNode::LoadFromXML(XMLTree, Element);
    TXMLNode* M = FirstMetadata(Element);
    if (!M)
        return;
    const QString Owner = Attribute(M, QStringLiteral("owner"));
    if (Owner != BookmarkMetadataOwner && Owner != FolderMetadataOwner)
        return;
    UseOptions = Attribute(M, QStringLiteral("useOptions")) == QStringLiteral("1");
    Keywords = ParseKeywordIds(Attribute(M, QStringLiteral("keywords")));
    Securities = TextToBrowserSecurities(Attribute(M, QStringLiteral("securities")));
    NavigateLock = Attribute(M, QStringLiteral("navigateLock")) == QStringLiteral("1");
    AutoUpdateInterval = ToInt(Attribute(M, QStringLiteral("autoUpdateInterval")));
}

void TBookmarkFolderNode::LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element)
{
    TBaseBookmarkNode2::LoadFromXML(XMLTree, Element);
    const QString Folded = Attribute(Element, QStringLiteral("folded"));
    Expanded = Folded == QStringLiteral("no");
    FoldedText = Expanded ? QString() : Folded;
    TXMLNode* M = FirstMetadata(Element);
    TBookmarkRootNode* R = BookmarkRoot();
    if (!M || !R)
        return;
    if (Attribute(M, QStringLiteral("menuHeader")) == QStringLiteral("1"))
        R->SetSpecialFolderSilently(0, this);
    if (Attribute(M, QStringLiteral("newItemHeader")) == QStringLiteral("1"))
        R->SetSpecialFolderSilently(1, this);
    if (Attribute(M, QStringLiteral("toolbar")) == QStringLiteral("1"))
        R->SetSpecialFolderSilently(2, this);
}

void TBookmarkRootNode::LoadFromXML(TXMLTree*, TXMLNode* Element)
{
    // The root keeps its own caption and page data; only its special-folder marks and the
    // keyword list are read. The file's title and other programs' metadata are kept to be
    // written back.
    FKeywordTree->Clear();
    FileTitle = ElementText(FirstChild(Element, QStringLiteral("title")));
    TitleRead = true;
    CaptionAtLoad = GetCaption();
    ForeignInfo = ForeignInfoOf(Element);
    KeepForeignMarkup(Element);
    for (int I = 0; I < Element->ChildCount(); ++I) {
        TXMLNode* Info = Element->XMLChildren(I);
        if (!IsElement(Info) || Info->Name() != QStringLiteral("info"))
            continue;
        TXMLNode* M = FirstChild(Info, QStringLiteral("metadata"));
        if (!M)
            continue;
        const QString Owner = Attribute(M, QStringLiteral("owner"));
        if (Owner == KeywordMetadataOwner) {
            FKeywordTree->LoadFromText(DecodeHTMLEntities(Attribute(M, QStringLiteral("keywords"))));
        } else if (Owner == FolderMetadataOwner) {
            if (Attribute(M, QStringLiteral("menuHeader")) == QStringLiteral("1"))
                SetSpecialFolderSilently(0, this);
            if (Attribute(M, QStringLiteral("newItemHeader")) == QStringLiteral("1"))
                SetSpecialFolderSilently(1, this);
            if (Attribute(M, QStringLiteral("toolbar")) == QStringLiteral("1"))
                SetSpecialFolderSilently(2, this);
        }
    }
}

void TBookmarkItemNode::LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element)
{
    TBaseBookmarkNode2::LoadFromXML(XMLTree, Element);
    Href = DecodeHTMLEntities(Attribute(Element, QStringLiteral("href")));
    if (const QString A = Attribute(Element, QStringLiteral("modified")); !A.isEmpty())
        Modified = ReadDateKeeping(A, ModifiedText);
    if (const QString A = Attribute(Element, QStringLiteral("visited")); !A.isEmpty())
        Visited = ReadDateKeeping(A, VisitedText);
    const QString IdText = Attribute(Element, QStringLiteral("id"));
    FileId = IdText;
    bool Ok = false;
    const int32_t V = IdText.toInt(&Ok, 10);
    if (Ok && !IdText.isEmpty() && (IdText[0].isDigit() || IdText[0] == u'-'))
        Id = V;
    TXMLNode* M = FirstMetadata(Element);
    if (!M || Attribute(M, QStringLiteral("owner")) != BookmarkMetadataOwner) {
        // Metadata of other owners keeps no bookmark-only fields.
        VisitCount = 0;
        if (M && Attribute(M, QStringLiteral("owner")) == FolderMetadataOwner)
            BgColor = clWindowColor;
        return;
    }
    VisitCount = ToInt(Attribute(M, QStringLiteral("visitCount")));
    const QString Icon = Attribute(M, QStringLiteral("icon"));
    const qsizetype Comma = Icon.indexOf(u',');
    const qsizetype Semi = Comma < 0 ? -1 : Icon.left(Comma).indexOf(u';');
    if (Comma >= 0 && Semi >= 0 && Icon.mid(Semi + 1, Comma - Semi - 1).toLower() == QStringLiteral("base64")) {
        const auto Decoded = QByteArray::fromBase64Encoding(Icon.mid(Comma + 1).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        try {
            if (!Decoded)
                throw EBookmarkIcon(QString());
            GetIcon()->LoadFromBytes(*Decoded);
        } catch (...) {
            FreeIcon();
        }
    }
}

void TBookmarkAliasNode::LoadFromXML(TXMLTree* XMLTree, TXMLNode* Element)
{
    TBaseBookmarkNode::LoadFromXML(XMLTree, Element);
    if (Element->Name() == QStringLiteral("alias")) {
        XBELForm = true;
        FileRef = Attribute(Element, QStringLiteral("ref"));
        return;
    }
    TXMLNode* M = FirstMetadata(Element);
    if (M && Attribute(M, QStringLiteral("owner")) == BookmarkMetadataOwner) {
        bool Ok = false;
        const int32_t V = Attribute(M, QStringLiteral("targetId")).toInt(&Ok, 10);
        if (Ok && V > 0)
            TargetId = V;
    }
}

bool TBookmarkMenuTree::LookupXBELTag(const QString& Name)
{
    // XBEL's alias element is read as an alias; this program's own aliases are item elements.
    if (Name == QStringLiteral("alias")) {
        CurrentClassID = ntAlias;
        return true;
    }
    return LookupTag(Name);
}

void TBookmarkMenuTree::ResolveFileRefs()
{
    // An alias element names its bookmark by the id attribute as the file wrote it; it takes
    // the bookmark's numeric id (one not used yet when the file's was not a number), which
    // BindAliases then binds.
    QHash<QString, TBookmarkItemNode*> ByFileId;
    std::vector<TBookmarkAliasNode*> Refs;
    int32_t Highest = 0;
    for (TBaseBookmarkNode* N = GetFirstNode(); N; N = GetNextNode(N)) {
        if (auto* I = dynamic_cast<TBookmarkItemNode*>(N)) {
            Highest = std::max(Highest, I->Id);
            if (!I->FileId.isEmpty())
                if (!ByFileId.contains(I->FileId))
                    ByFileId.insert(I->FileId, I);  // the first in document order wins
        } else if (auto* A = dynamic_cast<TBookmarkAliasNode*>(N); A && A->XBELForm) {
            Refs.push_back(A);
        }
    }
    for (TBookmarkAliasNode* A : Refs) {
        TBookmarkItemNode* Item = ByFileId.value(A->FileRef);
        if (!Item) {
            FLoadLog << QStringLiteral("<alias ref=\"%1\" /> names no bookmark").arg(A->FileRef);
            A->TargetId = 0;
            continue;
        }
        if (Item->Id <= 0)
            Item->Id = ++Highest;
        A->TargetId = Item->Id;
        A->FileRef.clear();
    }
}

void TBookmarkMenuTree::LoadFromXMLStream(TStream* Stream)
{
    // The bookmark nodes are built while the document is read, and every element is freed as
    // soon as its node has taken it, so the document never exists whole in memory. The nodes
    // are built beside the current ones (the top-level ones not linked to the root yet) and
    // take their place only once the whole document has been read, so a file that cannot be
    // read leaves the tree as it was.
    //
    // Each node loads from its element once the element's own content is there: when its
    // first child node begins (title, desc and info come before them in XBEL) or at its end
    // tag, and once more at the end tag when content came after its children. The root's own
    // payload (special-folder marks, keywords) is read last, after its children's, but its
    // marks count first: a folder's mark wins over the root's, as in document order.
    enum TRole : uint8_t {
        rIgnored,   // outside the document, inside content, or not an element
        rDocument,  // the xbel element: the root
        rNode,      // a bookmark node's element
        rContent,   // title, desc or info of a node
        rSkipped,   // an element that cannot be placed: logged at its end
    };
    struct TFrame {
        TXMLNode* Element;
        TRole Role;
        TCustomNode* Node;         // rDocument and rNode: the node it loads
        int Level = 1;             // rDocument and rNode: the node's level, the root's is one
        bool Loaded = false;       // rNode: LoadFromXML ran
        bool LateContent = false;  // rNode: content arrived after LoadFromXML ran
    };
    TBookmarkRootNode* R = GetRootNode();
    // A file that came in UTF-8 goes back in UTF-8 (GLib reads no other), any other in UTF-16.
    const TStrCharset FileCharset = SniffCharset(Stream);
    const TFileLayout FileLayout = ReadFileLayout(Stream, FileCharset);
    const std::array<TBookmarkFolderNode*, 3> OldSpecial = R->FSpecial;
    R->FSpecial = {};
    QScopedValueRollback<std::optional<TDateTime>> Clock(TBaseBookmarkNode::LoadTime(), Now());

    auto XML = TCustomTree::New<TXMLTree>();
    std::vector<TFrame> Stack;
    TXMLNode* Document = nullptr;
    TCustomNodeArray Top;
    QStringList Log;
    XML->OnNodeAdded = [&](TXMLTree*, TXMLNode* E) {
        const TFrame* P = Stack.empty() ? nullptr : &Stack.back();
        TFrame F{E, rIgnored, nullptr};
        const QString& Name = E->Name();
        if (!P) {
            if (!Document && Name == QStringLiteral("xbel")) {
                Document = E;
                F = {E, rDocument, R};
            }
        } else if ((P->Role == rDocument || P->Role == rNode) && IsElement(E)) {
            if (Name == QStringLiteral("title") || Name == QStringLiteral("desc") || Name == QStringLiteral("info")
                || !LookupXBELTag(Name)) {
                // Content, and elements of other vocabularies: the node keeps them.
                F.Role = rContent;
            } else if (!P->Node->ChildList()) {
                // A node inside a node that holds none cannot be placed: it is kept in the log
                // instead of being dropped unseen.
                F.Role = rSkipped;
            } else {
                TFrame& Parent = Stack.back();
                // No deeper than the savers write.
                if (Parent.Level >= MaxTreeDepth)
                    RaiseErrorDetail(QStringLiteral("LoadFromXMLStream"), QStringLiteral("Syntax Error"),
                                     QStringLiteral("nesting deeper than %1 levels").arg(MaxTreeDepth));
                if (Parent.Role == rNode && !Parent.Loaded) {
                    Parent.Node->LoadFromXML(XML.get(), Parent.Element);
                    Parent.Loaded = true;
                    LookupXBELTag(Name);
                }
                TCustomNode* N = CreateNode(Parent.Node, nullptr);
                if (Parent.Role == rDocument)
                    Top.push_back(N);
                else
                    Parent.Node->ChildList()->Add(N);
                F = {E, rNode, N, Parent.Level + 1};
            }
        }
        Stack.push_back(F);
    };
    XML->OnNodeComplete = [&](TXMLTree*, TXMLNode* E) {
        const TFrame F = Stack.back();
        Stack.pop_back();
        TFrame* P = Stack.empty() ? nullptr : &Stack.back();
        switch (F.Role) {
        case rDocument:
            return;  // the root loads once everything has been read
        case rContent:
            if (P->Role == rNode && P->Loaded)
                P->LateContent = true;
            return;  // kept for its node
        case rNode:
            if (!F.Loaded || F.LateContent)
                F.Node->LoadFromXML(XML.get(), E);
            break;
        case rSkipped:
            Log << E->GetText();
            break;
        case rIgnored:
            // Inside content or a skipped element it is part of that element.
            if (P && (P->Role == rContent || P->Role == rSkipped || P->Role == rIgnored))
                return;
            break;
        }
        E->Free();
    };

    // The nodes of a load that failed never were in the tree: nobody hears of them going.
    auto FreeLoaded = [this, &Top] {
        QScopedValueRollback<decltype(OnDeletion)> Quiet(OnDeletion, nullptr);
        for (TCustomNode* N : Top)
            N->Free();
        Top.clear();
    };
    try {
        XML->LoadFromStream(Stream);
        if (!Document)
            RaiseErrorDetail(QStringLiteral("LoadFromXMLStream"), QStringLiteral("Root element not found"),
                             QStringLiteral("xbel"));
        // A root that never closes is a file cut short: what was read is only a part of it, and
        // a save of that part would write it over the whole file.
        if (XML->EndedOpen())
            RaiseErrorDetail(QStringLiteral("LoadFromXMLStream"), QStringLiteral("Root element not closed"),
                             QStringLiteral("xbel"));
    } catch (...) {
        FreeLoaded();
        R->FSpecial = OldSpecial;
        throw;
    }

    const std::array<TBookmarkFolderNode*, 3> FolderMarks = R->FSpecial;
    Clear();
    FLoadLog = std::move(Log);
    R->FSpecial = {};
    try {
        R->LoadFromXML(XML.get(), Document);
    } catch (...) {
        FreeLoaded();
        throw;
    }
    for (int Kind = 0; Kind < 3; ++Kind)
        if (FolderMarks[size_t(Kind)])
            R->FSpecial[size_t(Kind)] = FolderMarks[size_t(Kind)];
    XML.reset();
    Charset = FileCharset == csUTF8 ? csUTF8 : csUTF16LE;
    LineFeedOnly = FileLayout.LineFeedOnly;
    R->FileProlog = FileLayout.Prolog;
    R->ChildList()->AddAll(Top);
    SetCacheDirty();
    ResolveFileRefs();
    BindAliases();
    if (R->OnSpecialFolderChanged)
        for (int Kind = 0; Kind < 3; ++Kind)
            if (R->GetSpecialFolder(Kind))
                R->OnSpecialFolderChanged(R, uint8_t(Kind));
}
