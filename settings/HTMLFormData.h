#pragma once
// Saved web-form data: the form values of pages, kept by address and stored in Forms.dat with
// every text field enciphered. Files are written as version 3 (AES-256-GCM under a random
// per-user key from a key provider, a fresh nonce per field, each field bound to its place and
// to its record's address); version 2 files (the same cipher, fields bound to the format alone)
// and version 1 files (RC4 under a key derived from the computer and user names) are still
// read, so they move to version 3 on the next save.

#include "RUV/RuvList.h"
#include "platform/WideStrings.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Supplies the 32-byte key of the version 2 cipher.
class IFormDataKeyProvider {
public:
    virtual ~IFormDataKeyProvider() = default;
    // The key; with Create a missing key is made and kept. Empty when there is none.
    virtual QByteArray Key(bool Create) = 0;
};

class TFixedFormDataKey : public IFormDataKeyProvider {
public:
    explicit TFixedFormDataKey(QByteArray Key) : FKey(std::move(Key)) {}
    QByteArray Key(bool) override { return FKey; }

private:
    QByteArray FKey;
};

// A random key in the file "forms.key" (mode 0600) of a folder.
class TFileFormDataKey : public IFormDataKeyProvider {
public:
    explicit TFileFormDataKey(const QString& Dir) : FDir(Dir) {}
    QByteArray Key(bool Create) override;
    QString FileName() const;

private:
    QString FDir;
};

// The key in the desktop's Secret Service, looked up for the current user; when no Secret
// Service answers, the key file of Dir.
class TDefaultFormDataKey : public IFormDataKeyProvider {
public:
    explicit TDefaultFormDataKey(const QString& Dir) : FFile(Dir) {}
    QByteArray Key(bool Create) override;

private:
    TFileFormDataKey FFile;
    QByteArray FCached;
};

// The legacy per-user routines: UTF-8, RC4 under SHA-1 of the code page 932 form of computer
// name + user name, Base64. Deterministic; invalid UTF-8 after deciphering gives an empty text.
QString EncryptForUser(const QString& Text);
QString DecryptForUser(const QString& Text);
// The same with an explicit key (the SHA-1 digest); for the loader and the tests.
QByteArray LegacyUserKey();
QString EncryptForUser(const QString& Text, const QByteArray& Key);
QString DecryptForUser(const QString& Text, const QByteArray& Key, bool* Ok = nullptr);

struct THTMLFormDataRec {
    QString Title;
    QString URL;
    double Date = 0;  // days since 1899-12-30
    TWideStringList Values;
};

class THTMLFormDataList : public TCustomRecordList<THTMLFormDataRec> {
public:
    WLX_CLASSNAME(THTMLFormDataList)
    THTMLFormDataList() : TCustomRecordList(true) {}

    enum TVersion : uint8_t { fvLegacy = 0x01, fvSealed = 0x02, fvBound = 0x03 };

    void SetKeyProvider(std::shared_ptr<IFormDataKeyProvider> Provider) { FKeyProvider = std::move(Provider); }
    IFormDataKeyProvider* KeyProvider() const { return FKeyProvider.get(); }

    THTMLFormDataRec* GetItem(int Index) const { return Items(Index); }
    // Binary search without regard to case; Index is the match or the insertion position.
    bool Find(const QString& URL, int& Index) const;
    THTMLFormDataRec* FindOrAdd(const QString& URL);
    // A new URL is inserted at its place; an existing one takes over Rec's Title, Date and Values.
    void AddRecord(std::unique_ptr<THTMLFormDataRec> Rec);
    void Delete(const QString& URL);
    void Assign(const THTMLFormDataList& Source);

    // Never raises. A file that promised records and gave none (wrong magic, an unknown version,
    // a negative count, a cut or damage inside the first record, another key's file) sets
    // LoadFailed() and leaves the list empty: the file must not be replaced. A file whose later
    // records are cut off or fail their check keeps the records read and sets LoadDamaged():
    // the file is to be set aside before it is rewritten.
    void LoadFromStream(TStream* Stream) override;
    // Always the newest version; raises when the key provider gives no key (nothing is written
    // in clear).
    void SaveToStream(TStream* Stream) override;
    // An older form, for tests and migration checks.
    void SaveToStreamVersion(TStream* Stream, TVersion Version);
    void SaveToStreamLegacy(TStream* Stream);

    bool LoadFailed() const { return FLoadFailed; }
    bool LoadDamaged() const { return FLoadDamaged; }

private:
    void LoadRecords(TStream* Stream, TVersion Version);
    std::shared_ptr<IFormDataKeyProvider> FKeyProvider;
    bool FLoadFailed = false;
    bool FLoadDamaged = false;
};
