#pragma once
// The desktop's trash (the freedesktop.org trash layout): a file or folder moves, by a rename on
// its own file system and never by a copy, into "files/" of the trash of that file system, with
// its record in "info/". The trash of the home's file system is $XDG_DATA_HOME/Trash; another
// file system's is "$topdir/.Trash/$uid" when its administrator made a shared one (a sticky
// folder that is no link), else "$topdir/.Trash-$uid". A trash that cannot be used is reported,
// never replaced by a folder of our own: nothing is written outside the trash.

#include <QString>

// The trash folder that takes Path (a path of an existing file or folder); empty when none can
// be found. The folder may not exist yet.
QString TrashFolderFor(const QString& Path);

// Moves Path into its trash. False, with Path where it was and Error naming the trash folder and
// the reason, when the trash cannot take it.
bool MoveToTrashW(const QString& Path, QString& Error);
