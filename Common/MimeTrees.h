#pragma once
// Name tables for mail and MIME work and the map from file extension to content type.
//
// Both tables are built on first use (nothing reads them at start-up). The content types come
// from the shared MIME database of the desktop (QMimeDatabase).

#include "RUV/RuvList.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>

// Source of a TMimeType record.
enum : uint8_t { msRegistry = 2 };

struct TMimeType {
    uint8_t Primary = 0;  // a "ContentPrimary" code
    QByteArray SubType;   // the part after "/"
    uint8_t Source = 0;
};

// Extension (without the dot, any letter case) -> content type, kept in sorted order.
class TMimeTypes : public TObject {
public:
    WLX_CLASSNAME(TMimeTypes)
    TMimeTypes() = default;
    TMimeTypes(const TMimeTypes&) = delete;
    TMimeTypes& operator=(const TMimeTypes&) = delete;

    // Overwrites the record of an extension already listed.
    void Add(const QByteArray& Extension, uint8_t Primary, uint8_t Source, const QByteArray& SubType);
    bool Find(const QByteArray& Extension, TMimeType& Type) const;
    int Count() const { return int(FItems.size()); }
    void Clear() { FItems.clear(); }

    // One content type ("primary/subtype") for Extension, as read from the MIME database:
    // a missing type, an empty one or one without "/" adds nothing; an unknown primary part
    // gives 4 (application). False when nothing was added.
    bool AddContentType(const QString& Extension, const QString& ContentType);
    // Every file-name suffix the MIME database knows, with the type it gives that suffix.
    void LoadFromMimeDatabase();

private:
    struct LessNoCase {
        bool operator()(const QByteArray& A, const QByteArray& B) const
        {
            return qstricmp(A.constData(), B.constData()) < 0;
        }
    };
    std::map<QByteArray, TMimeType, LessNoCase> FItems;
};

// The name tables: HeaderField, ContentHeader, MimeEncode, ContentPrimary, ContentSubtype,
// ContentParam and ContentDisposition.
TParamNames& MimeNames();
// The extension map, filled from the MIME database on first use.
TMimeTypes& MimeTypes();
