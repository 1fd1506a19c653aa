#include "Common/XMLTrees.h"

#include "RUV/RuvHTTP.h"
#include "RUV/RuvStringReader.h"
#include "RUV/RuvStrings.h"
#include "platform/CodePage.h"
#include "platform/WholeFileWriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QVarLengthArray>

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include <utility>

#include <cstring>

WLX_DEFINE_NODE_CLASS(TXMLNode, TCustomNode)
WLX_DEFINE_TREE_CLASS(TXMLTree, TCustomTree)

namespace {

QString Tabs(int Count)
{
    return QString(Count, u'\t');
}

// Bytes in the named encoding as UTF-16LE behind its BOM, through iconv; false when iconv does
// not know the name. A byte sequence the encoding does not hold becomes U+FFFD.
bool ConvertToUTF16(const QByteArray& Bytes, const QString& Name, QByteArray& Out)
{
    // Only what encoding names are made of: iconv takes suffixes such as "//IGNORE" too.
    static const QRegularExpression Plain(QStringLiteral("^[A-Za-z0-9._:+()-]{1,40}$"));
    if (!Plain.match(Name).hasMatch())
        return false;
    iconv_t Cd = iconv_open("UTF-16LE", Name.toLatin1().constData());
    if (Cd == iconv_t(-1))
        return false;
    const auto Close = qScopeGuard([Cd] { iconv_close(Cd); });
    Out = QByteArray("\xFF\xFE", 2);
    QByteArray Buffer(65536, Qt::Uninitialized);
    char* In = const_cast<char*>(Bytes.constData());
    size_t InLeft = size_t(Bytes.size());
    const char Replacement[2] = {char(0xFD), char(0xFF)};
    while (InLeft > 0) {
        char* Dest = Buffer.data();
        size_t DestLeft = size_t(Buffer.size());
        const size_t R = iconv(Cd, &In, &InLeft, &Dest, &DestLeft);
        Out.append(Buffer.constData(), Buffer.size() - qsizetype(DestLeft));
        if (R != size_t(-1) || errno == E2BIG)
            continue;
        // EILSEQ, or EINVAL for a sequence cut off at the end: one byte stands for U+FFFD.
        Out.append(Replacement, 2);
        ++In;
        --InLeft;
        iconv(Cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* Dest = Buffer.data();
    size_t DestLeft = size_t(Buffer.size());
    iconv(Cd, nullptr, nullptr, &Dest, &DestLeft);
    Out.append(Buffer.constData(), Buffer.size() - qsizetype(DestLeft));
    return true;
}

} // namespace

QString EncodeUnmappable(const QString& Line, uint8_t Charset)
{
    if (Charset != csShiftJIS && Charset != csEUCJP)
        return Line;
    // Held means read back as the same character: a one-way mapping (U+301C written as the
    // code that reads as U+FF5E) would change the text.
    auto Unmappable = [](const QChar* P) {
        if (P->isSurrogate())
            return true;
        if (P->unicode() < 0x80)
            return false;
        const int Code = WideCharToCP932(P->unicode());
        return Code < 0 || CP932ToWideChar(uint16_t(Code)) != P->unicode();
    };
    const QChar* Begin = Line.constData();
    const QChar* End = Begin + Line.size();
    const QChar* P = Begin;
    while (P < End && !Unmappable(P))
        ++P;
    if (P == End)
        return Line;
    QString R(Begin, P - Begin);
    while (P < End) {
        if (!Unmappable(P)) {
            R += *P++;
            continue;
        }
        char32_t Code = P->unicode();
        if (P->isHighSurrogate() && P + 1 < End && (P + 1)->isLowSurrogate()) {
            Code = QChar::surrogateToUcs4(*P, *(P + 1));
            ++P;
        }
        ++P;
        // A lone surrogate cannot be written in any charset; it is dropped.
        if (Code < 0xD800 || Code > 0xDFFF)
            R += QStringLiteral("&#") + QString::number(uint32_t(Code)) + u';';
    }
    return R;
}

QString DropXMLControls(const QString& S, qsizetype& Dropped)
{
    auto Bad = [](QChar C) {
        const char16_t U = C.unicode();
        return U < 0x20 && U != u'\t' && U != u'\n' && U != u'\r';
    };
    if (std::none_of(S.cbegin(), S.cend(), Bad))
        return S;
    QString R;
    R.reserve(S.size());
    for (const QChar C : S) {
        if (Bad(C))
            ++Dropped;
        else
            R += C;
    }
    return R;
}

namespace {
thread_local QString WriteTargetName;
}

TXMLWriteTarget::TXMLWriteTarget(const QString& FileName) : FPrevious(std::exchange(WriteTargetName, FileName)) {}

TXMLWriteTarget::~TXMLWriteTarget()
{
    WriteTargetName = FPrevious;
}

void TXMLWriteTarget::LogDropped(qsizetype Dropped)
{
    if (Dropped <= 0)
        return;
    const QString Name = WriteTargetName.isEmpty() ? QStringLiteral("(XML stream)") : WriteTargetName;
    qWarning().noquote() << Name + QStringLiteral(": %1 control character(s) left out; XML cannot hold them").arg(Dropped);
}

namespace {

// Whether Tail, what follows "<name>." in a file name, is a suffix the atomic file writer gives
// its temporaries: six letters and digits. The writer's names mix letters of both cases and
// digits; a suffix of one word in one case ("backup", "BACKUP") is more likely a file of the
// user's.
bool IsWriterSuffix(QStringView Tail)
{
    static const QRegularExpression Suffix(QStringLiteral("^[A-Za-z0-9]{6}$"));
    if (!Suffix.match(Tail).hasMatch())
        return false;
    const bool Digit = std::any_of(Tail.cbegin(), Tail.cend(), [](QChar C) { return C.isDigit(); });
    return Digit || (Tail.toString() != Tail.toString().toLower() && Tail.toString() != Tail.toString().toUpper());
}

}  // namespace

void RemoveStaleSaveTemporaries(const QString& FileName)
{
    const QFileInfo Info(FileName);
    const QDir Dir = Info.absoluteDir();
    const QString Base = Info.fileName();
    const QString Ours = Base + QLatin1String(SWholeFileTemporaryMark);
    const QStringList Names = Dir.entryList({Base + QStringLiteral(".??????"), Ours + QStringLiteral("??????")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& Name : Names) {
        // The writer's own, and those of the library writer the program once used for this file.
        const bool Writer = Name.startsWith(Ours) && IsWholeFileTemporaryName(Name);
        if (!Writer && (!Name.startsWith(Base + u'.') || !IsWriterSuffix(QStringView(Name).mid(Base.size() + 1))))
            continue;
        const QFileInfo Stale(Dir.filePath(Name));
        if (Stale.isFile() && !Stale.isSymLink())
            QFile::remove(Stale.filePath());
    }
}

int RemoveSaveTemporariesLeftIn(const QString& Folder, qint64 BeforeMs)
{
    // Only the program's writer names its temporaries so: a file of the user's that merely ends
    // in six letters and digits is not one of them.
    int Removed = 0;
    const QDir Dir(Folder);
    for (const QString& Entry : Dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!IsWholeFileTemporaryName(Entry))
            continue;
        const QString Path = Dir.filePath(Entry);
        const QByteArray P = QFile::encodeName(Path);
        struct stat St{};
        if (::lstat(P.constData(), &St) != 0 || !S_ISREG(St.st_mode) || St.st_uid != ::geteuid())
            continue;
        const qint64 ChangedMs = qint64(St.st_mtim.tv_sec) * 1000 + St.st_mtim.tv_nsec / 1000000;
        if (ChangedMs >= BeforeMs || ::unlink(P.constData()) != 0)
            continue;
        qWarning("%s removed: a save that was cut off left it", qPrintable(Path));
        ++Removed;
    }
    return Removed;
}

// ---------------------------------------------------------------------------------------------
// TXMLNodeList

TXMLNode* TXMLNodeList::XMLItems(int Index) const
{
    return static_cast<TXMLNode*>(Items(Index));
}

TXMLNode* TXMLNodeList::XMLLast() const
{
    return Count() > 0 ? XMLItems(Count() - 1) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TXMLNode

// A node starts as an empty tag of kind 1, as a TTagData does.
TXMLNode::TXMLNode() : FKind(tkComment), FNameCase(ncLower) {}

TXMLNode::~TXMLNode() = default;

std::unique_ptr<TCustomNodeList> TXMLNode::CreateChildList()
{
    return std::make_unique<TXMLNodeList>();
}

void TXMLNode::Create(TCustomNode* Parent)
{
    // The document node (the root) always has its list, as every tree's root.
    if (!Parent) {
        TCustomNode::Create(Parent);
        return;
    }
    CreateSingleness(Parent);
    SetChildListOnDemand();
}

const TExceptionClass& TXMLNode::GetExceptionClass() const
{
    return ExceptionClassOf<EXMLNode>();
}

TXMLNode* TXMLNode::XMLParent() const
{
    return static_cast<TXMLNode*>(Parent());
}

TXMLNode* TXMLNode::XMLChildren(int Index) const
{
    return static_cast<TXMLNode*>(Children(Index));
}

template <class F>
void TXMLNode::ForEachAttribute(F&& Item) const
{
    if (FTagData) {
        const TWideStringList& A = FTagData->Attributes;
        for (int I = 0; I < A.Count(); ++I) {
            const QString& S = A.Strings(I);
            if (!Item(QStringView(S)))
                return;
        }
        return;
    }
    const char* P = FAttributes.constData();
    const char* End = P + FAttributes.size();
    const qsizetype Unit = FWideAttributes ? 2 : 1;
    QVarLengthArray<char16_t, 256> Wide;
    while (End - P >= qsizetype(sizeof(uint32_t))) {
        uint32_t Length;
        std::memcpy(&Length, P, sizeof Length);
        P += sizeof Length;
        if (FWideAttributes) {
            Wide.resize(Length);
            std::memcpy(Wide.data(), P, size_t(Length) * 2);
        } else {
            Wide.resize(Length);
            for (uint32_t K = 0; K < Length; ++K)
                Wide[K] = char16_t(uint8_t(P[K]));
        }
        if (!Item(QStringView(Wide.constData(), qsizetype(Length))))
            return;
        P += qsizetype(Length) * Unit;
    }
}

TTagData* TXMLNode::TagData() const
{
    if (!FTagData) {
        auto T = std::make_unique<TTagData>();
        T->Kind = FKind;
        T->Name = FName;
        T->Text = FText;
        T->Empty = FEmpty;
        T->NameCase = FNameCase;
        T->Attributes.BeginUpdate();
        ForEachAttribute([&T](QStringView Item) {
            T->Attributes.Add(Item.toString());
            return true;
        });
        T->Attributes.EndUpdate();
        // The name and the text stay too (they share their data with the full tag), so that
        // what Name() and Text() handed out before stays readable.
        const_cast<TXMLNode*>(this)->FAttributes.clear();
        FTagData = std::move(T);
    }
    return FTagData.get();
}

void TXMLNode::AssignTag(const TTagData& Source, TXMLSharedParts* Shared)
{
    // Only start tags and empty elements have a compact form; the rare other kinds (and a tag
    // with anything an element does not carry) keep the full one.
    if (Source.Kind != tkElement || Source.IsEndTag || Source.HasBracket || !Source.SourceName.isEmpty()) {
        TagData()->Assign(Source);
        return;
    }
    FTagData.reset();
    FKind = Source.Kind;
    FName = Source.Name;
    if (Shared) {
        const auto Known = Shared->Names.constFind(FName);
        if (Known != Shared->Names.cend())
            FName = *Known;
        else
            Shared->Names.insert(FName);
    }
    FText = Source.Text;
    FEmpty = Source.Empty;
    FNameCase = Source.NameCase;
    // The items are packed into one block (a length, then the item), in one byte per character
    // when every character fits, as most attributes are ASCII. Small blocks that recur (the
    // same attributes on many elements) are shared.
    const TWideStringList& A = Source.Attributes;
    FAttributes.clear();
    const int Count = A.Count();
    if (Count == 0) {
        FWideAttributes = false;
        return;
    }
    qsizetype Units = 0;
    char16_t Bits = 0;
    for (int I = 0; I < Count; ++I) {
        const QString& Item = A.Strings(I);
        Units += Item.size();
        for (const QChar C : Item)
            Bits |= C.unicode();
    }
    const bool Wide = Bits > 0xFF;
    FWideAttributes = Wide;
    // Reserved first: a plain resize would leave room to grow, which no element needs.
    const qsizetype Size = qsizetype(Count) * qsizetype(sizeof(uint32_t)) + Units * (Wide ? 2 : 1);
    FAttributes.reserve(Size);
    FAttributes.resize(Size);
    char* P = FAttributes.data();
    for (int I = 0; I < Count; ++I) {
        const QString& Item = A.Strings(I);
        const auto Length = uint32_t(Item.size());
        std::memcpy(P, &Length, sizeof Length);
        P += sizeof Length;
        if (Wide) {
            std::memcpy(P, Item.constData(), size_t(Length) * 2);
            P += qsizetype(Length) * 2;
        } else {
            for (const QChar C : Item)
                *P++ = char(uint8_t(C.unicode()));
        }
    }
    if (Shared && !Wide && FAttributes.size() <= 128) {
        const auto Known = Shared->Attributes.constFind(FAttributes);
        if (Known != Shared->Attributes.cend())
            FAttributes = *Known;
        else if (Shared->Attributes.size() < 4096)
            Shared->Attributes.insert(FAttributes);
    }
}

void TXMLNode::SetText(const QString& Value)
{
    if (FTagData)
        FTagData->Text = Value;
    else
        FText = Value;
}

void TXMLNode::AppendText(const QString& Value)
{
    if (FTagData)
        FTagData->AppendText(Value);
    else
        FText += Value;
}

QString TXMLNode::GetAttribute(const QString& AttrName) const
{
    if (!FTagData && !FWideAttributes) {
        // The one-byte form is searched as it is: only the value found is widened.
        const char* P = FAttributes.constData();
        const char* End = P + FAttributes.size();
        while (End - P >= qsizetype(sizeof(uint32_t))) {
            uint32_t Length;
            std::memcpy(&Length, P, sizeof Length);
            P += sizeof Length;
            const char* Eq = static_cast<const char*>(std::memchr(P, '=', Length));
            const qsizetype NameLength = Eq ? Eq - P : qsizetype(Length);
            if (NameLength == AttrName.size()
                && QLatin1StringView(P, NameLength).compare(AttrName, Qt::CaseInsensitive) == 0) {
                if (!Eq)
                    return QString();
                // Dequote on the bytes: one pair of the same quote around more than one byte.
                const char* V = Eq + 1;
                qsizetype Size = P + Length - V;
                if (Size > 1 && (*V == '"' || *V == '\'') && V[Size - 1] == *V) {
                    ++V;
                    Size -= 2;
                }
                return QString::fromLatin1(V, Size);
            }
            P += Length;
        }
        return QString();
    }
    QString Value;
    ForEachAttribute([&](QStringView Item) {
        const qsizetype Eq = Item.indexOf(u'=');
        if ((Eq < 0 ? Item : Item.left(Eq)).compare(AttrName, Qt::CaseInsensitive) != 0)
            return true;
        if (Eq >= 0)
            Value = Dequote(Item.mid(Eq + 1).toString());
        return false;
    });
    return Value;
}

void TXMLNode::ForEachAttributeItemExcept(const QStringList& Names,
                                          const std::function<void(QStringView Item)>& Item) const
{
    auto Listed = [&Names](auto Name) {
        for (const QString& N : Names)
            if (N.size() == Name.size() && Name.compare(N, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!FTagData && !FWideAttributes) {
        // The one-byte form: a listed name is passed over before its item is widened.
        const char* P = FAttributes.constData();
        const char* End = P + FAttributes.size();
        QString Wide;
        while (End - P >= qsizetype(sizeof(uint32_t))) {
            uint32_t Length;
            std::memcpy(&Length, P, sizeof Length);
            P += sizeof Length;
            const char* Eq = static_cast<const char*>(std::memchr(P, '=', Length));
            if (!Listed(QLatin1StringView(P, Eq ? Eq - P : qsizetype(Length)))) {
                Wide = QLatin1StringView(P, qsizetype(Length));
                Item(Wide);
            }
            P += Length;
        }
        return;
    }
    ForEachAttribute([&](QStringView S) {
        const qsizetype Eq = S.indexOf(u'=');
        if (!Listed(Eq < 0 ? S : S.left(Eq)))
            Item(S);
        return true;
    });
}

void TXMLNode::ForEachAttributeItem(const std::function<void(QStringView Item)>& Item) const
{
    ForEachAttribute([&Item](QStringView S) {
        Item(S);
        return true;
    });
}

void AppendXMLAttributeItem(QString& Out, QStringView Item, bool KeepEmptyValue)
{
    const qsizetype Eq = Item.indexOf(u'=');
    if (Eq < 0 || (!KeepEmptyValue && Item.mid(Eq + 1) == u"\"\""))
        return;
    Out.append(u' ').append(Item.left(Eq)).append(QLatin1String("=\""));
    const QStringView Value = DequoteView(Item.mid(Eq + 1));
    // A value without references and without anything markup must encode is written as it is.
    if (std::none_of(Value.begin(), Value.end(), [](QChar C) {
            const char16_t U = C.unicode();
            return U == u'&' || U == u'"' || U == u'<' || U == u'>';
        }))
        Out.append(Value);
    else
        Out.append(EncodeHTMLEntities(DecodeHTMLEntities(Value.toString())));
    Out.append(u'"');
}

QString TXMLNode::GetText(bool KeepEmptyValues) const
{
    QString R;
    AppendText(R, KeepEmptyValues);
    return R;
}

void TXMLNode::AppendText(QString& R, bool KeepEmptyValues) const
{
    if (Kind() != tkElement) {
        R += TagData()->GetSource();
        return;
    }
    R.append(u'<').append(Name());
    // Written as XML wants it, whatever the source had.
    ForEachAttribute([&R, KeepEmptyValues](QStringView Item) {
        AppendXMLAttributeItem(R, Item, KeepEmptyValues);
        return true;
    });
    if (Empty()) {
        R.append(QLatin1String(" />"));
        return;
    }
    R.append(u'>');
    if (!Text().isEmpty())
        R.append(EncodeHTMLEntities(DecodeHTMLEntities(Text())));
}

// ---------------------------------------------------------------------------------------------
// TXMLTree

TCustomNode* TXMLTree::NodeFactory(TCustomNode* Parent)
{
    return TCustomNode::NewContainer<TXMLNode>(Parent);
}

const TExceptionClass& TXMLTree::GetExceptionClass() const
{
    return ExceptionClassOf<EXMLTree>();
}

void TXMLTree::LoadFromStream(TStream* Stream)
{
    const QString Method = QStringLiteral("LoadFromStream");
    const QString SyntaxError = QStringLiteral("Syntax Error");
    Clear();
    FEndedOpen = false;
    FLeftOpen.clear();

    // An encoding that no charset code stands for (ISO-8859-1, windows-1252, ISO-2022-JP, ...)
    // is read by its declared name through the system's converter.
    std::unique_ptr<TMemoryStream> Converted;
    if (const QString Declared = SniffEncodingName(Stream); !IsOwnEncodingName(Declared)) {
        const int64_t Start = Stream->Position();
        QByteArray Bytes(qsizetype(std::max<int64_t>(Stream->Size() - Start, 0)), Qt::Uninitialized);
        if (!Bytes.isEmpty())
            Stream->ReadBuffer(Bytes.data(), int32_t(Bytes.size()));
        QByteArray Wide;
        if (ConvertToUTF16(Bytes, Declared, Wide)) {
            Converted = std::make_unique<TMemoryStream>(Wide);
            Stream = Converted.get();
        } else {
            Stream->Seek(Start, soFromBeginning);
        }
    }
    TStringReader Reader;
    Reader.Open(Stream);
    if (Reader.Text()->Charset() == csShiftJIS)
        Reader.Text()->SetCharset(SniffCharset(Stream));

    // The text is tokenized from its bytes in memory where the tokenizer takes its charset:
    // the same tokens, without a stream between.
    TTagTokenizer Tokens;
    QString Lead;
    TStrStream* Text = Reader.Text();
    if (const int64_t Rest = std::max<int64_t>(Text->Size() - Text->Position(), 0);
        Rest < (int64_t(1) << 31) && TTagTokenizer::TakesBytes(Text->Charset(), qsizetype(Rest))) {
        QByteArray Bytes(qsizetype(Rest), Qt::Uninitialized);
        if (Rest > 0)
            Text->ReadBuffer(Bytes.data(), int32_t(Rest));
        Tokens.Open(std::move(Bytes), Text->Charset(), Lead);
    } else {
        Tokens.Open(&Reader, Lead);
    }

    // Current is the innermost open element; its parent is taken before a handler may free it.
    auto Complete = [this](TXMLNode* Node) {
        if (OnNodeComplete)
            OnNodeComplete(this, Node);
    };
    TXMLSharedParts Shared;
    TXMLNode* Current = XMLRoot();
    int Depth = 0;
    int Index = 1;
    // An element's text is made of its text runs and CDATA sections, each trimmed; where blanks
    // stood between two of them, one blank stays. Comments are no part of it.
    QString PrevRaw;  // the raw text after the previous token
    auto AddText = [](TXMLNode* N, const QString& Piece, bool Spaced) {
        if (Piece.isEmpty())
            return;
        if (Spaced && !N->Text().isEmpty())
            N->AppendText(QStringLiteral(" "));
        N->AppendText(Piece);
    };
    auto EndsWhite = [](const QString& S) { return !S.isEmpty() && S.back().unicode() <= u' '; };
    auto StartsWhite = [](const QString& S) { return !S.isEmpty() && S.front().unicode() <= u' '; };
    // A fault ends the read where it stands: the elements still open there did not close.
    auto Open = qScopeGuard([&] {
        FEndedOpen = Current != XMLRoot();
        for (TXMLNode* N = Current; N && N != XMLRoot(); N = N->XMLParent())
            FLeftOpen.insert(N);
    });
    for (; Tokens.Next(); ++Index) {
        const TTagData& T = *Tokens.TagData();
        const QString Before = std::exchange(PrevRaw, Tokens.Text());
        if (T.Kind == tkElement && T.IsEndTag) {
            if (Current == XMLRoot() || Current->Name() != T.Name) {
                RaiseErrorDetail(Method, SyntaxError,
                                 QStringLiteral("No.") + QString::number(Index) + QStringLiteral(": ")
                                     + Current->Name() + QStringLiteral(" != ") + T.Name);
            }
            TXMLNode* Done = Current;
            Current = Current->XMLParent();
            --Depth;
            Complete(Done);
            if (Current == XMLRoot())
                break;  // anything after the first complete top-level element is ignored
            continue;
        }
        // Outside every element (the document node) comments and sections are kept as they
        // were read: nothing writes them back.
        const bool InElement = Current != XMLRoot();
        switch (T.Kind) {
        case tkComment:
            if (InElement)
                AddText(Current, T.TailText, EndsWhite(Before) || StartsWhite(Tokens.Text()));
            else
                Current->AppendText(EncodeHTMLEntities(DecodeHTMLEntities(T.Text)));
            break;
        case tkBracketed:
            if (InElement) {
                // A section's content is literal text.
                AddText(Current, EncodeHTMLEntities(T.Text), EndsWhite(Before));
                AddText(Current, TrimBlanks(Tokens.Text()), StartsWhite(Tokens.Text()));
            } else {
                Current->SetText(EncodeHTMLEntities(DecodeHTMLEntities(T.Text)));
            }
            break;
        default: {
            // Deeper nesting than anyone writes is refused before it can exhaust the stack of
            // whoever walks the tree recursively; an empty element counts as a level too.
            if (Depth >= MaxDepth) {
                RaiseErrorDetail(Method, SyntaxError,
                                 QStringLiteral("No.") + QString::number(Index)
                                     + QStringLiteral(": nesting deeper than ") + QString::number(MaxDepth));
            }
            TXMLNode* Node = AddXMLChild(Current);
            Node->AssignTag(T, &Shared);
            if (T.Kind == tkElement && Tokens.Text().startsWith(u"![CDATA[")) {
                // The element's text is a section that followed its start tag directly.
                Node->SetText(EncodeHTMLEntities(T.Text));
                AddText(Node, T.TailText, false);
            }
            const bool Open = !T.Empty;
            if (OnNodeAdded)
                OnNodeAdded(this, Node);
            if (Open) {
                Current = Node;
                ++Depth;
            } else {
                Complete(Node);
            }
            break;
        }
        }
    }
    Open.dismiss();
    // Elements left open at the end of the stream are taken as they are.
    FEndedOpen = Current != XMLRoot();
    while (Current != XMLRoot()) {
        TXMLNode* Done = Current;
        FLeftOpen.insert(Done);
        Current = Current->XMLParent();
        Complete(Done);
    }
}

void TXMLTree::SaveToStream(TStream* Stream, TCustomNode* Node)
{
    TStrStream Text(Stream, 32768);
    TXMLNode* First = GetFirstXML();
    const bool FirstIsDeclaration = First && First->Kind() == tkProcessing
                                    && First->Name().compare(u"xml", Qt::CaseInsensitive) == 0;
    if (FirstIsDeclaration) {
        const QString Encoding = First->GetAttribute(QStringLiteral("encoding")).toUpper();
        if (Encoding == u"SHIFT_JIS" || Encoding == u"ISO-2022-JP")
            Text.SetCharset(csShiftJIS);
        else if (Encoding == u"UTF-8")
            Text.SetCharset(csUTF8);
        else if (Encoding == u"EUC-JP" || Encoding == u"EUC_JP")
            Text.SetCharset(csEUCJP);
    }
    Text.WriteBOM();
    Text.WriteXMLDeclaration(QStringLiteral("1.0"));

    struct TOpen {
        TXMLNode* Node;
        int Level;
    };
    std::vector<TOpen> Stack;
    qsizetype Dropped = 0;
    const auto Log = qScopeGuard([&Dropped] { TXMLWriteTarget::LogDropped(Dropped); });
    const bool Whole = Node == nullptr;
    TXMLNode* N = Whole ? First : static_cast<TXMLNode*>(Node);
    const int NodeLevel = Whole ? 0 : N->Level();
    for (; N; N = GetNextXML(N)) {
        // The declaration was written above already.
        if (Whole && N == First && FirstIsDeclaration)
            continue;
        const int L = N->Level();
        // With a given node, its subtree ends at the next node that is not below it.
        if (!Whole && N != Node && L <= NodeLevel)
            break;
        QString Line;
        while (!Stack.empty() && Stack.back().Level >= L) {
            const TOpen T = Stack.back();
            Stack.pop_back();
            Line += Tabs(T.Level) + QStringLiteral("</") + T.Node->Name() + u'>' + CRLF;
        }
        Line += Tabs(L);
        const bool Element = N->Kind() == tkElement;
        if (Element && !N->Empty() && !N->Text().isEmpty() && N->ChildCount() == 0) {
            Line += N->GetText() + QStringLiteral("</") + N->Name() + u'>';
        } else if (Element && !N->Empty()) {
            // Still open: its children follow (an element with text and children keeps them
            // inside it).
            Stack.push_back({N, L});
            Line += N->GetText();
        } else {
            Line += N->GetText();
        }
        Text.WriteLine(EncodeUnmappable(DropXMLControls(Line, Dropped), Text.Charset()));
        if (!Whole && Stack.empty())
            break;
    }
    QString Last;
    while (!Stack.empty()) {
        const TOpen T = Stack.back();
        Stack.pop_back();
        Last += Tabs(T.Level) + QStringLiteral("</") + T.Node->Name() + u'>';
    }
    Text.WriteLine(EncodeUnmappable(Last, Text.Charset()));
}

QString TXMLTree::Markup(const TXMLNode* Node)
{
    // Pre-order with an explicit stack: the end tags are written as each element is left.
    QString R;
    std::vector<std::pair<const TXMLNode*, int>> Path{{Node, 0}};
    Node->AppendText(R, true);
    while (!Path.empty()) {
        auto& [P, Next] = Path.back();
        if (Next >= P->ChildCount()) {
            if (P->Kind() == tkElement && !P->Empty())
                R.append(QLatin1String("</")).append(P->Name()).append(u'>');
            Path.pop_back();
            continue;
        }
        const auto* C = static_cast<const TXMLNode*>(P->Children(Next++));
        C->AppendText(R, true);
        Path.push_back({C, 0});
    }
    return R;
}

bool TXMLTree::FindElement(const QString& Name, TXMLNode* Start, TXMLNode*& Found, int Scope)
{
    Found = nullptr;
    if (!Start)
        Start = XMLRoot();
    auto Matches = [&Name](const TCustomNode* C) {
        return static_cast<const TXMLNode*>(C)->Name() == Name;
    };
    if (Scope != fsSubtree) {
        const TCustomNode* Parent = Scope == fsChildren ? Start : (Start->IsRoot() ? Start : Start->Parent());
        for (int I = 0; I < Parent->ChildCount(); ++I) {
            if (Matches(Parent->Children(I))) {
                Found = static_cast<TXMLNode*>(Parent->Children(I));
                return true;
            }
        }
        return false;
    }
    // Pre-order below Start, without recursion.
    std::vector<std::pair<const TCustomNode*, int>> Path{{Start, 0}};
    while (!Path.empty()) {
        auto& [P, Next] = Path.back();
        if (Next >= P->ChildCount()) {
            Path.pop_back();
            continue;
        }
        TCustomNode* C = P->Children(Next++);
        if (Matches(C)) {
            Found = static_cast<TXMLNode*>(C);
            return true;
        }
        if (C->ChildCount() > 0)
            Path.push_back({C, 0});
    }
    return false;
}
