#pragma once
// The query text of a web search in a search engine's encoding.

#include <QString>
#include <cstdint>

// Encode 1: code page 932 bytes; 2: UTF-8; 3: code page 932 turned into EUC-JP (half-width
// kana as 0x8E and its byte); each form-encoded with lower-case hex digits ("~" -> "%7e", a
// blank -> "+"). A character code page 932 lacks becomes one "?". Any other Encode leaves the
// text as it stands (the user's own text, "&" and "#" included).
QString EncodeSearchQuery(const QString& Text, int32_t Encode);
