// The binary payloads of the bookmark nodes (the file format, whose ANSI fields lose what code
// page 932 cannot hold) and the in-memory supplement that copies and undo snapshots add, so that
// nothing is lost in memory.

#include "bookmarks/BookmarkTrees.h"

#include "RUV/RuvClasses.h"
#include "RUV/RuvDateTime.h"
#include "platform/CodePage.h"

#include <QScopedValueRollback>

namespace {

// A count read from a stream must fit in the bytes left, each item taking ItemSize bytes.
void CheckCount(TStream* Stream, int32_t Count, int64_t ItemSize)
{
    // The product is taken in 64 bits, so a huge count cannot wrap round and pass. With 10 bytes
    // left and items of 4 bytes, a count of 2 passes (8 bytes) and 3 throws (12 bytes).
    if (Count < 0 || int64_t(Count) * ItemSize > Stream->Size() - Stream->Position())
        throw EReadError(QStringLiteral("Stream read error"));
}

}  // namespace

// Fields carry no tags or names, so the read order and widths here must match SaveToStream
// exactly. One field out of step shifts everything after it, including the payload of derived
// classes, which follows this one.
void TBaseBookmarkNode::LoadFromStream(TStream* Stream)
{
    TBaseMenuNode::LoadFromStream(Stream);
    Added = StreamReadDouble(Stream);
    BgColor = TColor(StreamReadInteger(Stream));
    Desc = AnsiToWide(StreamReadString(Stream));
}

void TBaseBookmarkNode::SaveToStream(TStream* Stream) const
{
    TBaseMenuNode::SaveToStream(Stream);
    StreamWriteDouble(Stream, Added);
    // The colour goes through a signed 32-bit integer and is cast back on loading, so the default
    // 0x80000005 is negative in the stream yet returns unchanged.
    StreamWriteInteger(Stream, int32_t(BgColor));
    StreamWriteString(Stream, WideToAnsi(Desc));
}

void TBookmarkFolderNode::LoadFromStream(TStream* Stream)
{
    TBaseBookmarkNode2::LoadFromStream(Stream);
    Expanded = StreamReadInteger(Stream) != 0;
}

void TBookmarkFolderNode::SaveToStream(TStream* Stream) const
{
    TBaseBookmarkNode2::SaveToStream(Stream);
    StreamWriteInteger(Stream, Expanded ? 1 : 0);
}

void TBookmarkItemNode::LoadFromStream(TStream* Stream)
{
    TBaseBookmarkNode2::LoadFromStream(Stream);
    Id = StreamReadInteger(Stream);
    Modified = StreamReadDouble(Stream);
    Visited = StreamReadDouble(Stream);
    Href = AnsiToWide(StreamReadString(Stream));
    const int32_t N = StreamReadInteger(Stream);
    // Dropped before the length is looked at, so a record with length 0 leaves the node without an
    // icon even if it had one.
    FreeIcon();
    if (N > 0) {
        // Checked before the buffer is allocated, so a damaged length ends in a read error instead
        // of a huge allocation.
        CheckCount(Stream, N, 1);
        QByteArray Bytes(N, Qt::Uninitialized);
        Stream->ReadBuffer(Bytes.data(), N);
        try {
            GetIcon()->LoadFromBytes(Bytes);
        } catch (...) {
            // The icon object already exists when its bytes are refused. Removing it keeps HasIcon
            // false, and the exception still ends the load.
            FreeIcon();
            throw;
        }
    }
    // This lock is in the file payload of bookmarks but not of folders; a folder's lock travels
    // only in the supplement.
    NavigateLock = StreamReadByte(Stream) != 0;
}

void TBookmarkItemNode::SaveToStream(TStream* Stream) const
{
    TBaseBookmarkNode2::SaveToStream(Stream);
    StreamWriteInteger(Stream, Id);
    StreamWriteDouble(Stream, Modified);
    StreamWriteDouble(Stream, Visited);
    StreamWriteString(Stream, WideToAnsi(Href));
    if (FIcon) {
        // The length goes before the icon; it is known only once the icon is written.
        const int64_t At = Stream->Position();
        // Placeholder that holds the four bytes of the length until the icon's end is known.
        StreamWriteInteger(Stream, -1);
        const QByteArray& Bytes = FIcon->Bytes();
        if (!Bytes.isEmpty())
            Stream->WriteBuffer(Bytes.constData(), int32_t(Bytes.size()));
        // The stream's size marks the icon's end only because the payload is appended at the end
        // of the stream.
        const int64_t End = Stream->Size();
        Stream->SetPosition(At);
        // The 4 is the length field itself. With At 100 and a 50-byte icon, End is 154 and 154 -
        // 100 - 4 gives 50. An icon object without bytes gives 0, which loads as no icon.
        StreamWriteInteger(Stream, int32_t(End - At - 4));
        // Back to the end, or the lock byte below would overwrite the start of the icon.
        Stream->Seek(0, soFromEnd);
    } else {
        StreamWriteInteger(Stream, 0);
    }
    StreamWriteByte(Stream, NavigateLock ? 1 : 0);
}

void TBookmarkAliasNode::LoadFromStream(TStream* Stream)
{
    TBaseBookmarkNode::LoadFromStream(Stream);
    TargetId = StreamReadInteger(Stream);
}

void TBookmarkAliasNode::SaveToStream(TStream* Stream) const
{
    TBaseBookmarkNode::SaveToStream(Stream);
    // Only the number is stored, not the FTarget pointer, so a loaded alias has no target until it
    // is bound by id.
    StreamWriteInteger(Stream, TargetId);
}

// ---------------------------------------------------------------------------------------------
// In-memory supplement

void TBaseBookmarkNode::WriteFullPayload(TStream* Stream) const
{
    StreamWriteInteger(Stream, int32_t(BgColor));
    // Written as wide text; when read, it replaces the Desc that came through the ANSI payload.
    StreamWriteWideString(Stream, Desc);
    StreamWriteInteger(Stream, SortIndex);
}

void TBaseBookmarkNode::ReadFullPayload(TStream* Stream)
{
    BgColor = TColor(StreamReadInteger(Stream));
    Desc = StreamReadWideString(Stream);
    SortIndex = StreamReadInteger(Stream);
}

void TBaseBookmarkNode2::WriteFullPayload(TStream* Stream) const
{
    TBaseBookmarkNode::WriteFullPayload(Stream);
    StreamWriteInteger(Stream, AutoUpdateInterval);
    StreamWriteByte(Stream, NavigateLock ? 1 : 0);
    StreamWriteByte(Stream, Securities);
    StreamWriteByte(Stream, UseOptions ? 1 : 0);
    StreamWriteInteger(Stream, int32_t(Keywords.size()));
    for (int32_t K : Keywords)
        StreamWriteInteger(Stream, K);
}

void TBaseBookmarkNode2::ReadFullPayload(TStream* Stream)
{
    TBaseBookmarkNode::ReadFullPayload(Stream);
    AutoUpdateInterval = StreamReadInteger(Stream);
    NavigateLock = StreamReadByte(Stream) != 0;
    // Keeps the low seven bits: a byte of 0x85 is read as 0x05.
    Securities = StreamReadByte(Stream) & 0x7F;
    UseOptions = StreamReadByte(Stream) != 0;
    const int32_t N = StreamReadInteger(Stream);
    // Must come before the resize, which would otherwise turn a negative count into an enormous
    // size.
    CheckCount(Stream, N, 4);
    Keywords.resize(size_t(N));
    for (int32_t& K : Keywords)
        K = StreamReadInteger(Stream);
}

void TBookmarkItemNode::WriteFullPayload(TStream* Stream) const
{
    TBaseBookmarkNode2::WriteFullPayload(Stream);
    StreamWriteWideString(Stream, Href);
    StreamWriteInteger(Stream, VisitCount);
}

void TBookmarkItemNode::ReadFullPayload(TStream* Stream)
{
    TBaseBookmarkNode2::ReadFullPayload(Stream);
    // Replaces the address read from the ANSI payload, so this has to run after LoadFromStream.
    Href = StreamReadWideString(Stream);
    VisitCount = StreamReadInteger(Stream);
}

void TBookmarkAliasNode::WriteFullPayload(TStream* Stream) const
{
    TBaseBookmarkNode::WriteFullPayload(Stream);
}

void TBookmarkAliasNode::ReadFullPayload(TStream* Stream)
{
    TBaseBookmarkNode::ReadFullPayload(Stream);
}

// ---------------------------------------------------------------------------------------------
// Tree streams

void TBookmarkMenuTree::SaveToStream(TStream* Stream, TCustomNode* Node)
{
    // Comes before any node is written, because an alias is saved by its TargetId alone.
    EnsureAliasIds();
    // Restored on exceptions too; a flag left set would make later in-memory copies go without
    // their supplement.
    QScopedValueRollback<bool> File(FFileStream, true);
    TBaseMenuTree::SaveToStream(Stream, Node);
}

void TBookmarkMenuTree::LoadFromStream(TStream* Stream)
{
    {
        QScopedValueRollback<bool> File(FFileStream, true);
        QScopedValueRollback<std::optional<TDateTime>> Clock(TBaseBookmarkNode::LoadTime(), Now());
        TBaseMenuTree::LoadFromStream(Stream);
    }
    // The file keeps no root data: every special folder is the root and no keyword is known.
    TBookmarkRootNode* R = GetRootNode();
    // Set directly rather than through SetSpecialFolder, so no change event fires.
    for (auto& F : R->FSpecial)
        F = R;
    R->KeywordTree()->Clear();
    // Runs once all nodes are there, since an alias may stand before its bookmark in the stream.
    BindAliases();
}
