#pragma once
// What both readers of the shipped conversion plug-in promise of a tree they read: either
// writer's file reads back with as many bookmarks, folders and separators, and what is read
// back is written again the same (nothing changes on the way; what a format cannot hold is
// left out or replaced the first time already), and the HTML written is never taken for a file
// cut short.

#include "converter/plugins/NetscapeBookmarks.h"
#include "fuzz/FuzzSupport.h"

inline void FuzzWritersReadBack(const Trasklet::Netscape::TBookmarkFile& File)
{
    using namespace Trasklet::Netscape;
    const TItemCounts Counts = CountItems(File.Root);
    QString Error;
    const QByteArray Xbel = WriteXBEL(File);
    TBookmarkFile Back;
    if (!ReadXBEL(Xbel, Back, Error))
        FuzzFault(qPrintable(QStringLiteral("written XBEL does not read: ") + Error));
    if (!(CountItems(Back.Root) == Counts))
        FuzzFault("XBEL lost items");
    if (WriteXBEL(Back) != Xbel)
        FuzzFault("XBEL read back is written otherwise");

    QString Warning;
    if (!ReadNetscapeHTML(WriteNetscapeHTML(File), Back, Error, Warning))
        FuzzFault(qPrintable(QStringLiteral("written HTML does not read: ") + Error));
    if (!Warning.isEmpty())
        FuzzFault(qPrintable(QStringLiteral("written HTML reads as cut short: ") + Warning));
    if (!(CountItems(Back.Root) == Counts))
        FuzzFault("HTML lost items");
    // HTML marks no end of a description, so the reader drops the blanks at its ends; from
    // then on what is written reads back the same.
    const QByteArray Html = WriteNetscapeHTML(Back);
    TBookmarkFile Again;
    if (!ReadNetscapeHTML(Html, Again, Error))
        FuzzFault(qPrintable(QStringLiteral("written HTML does not read: ") + Error));
    if (WriteNetscapeHTML(Again) != Html)
        FuzzFault("HTML read back is written otherwise");
}
