/*
 * Keeps saved form records in a list ordered by address and moves them to and from an enciphered
 * stream. On saving, the key provider's key goes to Seal for every text field, together with the
 * authenticated data from FieldData; on loading, Unseal must be given the same key and data or it
 * refuses the field. Version 1 streams take another path, through LegacyUserKey and EncryptForUser
 * or DecryptForUser. LoadFromStream resets the two load flags and LoadRecords settles them, so
 * they describe the latest load and should be read after it and before the file is rewritten.
 */
#include "settings/HTMLFormData.h"

#include "RUV/RuvClasses.h"
#include "RUV/RuvFileUtils.h"
#include "RUV/RuvSysInfo.h"
#include "platform/CodePage.h"
#include "platform/WholeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <nettle/arcfour.h>
#include <nettle/gcm.h>
#include <nettle/memops.h>
#include <nettle/sha1.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// The first four bytes of every version. The version byte follows them, so a header is 5 bytes
// long.
constexpr char Magic[4] = {'W', 'F', 'D', 0x0C};
constexpr int KeySize = 32;
// The nonce is filled as whole 32-bit words, so this has to stay a multiple of 4; the same holds
// for KeySize.
constexpr int NonceSize = 12;
constexpr int TagSize = GCM_DIGEST_SIZE;

QString Utf8Strict(const QByteArray& Bytes, bool* Ok)
{
    // Stateless makes a multi-byte sequence cut off at the end count as an error instead of being
    // held back for a next call.
    QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError() can be asked only after
    // this line.
    QString S = Decoder(Bytes);
    const bool Valid = !Decoder.hasError();
    if (Ok)
        *Ok = Valid;
    return Valid ? S : QString();
}

// RC4 is its own inverse, so this one routine both enciphers and deciphers. Out has the length of
// Data.
QByteArray Arcfour(const QByteArray& Key, const QByteArray& Data)
{
    arcfour_ctx Ctx;
    arcfour_set_key(&Ctx, size_t(Key.size()), reinterpret_cast<const uint8_t*>(Key.constData()));
    QByteArray Out(Data.size(), Qt::Uninitialized);
    arcfour_crypt(&Ctx, size_t(Data.size()), reinterpret_cast<uint8_t*>(Out.data()),
                  reinterpret_cast<const uint8_t*>(Data.constData()));
    // The cipher state is wiped after use.
    std::memset(static_cast<void*>(&Ctx), 0, sizeof Ctx);
    return Out;
}

// The header of a file of a version; the authenticated data of every sealed field starts with it,
// binding the field to the file format and version.
QByteArray FileHeader(uint8_t Version)
{
    return QByteArray(Magic, 4) + char(Version);
}

// The authenticated data of a field. Version 2 binds the field to the format alone; version 3
// also to its place in the record and, for the title and the values, to the record's address,
// so a field moved to another record or an address swapped between records fails its check.
enum class TField : char { Title = 'T', URL = 'U', Values = 'V' };

QByteArray FieldData(uint8_t Version, TField Field, const QString& URL)
{
    QByteArray AD = FileHeader(Version);
    if (Version >= THTMLFormDataList::fvBound) {
        AD += char(Field);
        if (Field != TField::URL)
            AD += URL.toUtf8();
    }
    return AD;
}

// Gives Base64 of nonce, ciphertext and tag, in that order. "abc" makes 12 + 3 + 16 = 31 bytes, or
// 44 characters. Key must be 32 bytes long; that is not checked here, SaveToStreamVersion does it
// before the first call.
QString Seal(const QString& Text, const QByteArray& Key, const QByteArray& AD)
{
    // An empty text stays empty on disk, and Unseal takes it back as a valid empty field.
    if (Text.isEmpty())
        return QString();
    const QByteArray Plain = Text.toUtf8();
    QByteArray Nonce(NonceSize, Qt::Uninitialized);
    // GCM must not use a nonce twice under one key, so each call draws a new one. Sealing the same
    // text again therefore gives a different result.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(Nonce.data()), NonceSize / 4);
    gcm_aes256_ctx Ctx;
    gcm_aes256_set_key(&Ctx, reinterpret_cast<const uint8_t*>(Key.constData()));
    gcm_aes256_set_iv(&Ctx, NonceSize, reinterpret_cast<const uint8_t*>(Nonce.constData()));
    // GCM takes the authenticated data before the first byte of text; this call cannot move below
    // the encryption.
    gcm_aes256_update(&Ctx, size_t(AD.size()), reinterpret_cast<const uint8_t*>(AD.constData()));
    QByteArray Out = Nonce;
    Out.resize(NonceSize + Plain.size() + TagSize);
    auto* P = reinterpret_cast<uint8_t*>(Out.data());
    gcm_aes256_encrypt(&Ctx, size_t(Plain.size()), P + NonceSize, reinterpret_cast<const uint8_t*>(Plain.constData()));
    gcm_aes256_digest(&Ctx, TagSize, P + NonceSize + Plain.size());
    std::memset(static_cast<void*>(&Ctx), 0, sizeof Ctx);
    return QString::fromLatin1(Out.toBase64());
}

// Undoes Seal. Ok tells an empty field (true) from a refused one (false), since both return an
// empty text.
QString Unseal(const QString& Text, const QByteArray& Key, const QByteArray& AD, bool& Ok)
{
    Ok = true;
    if (Text.isEmpty())
        return QString();
    Ok = false;
    // The loader passes an empty key when the provider has none; each non-empty field is then
    // refused here.
    if (Key.size() != KeySize)
        return QString();
    const auto Decoded = QByteArray::fromBase64Encoding(Text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Without this lower bound of 28 bytes the subtraction for Len would go below zero and turn
    // into a huge size_t.
    if (!Decoded || Decoded.decoded.size() < NonceSize + TagSize)
        return QString();
    const QByteArray& In = Decoded.decoded;
    const auto* P = reinterpret_cast<const uint8_t*>(In.constData());
    const size_t Len = size_t(In.size() - NonceSize - TagSize);
    gcm_aes256_ctx Ctx;
    gcm_aes256_set_key(&Ctx, reinterpret_cast<const uint8_t*>(Key.constData()));
    gcm_aes256_set_iv(&Ctx, NonceSize, P);
    gcm_aes256_update(&Ctx, size_t(AD.size()), reinterpret_cast<const uint8_t*>(AD.constData()));
    QByteArray Plain(qsizetype(Len), Qt::Uninitialized);
    gcm_aes256_decrypt(&Ctx, Len, reinterpret_cast<uint8_t*>(Plain.data()), P + NonceSize);
    uint8_t Tag[TagSize];
    gcm_aes256_digest(&Ctx, TagSize, Tag);
    std::memset(static_cast<void*>(&Ctx), 0, sizeof Ctx);
    // The text is deciphered before the tag can be compared, so Plain must not leave this function
    // on a mismatch.
    if (!memeql_sec(Tag, P + NonceSize + Len, TagSize))
        return QString();
    return Utf8Strict(Plain, &Ok);
}

// This is both the sort order of the list and its test for duplicates: addresses that differ only
// in case are one record.
int CompareURL(const QString& A, const QString& B)
{
    return QString::compare(A, B, Qt::CaseInsensitive);
}

}  // namespace

// ---- keys

QString TFileFormDataKey::FileName() const
{
    return IncludeTrailingBackslashW(FDir) + QStringLiteral("forms.key");
}

QByteArray TFileFormDataKey::Key(bool Create)
{
    const QString Name = FileName();
    QFile F(Name);
    if (F.open(QIODevice::ReadOnly)) {
        // Asking for one byte more than a key has exposes a file that is too long: one of 40 bytes
        // gives 33 here and is refused, not cut to 32.
        const QByteArray K = F.read(KeySize + 1);
        if (K.size() == KeySize)
            return K;
        return QByteArray();  // a damaged key file is kept for whoever looks at it
    }
    // A file that exists but could not be opened is not replaced, since a new key could not open
    // forms sealed with the old one.
    if (!Create || QFileInfo::exists(Name))
        return QByteArray();
    QByteArray K(KeySize, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(K.data()), KeySize / 4);
    ForceDirectoriesW(FDir);
    // Made with mode 0600 from the start, then moved into place.
    TWholeFileWriter Out(Name, 0600);
    // A key that could not be stored is not handed out, because fields sealed with it would be
    // unreadable in the next session.
    if (!Out.Open() || !Out.WriteAll(K) || !Out.Commit())
        return QByteArray();
    return K;
}

// ---- the legacy per-user routines

QByteArray LegacyUserKey()
{
    // The computer name as the system reads it into its 16-character buffer.
    const QByteArray Names = WideToAnsi(GetComputerNameStr().left(15) + GetUserNameStr());
    // The 20-byte digest serves directly as the RC4 key. A changed computer or user name gives
    // another key, and version 1 files written before the change no longer decipher.
    sha1_ctx Ctx;
    sha1_init(&Ctx);
    sha1_update(&Ctx, size_t(Names.size()), reinterpret_cast<const uint8_t*>(Names.constData()));
    QByteArray Digest(SHA1_DIGEST_SIZE, Qt::Uninitialized);
    sha1_digest(&Ctx, SHA1_DIGEST_SIZE, reinterpret_cast<uint8_t*>(Digest.data()));
    return Digest;
}

QString EncryptForUser(const QString& Text, const QByteArray& Key)
{
    if (Text.isEmpty())
        return QString();
    return QString::fromLatin1(Arcfour(Key, Text.toUtf8()).toBase64());
}

QString DecryptForUser(const QString& Text, const QByteArray& Key, bool* Ok)
{
    if (Text.isEmpty()) {
        if (Ok)
            *Ok = true;
        return QString();
    }
    // RC4 carries no tag, so the UTF-8 check is the only sign of a wrong key that Ok can report.
    return Utf8Strict(Arcfour(Key, QByteArray::fromBase64(WideToAnsi(Text))), Ok);
}

QString EncryptForUser(const QString& Text)
{
    return EncryptForUser(Text, LegacyUserKey());
}

QString DecryptForUser(const QString& Text)
{
    return DecryptForUser(Text, LegacyUserKey());
}

// ---- the list

bool THTMLFormDataList::Find(const QString& URL, int& Index) const
{
    // The binary search needs the records sorted by CompareURL. Insertions therefore go to the
    // Index given here, and the URL of a stored record must not be changed to one that sorts
    // elsewhere.
    return RuvListDetail::SearchLeftmost(Count(), [&](int I) { return CompareURL(Items(I)->URL, URL); }, Index);
}

THTMLFormDataRec* THTMLFormDataList::FindOrAdd(const QString& URL)
{
    int Index = 0;
    if (Find(URL, Index))
        return Items(Index);
    auto Rec = std::make_unique<THTMLFormDataRec>();
    Rec->URL = URL;
    // Taken before the move, which leaves Rec null. The list owns the record; the caller gets a
    // plain pointer to fill in the other fields.
    THTMLFormDataRec* P = Rec.get();
    Insert(Index, std::move(Rec));
    return P;
}

void THTMLFormDataList::AddRecord(std::unique_ptr<THTMLFormDataRec> Rec)
{
    int Index = 0;
    if (Find(Rec->URL, Index)) {
        THTMLFormDataRec* Old = Items(Index);
        Old->Title = Rec->Title;
        // The new spelling may differ in case only, so the record keeps its place in the order.
        Old->URL = Rec->URL;
        Old->Date = Rec->Date;
        Old->Values.Assign(Rec->Values);
        return;
    }
    Insert(Index, std::move(Rec));
}

void THTMLFormDataList::Delete(const QString& URL)
{
    int Index = 0;
    if (Find(URL, Index))
        TCustomRecordList::Delete(Index);
}

void THTMLFormDataList::Assign(const THTMLFormDataList& Source)
{
    // Clear() would otherwise empty the source before it is copied.
    if (&Source == this)
        return;
    Clear();
    for (const THTMLFormDataRec* Rec : Source) {
        auto Copy = std::make_unique<THTMLFormDataRec>();
        Copy->Title = Rec->Title;
        Copy->URL = Rec->URL;
        Copy->Date = Rec->Date;
        Copy->Values.Assign(Rec->Values);
        Add(std::move(Copy));
    }
    // The provider is shared, not copied. The load flags of this list stay as they were.
    FKeyProvider = Source.FKeyProvider;
}

void THTMLFormDataList::LoadFromStream(TStream* Stream)
{
    Clear();
    FLoadFailed = false;
    FLoadDamaged = false;
    char Head[5] = {};
    const int32_t Got = Stream->Read(Head, 5);
    if (Got <= 0)
        return;  // an empty file holds nothing to keep
    const uint8_t Version = uint8_t(Head[4]);
    if (Got < 5 || std::memcmp(Head, Magic, 4) != 0 || Version < fvLegacy || Version > fvBound) {
        FLoadFailed = true;
        return;
    }
    LoadRecords(Stream, TVersion(Version));
    // Nothing of a failed file stays: what the list holds from now on is this session's own.
    if (FLoadFailed)
        Clear();
}

void THTMLFormDataList::LoadRecords(TStream* Stream, TVersion Version)
{
    // Key(false) keeps loading from making a key: a new one could not open the file anyway.
    const QByteArray Key = Version == fvLegacy ? LegacyUserKey()
                           : FKeyProvider      ? FKeyProvider->Key(false)
                                               : QByteArray();
    int32_t N = 0;
    try {
        N = StreamReadInteger(Stream);
    } catch (const Exception&) {
        FLoadFailed = true;  // a header without its count
        return;
    }
    if (N < 0) {
        FLoadFailed = true;
        return;
    }
    // Deciphered counts the records whose address came out non-empty; a file with records but a
    // count of 0 here is treated as failed.
    int Read = 0, Deciphered = 0;
    for (int32_t I = 0; I < N; ++I) {
        auto Rec = std::make_unique<THTMLFormDataRec>();
        QString Fields[3];
        try {
            // The order on disk is title, address, date, values, as the save routines write it.
            // All four are read before any is deciphered, so a refused record leaves the stream at
            // the start of the next. With three records and a bad second one, the first and third
            // are kept.
            Fields[0] = StreamReadWideString(Stream);
            Fields[1] = StreamReadWideString(Stream);
            Rec->Date = StreamReadDouble(Stream);
            Fields[2] = StreamReadWideString(Stream);
        } catch (const Exception&) {
            FLoadDamaged = true;  // the records read before stay
            break;
        }
        ++Read;
        bool Ok[3] = {};
        QString Plain[3];
        if (Version == fvLegacy) {
            for (int F = 0; F < 3; ++F)
                Plain[F] = DecryptForUser(Fields[F], Key, &Ok[F]);
        } else {
            // The address first: the other two fields are bound to it.
            Plain[1] = Unseal(Fields[1], Key, FieldData(Version, TField::URL, QString()), Ok[1]);
            Plain[0] = Unseal(Fields[0], Key, FieldData(Version, TField::Title, Plain[1]), Ok[0]);
            Plain[2] = Unseal(Fields[2], Key, FieldData(Version, TField::Values, Plain[1]), Ok[2]);
            if (!(Ok[0] && Ok[1] && Ok[2])) {
                FLoadDamaged = true;  // a field that fails its check is no record of ours
                continue;
            }
        }
        if (Ok[1] && !Plain[1].isEmpty())
            ++Deciphered;
        Rec->Title = Plain[0];
        Rec->URL = Plain[1];
        Rec->Values.SetText(Plain[2]);
        // Addresses that occur twice in the file are merged, the later record winning.
        AddRecord(std::move(Rec));
    }
    // Not one record came out of a file that promised some: it is not ours, or damaged from its
    // first record on.
    if (N > 0 && Deciphered == 0)
        FLoadFailed = true;
    // Failed outranks damaged, so after a load at most one of the two flags is set.
    if (FLoadFailed)
        FLoadDamaged = false;
}

void THTMLFormDataList::SaveToStream(TStream* Stream)
{
    SaveToStreamVersion(Stream, fvBound);
}

void THTMLFormDataList::SaveToStreamVersion(TStream* Stream, TVersion Version)
{
    if (Version == fvLegacy) {
        SaveToStreamLegacy(Stream);
        return;
    }
    // The key is fetched, and made if missing, before the first write, so the exception leaves the
    // stream untouched.
    const QByteArray Key = FKeyProvider ? FKeyProvider->Key(true) : QByteArray();
    if (Key.size() != KeySize)
        throw Exception(QStringLiteral("THTMLFormDataList.SaveToStream:\r\nフォームデータの鍵がありません\r\n"));
    Stream->WriteBuffer(FileHeader(Version).constData(), 5);
    StreamWriteInteger(Stream, Count());
    for (const THTMLFormDataRec* Rec : *this) {
        // The data given to Seal must match what LoadRecords rebuilds, including the exact
        // spelling of the address; a change on one side alone makes saved files unreadable.
        StreamWriteWideString(Stream, Seal(Rec->Title, Key, FieldData(Version, TField::Title, Rec->URL)));
        StreamWriteWideString(Stream, Seal(Rec->URL, Key, FieldData(Version, TField::URL, QString())));
        StreamWriteDouble(Stream, Rec->Date);
        StreamWriteWideString(Stream, Seal(Rec->Values.Text(), Key, FieldData(Version, TField::Values, Rec->URL)));
    }
}

// Needs no key provider, because the key comes from the computer and user names.
void THTMLFormDataList::SaveToStreamLegacy(TStream* Stream)
{
    const QByteArray Key = LegacyUserKey();
    Stream->WriteBuffer(Magic, 4);
    StreamWriteByte(Stream, fvLegacy);
    StreamWriteInteger(Stream, Count());
    for (const THTMLFormDataRec* Rec : *this) {
        StreamWriteWideString(Stream, EncryptForUser(Rec->Title, Key));
        StreamWriteWideString(Stream, EncryptForUser(Rec->URL, Key));
        StreamWriteDouble(Stream, Rec->Date);
        StreamWriteWideString(Stream, EncryptForUser(Rec->Values.Text(), Key));
    }
}
