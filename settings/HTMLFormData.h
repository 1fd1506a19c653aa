#pragma once
// Saved web-form data: the form values of pages, kept by address and stored in Forms.dat with
// every text field enciphered. Files are written as version 2 (AES-256-GCM under a random
// per-user key from a key provider, a fresh nonce per field); version 1 files (RC4 under a key
// derived from the computer and user names) are still read, so they move to version 2 on the
// next save.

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

    enum TVersion : uint8_t { fvLegacy = 0x01, fvSealed = 0x02 };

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

    // Wrong magic, a truncated file or a damaged record stop quietly, keeping what was read.
    // When the file held records (or was no form-data file at all) and not one of them could be
    // deciphered, LoadFailed() is set: the file belongs to another key and must not be replaced.
    void LoadFromStream(TStream* Stream) override;
    // Always version 2; raises when the key provider gives no key (nothing is written in clear).
    void SaveToStream(TStream* Stream) override;
    // The legacy form, for tests and migration checks.
    void SaveToStreamLegacy(TStream* Stream);

    bool LoadFailed() const { return FLoadFailed; }

private:
    void LoadRecords(TStream* Stream, TVersion Version);
    std::shared_ptr<IFormDataKeyProvider> FKeyProvider;
    bool FLoadFailed = false;
};
