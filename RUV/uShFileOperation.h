#pragma once
// Shell-style file operations on lists of files: copy, move, rename and delete (optionally to
// the trash), with wildcards in the source names and renaming on collision.

#include "platform/InstanceIpc.h"
#include "platform/WideStrings.h"
#include <cstdint>

enum : uint32_t { FO_MOVE = 1, FO_COPY = 2, FO_DELETE = 3, FO_RENAME = 4 };

enum : uint32_t {
    FOF_MULTIDESTFILES = 0x01,
    FOF_SILENT = 0x04,
    FOF_RENAMEONCOLLISION = 0x08,
    FOF_NOCONFIRMATION = 0x10,
    FOF_WANTMAPPINGHANDLE = 0x20,
    FOF_ALLOWUNDO = 0x40,  // deletion goes to the trash
};

// Runs Func on Sources. There must be at least one source and either one destination or one
// per source (else EAssertionFailed "StringsFileOperation: invalid parameters!"). Unless
// deleting or renaming, the destination folders are created first: the one destination itself
// when DestIsFolder, else the folder of every destination.
// - An existing target is replaced only with FOF_NOCONFIRMATION; with FOF_RENAMEONCOLLISION the
//   item gets a free name instead, and when Mappings is given its old and new paths are added
//   to it. Otherwise the operation stops and fails, leaving the target as it was.
// - A deletion refuses (and fails without touching anything) an empty, root or relative path.
// - A copy, move or rename to an empty destination fails without touching anything.
// True when every item was done.
bool StringsFileOperation(const TWideStringList& Sources, const TWideStringList& Dests, uint32_t Func,
                          HWND Wnd, uint32_t Flags, TWideStringList* Mappings, bool DestIsFolder);
// One source (its trailing separator dropped) and one destination folder.
bool FileOperation(const QString& Source, const QString& Dest, uint32_t Func, HWND Wnd, uint32_t Flags,
                   TWideStringList* Mappings = nullptr);
