#pragma once
// The query text of a web search in a search engine's encoding.

#include <QString>
#include <cstdint>
#include <vector>

class TCustomNode;
class TSearchEngineNode;
class TSearchEngineTree;

// Encode 1: code page 932 bytes; 2: UTF-8; 3: code page 932 turned into EUC-JP (half-width
// kana as 0x8E and its byte); each form-encoded with lower-case hex digits ("~" -> "%7e", a
// blank -> "+"). A character code page 932 lacks becomes one "?". Any other Encode leaves the
// text as it stands (the user's own text, "&" and "#" included).
QString EncodeSearchQuery(const QString& Text, int32_t Encode);

// The address a search asks for: First, the query in the engine's encoding, Last.
QString SearchURL(const TSearchEngineNode& Engine, const QString& Text);
// An engine whose First begins with "group:" stands for the engines it names.
bool IsSearchGroup(const TSearchEngineNode& Engine);
// The engines a group names after "group:", split at "|" (names trimmed, empty ones skipped),
// each the first engine of Tree in pre-order with exactly that title, in the order named. Names
// that find no engine, and engines that are groups themselves (their First holds "group:"), are
// left out. Empty for an engine that is no group.
std::vector<TSearchEngineNode*> SearchGroupMembers(TSearchEngineTree& Tree, const TSearchEngineNode& Group);

// The address a search for words typed as an address asks for: the search of CurrentEngine when
// it is a search engine with an address of its own (no group, no separator), else the web search
// of the program's settings.
QString TypedWordsSearchURL(const QString& Words, const TCustomNode* CurrentEngine);
