/*
 * Fills two lookup tables on first use and keeps them for the rest of the process: codes for mail
 * and MIME names, and content types by file extension. The extension table takes its suffixes from
 * QMimeDatabase, asks it for one type per suffix, splits that type at the slash and turns the
 * primary part into a code from the name table. Filling it therefore needs the name table, which
 * must not call back into it.
 */
#include "Common/MimeTrees.h"

#include "platform/CodePage.h"
#include "RUV/RuvStrings.h"

#include <QMimeDatabase>
#include <QSet>

namespace {

// In the arrays a name's code is its position, so inserting an entry in the middle renumbers those
// after it. A code means something only together with its group: "Content-Type" is 12 in
// HeaderField but 1 in ContentHeader.
void FillNames(TParamNames& N)
{
    const char* Header[] = {"BCC", "CC", "To", "Date", "From", "In-Reply-To", "Message-ID",
                            "Organization", "Priority", "References", "Reply-To", "Subject",
                            "Content-Type"};
    for (int I = 0; I < int(std::size(Header)); ++I)
        N.Add(QStringLiteral("HeaderField"), QString::fromLatin1(Header[I]), I);

    const char* Content[] = {"Content-Disposition", "Content-Type", "Content-Transfer-Encoding",
                             "Content-Description"};
    for (int I = 0; I < int(std::size(Content)); ++I)
        N.Add(QStringLiteral("ContentHeader"), QString::fromLatin1(Content[I]), I);

    const char* Encode[] = {"7bit", "8bit", "quoted-printable", "base64", "x-uuencode", "binary"};
    for (int I = 0; I < int(std::size(Encode)); ++I)
        N.Add(QStringLiteral("MimeEncode"), QString::fromLatin1(Encode[I]), I);

    // AddContentType falls back to the literal 4, so "application" has to stay the fifth entry.
    const char* Primary[] = {"binary", "multipart", "message", "text", "application", "image",
                             "audio", "video", "model", "chemical", "x-conference"};
    for (int I = 0; I < int(std::size(Primary)); ++I)
        N.Add(QStringLiteral("ContentPrimary"), QString::fromLatin1(Primary[I]), I);

    const char* Subtype[] = {"mixed", "parallel", "alternative", "digest"};
    for (int I = 0; I < int(std::size(Subtype)); ++I)
        N.Add(QStringLiteral("ContentSubtype"), QString::fromLatin1(Subtype[I]), I);

    N.Add(QStringLiteral("ContentParam"), QStringLiteral("charset"), 0);
    N.Add(QStringLiteral("ContentParam"), QStringLiteral("filename"), 1);

    // Codes start at 1 here, so 0 matches no name in this group.
    N.Add(QStringLiteral("ContentDisposition"), QStringLiteral("inline"), 1);
    N.Add(QStringLiteral("ContentDisposition"), QStringLiteral("attachment"), 2);
}

} // namespace

void TMimeTypes::Add(const QByteArray& Extension, uint8_t Primary, uint8_t Source, const QByteArray& SubType)
{
    TMimeType& T = FItems[Extension];
    T.Primary = Primary;
    T.SubType = SubType;
    T.Source = Source;
}

bool TMimeTypes::Find(const QByteArray& Extension, TMimeType& Type) const
{
    const auto It = FItems.find(Extension);
    if (It == FItems.end())
        return false;
    // Type is written only on a hit; after a miss the caller's record is unchanged.
    Type = It->second;
    return true;
}

bool TMimeTypes::AddContentType(const QString& Extension, const QString& ContentType)
{
    try {
        if (Extension.isEmpty())
            return false;
        QString Primary, SubType;
        if (!SplitNameValue(ContentType, Primary, SubType, {}, TSysCharSet("/")))
            return false;
        int32_t Code;
        // "image/png" is stored as 5 with "png"; "font/ttf" has no primary entry here and is
        // stored as 4 with "ttf".
        if (!MimeNames().Find(QStringLiteral("ContentPrimary"), Primary, Code))
            Code = 4;
        Add(WideToAnsi(Extension.left(260)), uint8_t(Code), msRegistry, WideToAnsi(SubType));
        return true;
    } catch (const std::exception&) {
        // One bad entry never stops the others.
        return false;
    }
}

void TMimeTypes::LoadFromMimeDatabase()
{
    const QMimeDatabase Db;
    QSet<QString> Seen;
    const QList<QMimeType> All = Db.allMimeTypes();
    // Walked from the last to the first, as the list of keys was.
    for (auto T = All.crbegin(); T != All.crend(); ++T) {
        for (const QString& Suffix : T->suffixes()) {
            if (Suffix.isEmpty() || Seen.contains(Suffix))
                continue;
            Seen.insert(Suffix);
            // Several types may claim one suffix: the database's own choice for a file name
            // with that suffix decides.
            const QMimeType Chosen = Db.mimeTypeForFile(QStringLiteral("x.") + Suffix, QMimeDatabase::MatchExtension);
            // The default type is the database's answer when nothing matches. Skipping it makes
            // Find report such a suffix as unknown.
            if (!Chosen.isValid() || Chosen.isDefault())
                continue;
            AddContentType(Suffix, Chosen.name());
        }
    }
}

TParamNames& MimeNames()
{
    static TParamNames* const Names = [] {
        static TParamNames N;
        FillNames(N);
        return &N;
    }();
    return *Names;
}

TMimeTypes& MimeTypes()
{
    // The lambda runs once, so the database walk is paid for by the first caller alone.
    static TMimeTypes* const Types = [] {
        static TMimeTypes T;
        T.LoadFromMimeDatabase();
        return &T;
    }();
    return *Types;
}
