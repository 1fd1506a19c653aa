#pragma once
// The address box's list of typed addresses: its most-recently-used rule and AddressList.ini,
// one address a line as UTF-16LE behind FF FE with CR LF line ends. Reading also takes UTF-16BE
// and UTF-8 with their marks, UTF-8 without a mark and otherwise code page 932.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace AddressListTexts {
inline const QString FileName = QStringLiteral("AddressList.ini");
}

// The most addresses the box keeps.
constexpr int AddressListMaxCount = 50;
// The longest address the list keeps: a longer one is not listed, and a longer line is left
// out when the file is read, so what the list holds comes back after a restart.
constexpr int AddressListMaxLength = 8192;
// AddressList.ini is read up to this size; what follows is ignored.
constexpr qsizetype AddressListMaxFileSize = 1 << 20;

// URL (trimmed) moves to the top of Items when listed, else is inserted there, unless it is
// empty, "about:blank" or longer than AddressListMaxLength; then the list is cut to Max entries.
// Answers whether Items changed.
bool AddToAddressItems(QStringList& Items, const QString& URL, int Max = AddressListMaxCount);

// The addresses of a file's bytes in file order: lines trimmed, empty, overlong and repeated
// ones dropped, at most Max.
QStringList DecodeAddressList(const QByteArray& Bytes, int Max = AddressListMaxCount);
QByteArray EncodeAddressList(const QStringList& Items);

// Reading answers an empty list for a missing or unreadable file; writing replaces the file
// whole (a temporary file renamed over it) and answers false when it could not.
QStringList LoadAddressListFile(const QString& FileName, int Max = AddressListMaxCount);
bool SaveAddressListFile(const QString& FileName, const QStringList& Items);

// The special-folder number of a name the address box knows ("MY COMPUTER" 17, ...), compared
// after upper-casing; 3000 for any other.
int SpecialFolderID(const QString& Name);
constexpr int NoSpecialFolder = 3000;
