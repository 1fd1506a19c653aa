#pragma once
// URI object and HTML character references.
//
// TURI takes an address apart into scheme, user information, host, port, path segments,
// document, query and fragment, puts it back together under a mask and resolves a link found in
// a page against the page's base address. The entity routines turn text into markup-safe text
// with named character references and back; every XML store passes its texts through them.

#include "RUV/RuvEntities.h"
#include "platform/SysUtils.h"
#include "platform/WideStrings.h"

#include <QString>
#include <cstdint>
#include <memory>

// Index of TURI::GetPart / SetPart.
enum TURIPart : int {
    upDocument = 0,
    upFragment = 1,
    upHost = 2,
    upPassword = 3,
    upPort = 4,
    upScheme = 5,
    upQuery = 6,
    upUser = 7,
};

// Bits of TURI's compose mask.
enum : uint8_t {
    ucmUserInfo = 1,      // write user[:password]@
    ucmFragment = 2,      // write #fragment
    ucmPort = 4,          // write :port
    ucmNoDefaultPort = 8, // leave out 80 (http), 21 (ftp) and 443 (https)
    ucmAll = 15,
};

class TURI : public TObject {
public:
    WLX_CLASSNAME(TURI)

    TURI();
    ~TURI() override;
    TURI(const TURI&) = delete;
    TURI& operator=(const TURI&) = delete;

    // Every part empty, no segments, cached URI empty, not modified, compose mask 15.
    void Clear();

    QString GetPart(int Index) const;
    // Stores Value (the scheme lower-cased) and marks the URI modified when it differs.
    void SetPart(int Index, const QString& Value);

    // The composed URI under ComposeMask (rebuilt when modified).
    QString GetURI();
    // The URI composed under Mask; the cached URI and the modified state stay as they were.
    QString GetURIWith(uint8_t Mask);
    // The URI without user name and password: the form to show, log or store in a history.
    QString GetDisplayURI() { return GetURIWith(FComposeMask & uint8_t(~ucmUserInfo)); }
    // "/" followed by every segment with a "/" after it, then the document.
    QString GetPath() const;

    void SetURI(const QString& S);
    // Sets the URI to Ref resolved against Base; Base is taken as a directory address.
    void Resolve(const QString& Base, const QString& Ref);

    // True when an address-like text (name@domain.tld) occurs anywhere in S.
    static bool IsMailAddress(const QString& S);

    const QString& Scheme() const { return FScheme; }
    const QString& User() const { return FUser; }
    const QString& Password() const { return FPassword; }
    const QString& Host() const { return FHost; }
    const QString& Port() const { return FPort; }
    const QString& Document() const { return FDocument; }
    const QString& Query() const { return FQuery; }
    const QString& Fragment() const { return FFragment; }
    void SetScheme(const QString& V) { SetPart(upScheme, V); }
    void SetUser(const QString& V) { SetPart(upUser, V); }
    void SetPassword(const QString& V) { SetPart(upPassword, V); }
    void SetHost(const QString& V) { SetPart(upHost, V); }
    void SetPort(const QString& V) { SetPart(upPort, V); }
    void SetDocument(const QString& V) { SetPart(upDocument, V); }
    void SetQuery(const QString& V) { SetPart(upQuery, V); }
    void SetFragment(const QString& V) { SetPart(upFragment, V); }

    // Directory segments of the path, without slashes. Changing the list marks the URI modified.
    TWideStringList* Segments() const { return FSegments.get(); }

    uint8_t ComposeMask() const { return FComposeMask; }
    void SetComposeMask(uint8_t Mask);
    bool Modified() const { return FModified; }

private:
    QString Compose(uint8_t Mask) const;
    QString* PartField(int Index);

    QString FFragment;
    QString FHost;
    bool FModified = false;
    uint8_t FComposeMask = ucmAll;
    QString FPassword;
    std::unique_ptr<TWideStringList> FSegments;
    QString FPort;
    QString FScheme;
    QString FQuery;
    QString FURI;
    QString FUser;
    QString FDocument;
    bool FParsing = false;
};

// S up to and including its last "/" (S unchanged without one).
QString ExtractURLDir(const QString& S);
// The text after the last "/" (all of S without one), cut before its last "?".
QString ExtractURLFileName(const QString& S);
