#pragma once
// HTML character references: text made markup-safe and back. Needs Qt Core only.

#include <QString>

// Markup-safe text: """, "&", "<" and ">" become "&quot;", "&amp;", "&lt;" and "&gt;"; every
// other character is copied, so the result is valid text and attribute content for any XML
// reader (inside double quotes).
QString EncodeHTMLEntities(const QString& S);
// Decodes character references in one pass, each exactly once: named references
// (case-sensitive) ended by ";", the legacy names (quot, amp, lt, gt, the Latin-1 letters and
// signs except "not") also without ";" unless "=" follows, and numeric references above 8.
// Anything else stays as written.
QString DecodeHTMLEntities(const QString& S);
