// The bookmark HTML of browsers: reading it as forgivingly as a browser's importer does, and
// writing it as their exporters do.

#include "converter/plugins/NetscapeBookmarks.h"

#include "RUV/RuvEntities.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <cctype>
#include <cerrno>
#include <iconv.h>

namespace Trasklet::Netscape {

namespace {

// ---- the bytes as text

// Text in Code through iconv; invalid bytes become U+FFFD. Absent when iconv has no converter.
std::optional<QString> HtmlIconvDecode(QByteArrayView Bytes, const char* Code)
{
    iconv_t Cd = iconv_open("UTF-16LE", Code);
    if (Cd == iconv_t(-1))
        return std::nullopt;
    QByteArray Out(Bytes.size() * 2 + 16, Qt::Uninitialized);
    char* In = const_cast<char*>(Bytes.data());
    size_t InLeft = size_t(Bytes.size());
    size_t Done = 0;
    while (InLeft > 0) {
        char* OutP = Out.data() + Done;
        size_t OutLeft = size_t(Out.size()) - Done;
        const size_t R = iconv(Cd, &In, &InLeft, &OutP, &OutLeft);
        Done = size_t(OutP - Out.data());
        if (R != size_t(-1))
            break;
        if (errno == E2BIG) {
            Out.resize(Out.size() * 2);
            continue;
        }
        // A byte that starts no character, or a character cut off at the end.
        if (size_t(Out.size()) - Done < 2)
            Out.resize(Out.size() * 2);
        Out[qsizetype(Done)] = char(0xFD);
        Out[qsizetype(Done) + 1] = char(0xFF);
        Done += 2;
        ++In;
        --InLeft;
        iconv(Cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(Cd);
    return QString(reinterpret_cast<const QChar*>(Out.constData()), qsizetype(Done / 2));
}

// The charset a META tag of the first 64 KiB names, in lower case; empty without one.
QByteArray MetaCharset(QByteArrayView Bytes)
{
    const QByteArray Head = Bytes.first(std::min<qsizetype>(Bytes.size(), 65536)).toByteArray().toLower();
    for (qsizetype P = Head.indexOf("<meta"); P >= 0; P = Head.indexOf("<meta", P + 5)) {
        const qsizetype End = Head.indexOf('>', P);
        const QByteArray Tag = Head.mid(P, End < 0 ? -1 : End - P);
        qsizetype C = Tag.indexOf("charset");
        if (C < 0)
            continue;
        C += 7;
        while (C < Tag.size() && (Tag[C] == ' ' || Tag[C] == '\t' || Tag[C] == '\r' || Tag[C] == '\n'))
            ++C;
        if (C >= Tag.size() || Tag[C] != '=')
            continue;
        ++C;
        while (C < Tag.size() && (Tag[C] == ' ' || Tag[C] == '"' || Tag[C] == '\'' || Tag[C] == '\t'))
            ++C;
        qsizetype E = C;
        while (E < Tag.size() && (std::isalnum(uchar(Tag[E])) || Tag[E] == '-' || Tag[E] == '_' || Tag[E] == '.' || Tag[E] == ':'))
            ++E;
        if (E > C)
            return Tag.mid(C, E - C);
    }
    return QByteArray();
}

// UTF-8 text, or absent when the bytes are not UTF-8.
std::optional<QString> StrictUtf8(QByteArrayView Bytes)
{
    QStringDecoder Decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString Text = Decoder(Bytes);
    if (Decoder.hasError())
        return std::nullopt;
    return Text;
}

QString LenientUtf8(QByteArrayView Bytes)
{
    QStringDecoder Decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    return Decoder(Bytes);
}

QString DecodeHtmlBytes(QByteArrayView Bytes)
{
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return LenientUtf8(Bytes.sliced(3));
    if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
        QStringDecoder Decoder(Bytes[0] == '\xFF' ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        return Decoder(Bytes.sliced(2));
    }
    const QByteArray Name = MetaCharset(Bytes);
    if (Name == "utf-8" || Name == "utf8" || Name.startsWith("utf-16"))
        return LenientUtf8(Bytes);  // a file in UTF-16 would have begun with its byte-order mark
    static const char* const ShiftJISNames[] = {"shift_jis", "shift-jis", "sjis", "x-sjis", "windows-31j",
                                                "cp932", "ms_kanji", "csshiftjis", "ms932"};
    for (const char* N : ShiftJISNames)
        if (Name == N)
            return HtmlIconvDecode(Bytes, "CP932").value_or(LenientUtf8(Bytes));
    if (Name == "euc-jp" || Name == "x-euc-jp" || Name == "eucjp")
        if (auto Text = HtmlIconvDecode(Bytes, "EUC-JP"))
            return *Text;
    if (!Name.isEmpty())
        if (auto Text = HtmlIconvDecode(Bytes, Name.toUpper().constData()))
            return *Text;
    // No charset named, or one iconv does not know: UTF-8 when the bytes are, else the code
    // page of Japanese Windows, where the old files of this program's users come from.
    if (auto Text = StrictUtf8(Bytes))
        return *Text;
    if (auto Text = HtmlIconvDecode(Bytes, "CP932"))
        return *Text;
    return LenientUtf8(Bytes);
}

// ---- tags

struct THtmlTag {
    QString Name;  // lower case
    bool End = false;
    TExtraAttributes Attributes;  // names in lower case, values decoded, first of a name only
};

bool IsHtmlSpace(QChar C)
{
    return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n' || C == u'\f';
}

bool IsTagNameChar(QChar C)
{
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9');
}

// The attributes of a tag from P (after its name) to its ">"; P ends after the ">", or at the
// end of the text when the tag is not closed, and then Open is set.
TExtraAttributes ParseHtmlAttributes(const QString& S, qsizetype& P, bool& Open)
{
    Open = true;
    TExtraAttributes Attrs;
    Attrs.reserve(6);  // a bookmark's HREF, its three dates, an icon and one more
    const qsizetype N = S.size();
    auto Add = [&](QString Name, QString Value) {
        for (const auto& A : Attrs)
            if (A.first == Name)
                return;
        Attrs.append({std::move(Name), DecodeHTMLEntities(Value)});
    };
    while (P < N) {
        while (P < N && (IsHtmlSpace(S[P]) || S[P] == u'/'))
            ++P;
        if (P >= N)
            break;
        if (S[P] == u'>') {
            ++P;
            Open = false;
            break;
        }
        const qsizetype NameStart = P;
        while (P < N && !IsHtmlSpace(S[P]) && S[P] != u'=' && S[P] != u'>' && S[P] != u'/')
            ++P;
        if (P == NameStart) {  // a "=" with no name before it
            ++P;
            continue;
        }
        QString Name = S.mid(NameStart, P - NameStart).toLower();
        qsizetype Q = P;
        while (Q < N && IsHtmlSpace(S[Q]))
            ++Q;
        if (Q >= N || S[Q] != u'=') {
            Add(std::move(Name), QString());
            continue;
        }
        P = Q + 1;
        while (P < N && IsHtmlSpace(S[P]))
            ++P;
        if (P < N && (S[P] == u'"' || S[P] == u'\'')) {
            const QChar Quote = S[P];
            const qsizetype Close = S.indexOf(Quote, P + 1);
            if (Close < 0) {
                // An unclosed quote runs to the end of the tag.
                const qsizetype Gt = S.indexOf(u'>', P + 1);
                const qsizetype End = Gt < 0 ? N : Gt;
                Add(std::move(Name), S.mid(P + 1, End - P - 1));
                P = End;
                continue;
            }
            Add(std::move(Name), S.mid(P + 1, Close - P - 1));
            P = Close + 1;
        } else {
            const qsizetype V = P;
            while (P < N && !IsHtmlSpace(S[P]) && S[P] != u'>')
                ++P;
            Add(std::move(Name), S.mid(V, P - V));
        }
    }
    return Attrs;
}

// ---- building the tree

std::optional<int64_t> HtmlDate(const QString& Text)
{
    const QString T = Text.trimmed();
    if (T.isEmpty() || T.size() > 12)
        return std::nullopt;
    for (QChar C : T)
        if (C < u'0' || C > u'9')
            return std::nullopt;
    const int64_t V = T.toLongLong();
    if (V > 253402300799)  // after 9999-12-31: not seconds
        return std::nullopt;
    return V;
}

// Moves a date attribute into its field when it is one.
void TakeDate(TExtraAttributes& Attrs, const char16_t* Name, std::optional<int64_t>& Field)
{
    for (qsizetype I = 0; I < Attrs.size(); ++I)
        if (Attrs[I].first == Name) {
            if (const auto D = HtmlDate(Attrs[I].second)) {
                Field = D;
                Attrs.removeAt(I);
            }
            return;
        }
}

// The root's attribute for the document's TITLE where it differs from its H1 (the root's
// title); no attribute of an H1 has this name.
const QString& DocumentTitleName()
{
    static const QString Name = QStringLiteral("document_title");
    return Name;
}

bool HasAttribute(const TExtraAttributes& Attrs, const QString& Name)
{
    for (const auto& A : Attrs)
        if (A.first == Name)
            return true;
    return false;
}

QString TakeAttribute(TExtraAttributes& Attrs, const char16_t* Name)
{
    for (qsizetype I = 0; I < Attrs.size(); ++I)
        if (Attrs[I].first == Name)
            return Attrs.takeAt(I).second;
    return QString();
}

class THtmlTreeBuilder {
public:
    explicit THtmlTreeBuilder(TItem& File) { FStack.push_back({&File, 0}); }

    bool Tag(THtmlTag& T, QString& Error);
    void Text(QStringView S)
    {
        if (FCapture != cNone)
            FBuffer += S;
    }
    void Finish()
    {
        EndCapture(false);
        if (Root().Title.isEmpty())
            Root().Title = FDocumentTitle;
        else if (!FDocumentTitle.isEmpty() && FDocumentTitle != Root().Title && !HasAttribute(Root().Extra, DocumentTitleName()))
            Root().Extra.append({DocumentTitleName(), FDocumentTitle});  // TITLE "Bookmarks", H1 "Bookmarks Menu"
    }
    bool SawList() const { return FLists > 0; }
    // A list still open: the file ends inside a folder (or the list of the whole file).
    bool ListOpen() const { return FStack.size() > 1 || FStack.back().HeadlessLists > 0; }

private:
    enum TCapture { cNone, cH1, cTitle, cHeading, cLink, cDesc };

    TItem& Current() { return *FStack.back().Folder; }
    TItem& Root() { return *FStack.front().Folder; }
    void StartCapture(TCapture C, qsizetype Item)
    {
        EndCapture(false);
        FCapture = C;
        FCaptureItem = Item;
        FBuffer.clear();
    }
    // Closed: the element's own end tag ended it; otherwise the whitespace an exporter puts
    // before the next line is not part of the text.
    void EndCapture(bool Closed);
    TItem* CaptureTarget()
    {
        if (FCaptureItem < 0)
            return &Root();
        if (FCaptureItem < qsizetype(Current().Children.size()))
            return &Current().Children[size_t(FCaptureItem)];
        return nullptr;
    }

    // The open folders, the file's root first; a folder's size is its depth. A list without a
    // heading before it stays in the folder around it and counts as one more list to close.
    struct TOpenFolder {
        TItem* Folder;
        int HeadlessLists;
    };
    std::vector<TOpenFolder> FStack;
    TCapture FCapture = cNone;
    qsizetype FCaptureItem = -1;  // index in Current()'s children; -1 the root
    QString FBuffer;
    QString FDocumentTitle;
    qsizetype FPendingFolder = -1;  // a heading whose list has not begun yet
    qsizetype FLastItem = -1;       // the item a description belongs to; -1 none
    bool FBeforeList = true;        // no list yet: a description belongs to the file
    int FLists = 0;
};

void THtmlTreeBuilder::EndCapture(bool Closed)
{
    if (FCapture == cNone)
        return;
    QString Text = DecodeHTMLEntities(FBuffer);
    if (!Closed || FCapture == cDesc)
        Text = Text.trimmed();
    if (FCapture == cTitle) {
        FDocumentTitle = Text.trimmed();
    } else if (TItem* Target = CaptureTarget()) {
        if (FCapture == cDesc)
            Target->Desc = Text;
        else
            Target->Title = Text;
    }
    FCapture = cNone;
    FBuffer.clear();
}

bool THtmlTreeBuilder::Tag(THtmlTag& T, QString& Error)
{
    const QString& N = T.Name;
    // What closes the text being read: its own end tag, or the start of another entry.
    const bool Structural = N == u"dt" || N == u"dd" || N == u"dl" || N == u"hr" || N == u"h3" || N == u"a"
                            || N == u"h1";
    if (T.End) {
        const bool Own = (FCapture == cH1 && N == u"h1") || (FCapture == cTitle && N == u"title")
                         || (FCapture == cHeading && N == u"h3") || (FCapture == cLink && N == u"a")
                         || (FCapture == cDesc && N == u"dd");
        if (Own)
            EndCapture(true);
        else if (Structural)
            EndCapture(false);
        if (N == u"dl") {
            FPendingFolder = -1;
            if (FStack.back().HeadlessLists > 0) {
                --FStack.back().HeadlessLists;
            } else if (FStack.size() > 1) {
                TItem* Closed = FStack.back().Folder;
                FStack.pop_back();
                FLastItem = -1;
                for (size_t I = 0; I < Current().Children.size(); ++I)
                    if (&Current().Children[I] == Closed)
                        FLastItem = qsizetype(I);
            }
        }
        return true;
    }
    if (N == u"br") {
        if (FCapture == cDesc)
            FBuffer += u'\n';
        return true;
    }
    if (Structural || N == u"title")
        EndCapture(false);
    if (N == u"title") {
        StartCapture(cTitle, -1);
    } else if (N == u"h1") {
        Root().Extra = std::move(T.Attributes);
        StartCapture(cH1, -1);
    } else if (N == u"h3" || N == u"a" || N == u"hr") {
        if (N == u"h3" && int(FStack.size()) > MaxDepth) {
            Error = QStringLiteral("フォルダの入れ子が深すぎます (%1 段まで)").arg(MaxDepth);
            return false;
        }
        TItem Item;
        Item.Kind = N == u"h3" ? TItemKind::Folder : N == u"a" ? TItemKind::Bookmark : TItemKind::Separator;
        if (Item.Kind != TItemKind::Separator) {
            Item.Extra = std::move(T.Attributes);
            if (Item.Kind == TItemKind::Bookmark) {
                Item.Href = TakeAttribute(Item.Extra, u"href");
                TakeDate(Item.Extra, u"last_visit", Item.Visited);
                TakeDate(Item.Extra, u"last_modified", Item.Modified);
            }
            TakeDate(Item.Extra, u"add_date", Item.Added);
        }
        Current().Children.push_back(std::move(Item));
        const qsizetype Index = qsizetype(Current().Children.size()) - 1;
        FLastItem = N == u"hr" ? -1 : Index;
        FPendingFolder = N == u"h3" ? Index : -1;
        FBeforeList = false;
        if (N != u"hr")
            StartCapture(N == u"h3" ? cHeading : cLink, Index);
    } else if (N == u"dd") {
        if (FLastItem >= 0)
            StartCapture(cDesc, FLastItem);
        else if (FBeforeList)
            StartCapture(cDesc, -1);
    } else if (N == u"dl") {
        ++FLists;
        FBeforeList = false;
        if (FPendingFolder >= 0)
            FStack.push_back({&Current().Children[size_t(FPendingFolder)], 0});
        else
            ++FStack.back().HeadlessLists;
        FPendingFolder = -1;
        FLastItem = -1;
    }
    return true;
}

// ---- writing

// S onto Out with the characters that HTML reads as markup written as references.
void AppendHtmlEscaped(QString& Out, QStringView S, bool Attribute)
{
    qsizetype From = 0;
    for (qsizetype I = 0; I < S.size(); ++I) {
        QLatin1String Reference;
        switch (S[I].unicode()) {
        case u'&': Reference = QLatin1String("&amp;"); break;
        case u'<': Reference = QLatin1String("&lt;"); break;
        case u'>': Reference = QLatin1String("&gt;"); break;
        case u'"':
            if (Attribute)
                Reference = QLatin1String("&quot;");
            break;
        default: break;
        }
        if (Reference.isEmpty())
            continue;
        Out += S.sliced(From, I - From);
        Out += Reference;
        From = I + 1;
    }
    Out += S.sliced(From);
}

QString HtmlEscape(const QString& S, bool Attribute)
{
    QString R;
    R.reserve(S.size() + 8);
    AppendHtmlEscaped(R, S, Attribute);
    return R;
}

// Names in upper case as exporters write them; only ASCII letters change, so that the reader's
// lower case gives the name back.
void WriteHtmlAttribute(QString& Out, const QString& Name, const QString& Value)
{
    Out += u' ';
    for (QChar C : Name)
        Out += C >= u'a' && C <= u'z' ? QChar(C.unicode() - 32) : C;
    Out += QLatin1String("=\"");
    AppendHtmlEscaped(Out, Value, true);
    Out += u'"';
}

// Name is written as it stands (upper case already); the value is digits.
void WriteHtmlDate(QString& Out, const char* Name, const std::optional<int64_t>& Date)
{
    if (!Date)
        return;
    Out += u' ';
    Out += QLatin1String(Name);
    Out += QLatin1String("=\"");
    Out += QString::number(*Date);
    Out += u'"';
}

void WriteHtmlExtra(QString& Out, const TExtraAttributes& Extra)
{
    for (const auto& A : Extra)
        WriteHtmlAttribute(Out, A.first, A.second);
}

void WriteHtmlItems(QString& Out, const TItem& Folder, int Level)
{
    const QString Indent(Level * 4, u' ');
    Out += Indent + QLatin1String("<DL><p>\n");
    const QString Inner(Level * 4 + 4, u' ');
    for (const TItem& I : Folder.Children) {
        switch (I.Kind) {
        case TItemKind::Separator:
            Out += Inner + QLatin1String("<HR>\n");
            continue;
        case TItemKind::Folder:
            Out += Inner + QLatin1String("<DT><H3");
            WriteHtmlDate(Out, "ADD_DATE", I.Added);
            WriteHtmlExtra(Out, I.Extra);
            Out += u'>' + HtmlEscape(I.Title, false) + QLatin1String("</H3>\n");
            break;
        case TItemKind::Bookmark:
            Out += Inner + QLatin1String("<DT><A");
            WriteHtmlAttribute(Out, QStringLiteral("HREF"), I.Href);
            WriteHtmlDate(Out, "ADD_DATE", I.Added);
            WriteHtmlDate(Out, "LAST_VISIT", I.Visited);
            WriteHtmlDate(Out, "LAST_MODIFIED", I.Modified);
            WriteHtmlExtra(Out, I.Extra);
            Out += u'>' + HtmlEscape(I.Title, false) + QLatin1String("</A>\n");
            break;
        }
        if (!I.Desc.isEmpty())
            Out += Inner + QLatin1String("<DD>") + HtmlEscape(I.Desc, false) + u'\n';
        if (I.Kind == TItemKind::Folder)
            WriteHtmlItems(Out, I, Level + 1);
    }
    Out += Indent + QLatin1String("</DL><p>\n");
}

}  // namespace

bool ReadNetscapeHTML(const QByteArray& Bytes, TBookmarkFile& File, QString& Error)
{
    QString Warning;
    return ReadNetscapeHTML(Bytes, File, Error, Warning);
}

bool ReadNetscapeHTML(const QByteArray& Bytes, TBookmarkFile& File, QString& Error, QString& Warning)
{
    if (Bytes.size() > MaxFileSize) {
        Error = QStringLiteral("ファイルが大きすぎます (%1 MiB まで)").arg(MaxFileSize / 1024 / 1024);
        return false;
    }
    const bool Wide = Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF");
    if (!Wide && Bytes.contains('\0')) {
        Error = QStringLiteral("テキストファイルではありません");
        return false;
    }
    const QString S = DecodeHtmlBytes(Bytes);
    TBookmarkFile Result;
    THtmlTreeBuilder Builder(Result.Root);
    const qsizetype N = S.size();
    qsizetype P = 0;
    bool CutInTag = false;  // the text ends inside a tag, comment or declaration
    while (P < N) {
        const qsizetype Lt = S.indexOf(u'<', P);
        if (Lt < 0) {
            Builder.Text(QStringView(S).mid(P));
            break;
        }
        Builder.Text(QStringView(S).mid(P, Lt - P));
        P = Lt;
        if (QStringView(S).mid(P, 4) == u"<!--") {
            const qsizetype End = S.indexOf(QLatin1String("-->"), P + 4);
            CutInTag |= End < 0;
            P = End < 0 ? N : End + 3;
            continue;
        }
        if (P + 1 < N && (S[P + 1] == u'!' || S[P + 1] == u'?')) {
            const qsizetype End = S.indexOf(u'>', P);
            CutInTag |= End < 0;
            P = End < 0 ? N : End + 1;
            continue;
        }
        THtmlTag T;
        qsizetype Q = P + 1;
        if (Q < N && S[Q] == u'/') {
            T.End = true;
            ++Q;
        }
        const qsizetype NameStart = Q;
        while (Q < N && IsTagNameChar(S[Q]))
            ++Q;
        if (Q == NameStart) {  // "<" that opens no tag is text
            CutInTag |= Q == N;   // unless the text ends there
            Builder.Text(QStringView(S).mid(P, 1));
            ++P;
            continue;
        }
        T.Name = S.mid(NameStart, Q - NameStart).toLower();
        bool Open = false;
        T.Attributes = ParseHtmlAttributes(S, Q, Open);
        CutInTag |= Open;
        P = Q;
        if (!Builder.Tag(T, Error))
            return false;
    }
    Builder.Finish();
    if (!Builder.SawList()) {
        Error = QStringLiteral("ブックマークの HTML ではありません (ブックマークの一覧 <DL> がありません)");
        return false;
    }
    // Real exports are sloppy and are read as far as they go, but one that ends inside a tag or
    // with a list still open was most likely cut short: whoever converts it hears so.
    if (CutInTag)
        Warning = QStringLiteral("ファイルがタグの途中で終わっています");
    else if (Builder.ListOpen())
        Warning = QStringLiteral("ファイルがフォルダの一覧の途中で終わっています (閉じていない <DL> があります)");
    else
        Warning.clear();
    File = std::move(Result);
    return true;
}

QByteArray WriteNetscapeHTML(const TBookmarkFile& File)
{
    const TItem& Root = File.Root;
    const QString& Title = Root.Title;
    QString Out = QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                                 "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n");
    QString DocumentTitle = Title;
    for (const auto& A : Root.Extra)
        if (A.first == DocumentTitleName())
            DocumentTitle = A.second;
    Out += QLatin1String("<TITLE>") + HtmlEscape(DocumentTitle, false) + QLatin1String("</TITLE>\n<H1");
    for (const auto& A : Root.Extra)
        if (A.first != DocumentTitleName())
            WriteHtmlAttribute(Out, A.first, A.second);
    Out += u'>' + HtmlEscape(Title, false) + QLatin1String("</H1>\n");
    if (!Root.Desc.isEmpty())
        Out += QLatin1String("<DD>") + HtmlEscape(Root.Desc, false) + u'\n';
    Out += u'\n';
    WriteHtmlItems(Out, Root, 0);
    // A NUL (from a UTF-16 file or a character reference) cannot stand in a text file: it is
    // written as the replacement character, so what is written reads back.
    Out.replace(QChar(u'\0'), QChar(0xFFFD));
    return Out.toUtf8();
}

TItemCounts CountItems(const TItem& Root)
{
    TItemCounts C;
    for (const TItem& I : Root.Children) {
        switch (I.Kind) {
        case TItemKind::Bookmark: ++C.Bookmarks; break;
        case TItemKind::Separator: ++C.Separators; break;
        case TItemKind::Folder: {
            ++C.Folders;
            const TItemCounts Sub = CountItems(I);
            C.Bookmarks += Sub.Bookmarks;
            C.Folders += Sub.Folders;
            C.Separators += Sub.Separators;
            break;
        }
        }
    }
    return C;
}

}  // namespace Trasklet::Netscape
