#pragma once
// The bookmark tree of the conversion plug-in "netscape": the bookmark HTML that browsers
// export and import (<!DOCTYPE NETSCAPE-Bookmark-file-1>) and XBEL, read into one tree and
// written from it, so that either file becomes the other without losing a folder, separator,
// title, address, date or description.
//
// These sources need Qt Core and RUV/RuvEntities.cpp only: the plug-in compiles them (and that
// one file) into itself, and the converter library carries them for its tests, fuzz target and
// benchmark.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace Trasklet::Netscape {

enum class TItemKind : uint8_t { Folder, Bookmark, Separator };

// The attributes of an HTML tag that the tree has no field of its own for, in the order of the
// file, names in lower case ("personal_toolbar_folder", "shortcuturl", "icon", "icon_uri",
// "tags", "last_charset", a date that is no number ...). XBEL keeps them as the attributes of
// a metadata element of the plug-in's own owner, so programs that keep other owners' metadata
// (Wendlarix, KDE) hand them back. A few stand for what XBEL has a place of its own for: the
// toolbar folder's mark (also written as Wendlarix's and KDE's marks), "tags" (GLib's groups)
// and "freedesktop_metadata" (the rest of GLib's and KDE's metadata, as markup). The root's
// "document_title" is the TITLE of an HTML file whose H1 (the root's title) says otherwise.
using TExtraAttributes = QList<QPair<QString, QString>>;

struct TItem {
    TItemKind Kind = TItemKind::Folder;
    QString Title;
    QString Href;  // bookmarks only
    QString Desc;
    // Seconds since 1970-01-01 UTC. A folder keeps only Added (XBEL has no other date for it);
    // the HTML's LAST_MODIFIED of a folder stays among its Extra attributes.
    std::optional<int64_t> Added, Modified, Visited;
    TExtraAttributes Extra;
    std::vector<TItem> Children;  // folders only

    bool operator==(const TItem&) const = default;
};

// The whole file: a folder whose title is the file's title.
struct TBookmarkFile {
    TItem Root;
    bool operator==(const TBookmarkFile&) const = default;
};

// Folders nested deeper than this are refused by both readers (what one reader takes, the
// other takes from what the writers make of it), and no file larger than MaxFileSize is read.
inline constexpr int MaxDepth = 256;
inline constexpr qsizetype MaxFileSize = qsizetype(512) * 1024 * 1024;

// The owner URI of the plug-in's own metadata in XBEL.
QString OwnMetadataOwner();

// Counts of a tree, for the message after a conversion.
struct TItemCounts {
    int Bookmarks = 0, Folders = 0, Separators = 0;
    bool operator==(const TItemCounts&) const = default;
};
TItemCounts CountItems(const TItem& Root);

// The readers take the bytes of a whole file. They fail only on what cannot be a bookmark file
// of their kind, and then leave File as it was and set Error to the reason (Japanese text for
// the window); whatever they can place they keep.
//
// HTML: tag and attribute names in any case, double-, single- and unquoted values, character
// references, unclosed DT, DD and P; the text in UTF-8, UTF-16 with byte-order mark, or the
// charset that a META tag names (Shift_JIS and EUC-JP through iconv); without either, UTF-8
// when the bytes are UTF-8, else Shift_JIS.
bool ReadNetscapeHTML(const QByteArray& Bytes, TBookmarkFile& File, QString& Error);
// The same, and Warning says (or is empty when not) that the file ends inside a tag or with a
// folder's list still open: it was read as far as it goes, but is most likely cut short.
bool ReadNetscapeHTML(const QByteArray& Bytes, TBookmarkFile& File, QString& Error, QString& Warning);
// XBEL in any encoding XML allows (UTF-8, UTF-16 with its byte-order mark ...).
bool ReadXBEL(const QByteArray& Bytes, TBookmarkFile& File, QString& Error);
// ReadXBEL tries the quick reader first (a file of the usual shapes: UTF-8 or UTF-16, no CDATA,
// no declared entities, ASCII names), which gives no reasons and only takes what the full
// reader takes with the same tree; the full reader (QXmlStreamReader) reads what it does not.
bool ReadXBELQuickly(const QByteArray& Bytes, TBookmarkFile& File);
bool ReadXBELFully(const QByteArray& Bytes, TBookmarkFile& File, QString& Error);

// The writers give UTF-8: HTML as browsers import it, and well-formed XBEL 1.0.
QByteArray WriteNetscapeHTML(const TBookmarkFile& File);
QByteArray WriteXBEL(const TBookmarkFile& File);
// The same straight into Device (a large tree needs no second copy in memory); false when the
// device failed.
bool WriteXBEL(const TBookmarkFile& File, QIODevice* Device);

// Dates as XBEL writes them ("2024-01-31T12:00:00Z") and back; absent for a text that is no
// such date.
QString XBELDateText(int64_t Seconds);
std::optional<int64_t> ParseXBELDate(const QString& Text);

}  // namespace Trasklet::Netscape
