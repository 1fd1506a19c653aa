#include "bookmarks/StoreFiles.h"
#include "platform/DamagedFiles.h"
#include "platform/FileContents.h"
#include "platform/WholeFileWriter.h"

#include "RUV/RuvHTTP.h"

#include <QFile>
#include <QFileInfo>

namespace {
// XML stores larger than this are not looked through for bytes that are no text.
constexpr int64_t MaxXMLStoreTextCheck = 64 << 20;
}  // namespace

bool TStoreFile::Load(const QString& FileName, const std::function<bool(TStream* Stream)>& Read)
{
    const QString Full = QFileInfo(FileName).absoluteFilePath();
    if (FDamagedFile == Full)
        FDamagedFile.clear();
    FLoadError.clear();
    if (!QFileInfo::exists(FileName))
        return false;
    bool Complete = false;
    try {
        TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
        Complete = Read(&File);
        if (!Complete)
            FLoadError = QStringLiteral("\"%1\" was not read completely").arg(FileName);
    } catch (const Exception& E) {
        FLoadError = E.Message();
    }
    if (!Complete) {
        FDamagedFile = Full;
        NoteDamagedFile(FileName, FLoadError);
    }
    return Complete;
}

void TStoreFile::Save(const QString& FileName, const QByteArray& Bytes)
{
    Save(FileName, [&Bytes](const QString& Name) { return FileHolds(Name, Bytes); }, [&Bytes] { return Bytes; });
}

void TStoreFile::Save(const QString& FileName, const std::function<bool(const QString& FileName)>& Holds,
                      const std::function<QByteArray()>& Make)
{
    const QString Full = QFileInfo(FileName).absoluteFilePath();
    // A store that has not changed since it was read or written is not written again: the file
    // keeps its inode and times, and nothing of it needs keeping aside.
    if (Holds(FileName)) {
        NoteFileRead(FileName);
        if (FDamagedFile == Full)
            FDamagedFile.clear();
        return;
    }
    // What could not be read is kept for the user to recover by hand.
    KeepDamagedFile(FileName);
    // A save cut off by a kill leaves its temporary file beside the store; this one replaces it.
    RemoveStaleSaveTemporaries(FileName);
    SaveWholeFile(FileName, Make());
    NoteFileWritten(FileName);
    if (FDamagedFile == Full)
        FDamagedFile.clear();
}

bool TStoreFile::LoadXMLTree(TCustomTree* Tree, const QString& FileName)
{
    Tree->Clear();
    TMemoryStream Bytes;
    const bool Read = Load(FileName, [Tree, &Bytes](TStream* S) {
        Bytes.LoadFromStream(S);
        Bytes.SetPosition(0);
        // A file cut short keeps the elements that closed before the cut (so what was read is
        // what is written back); it did not read whole all the same.
        return Tree->LoadClosedElementsFromXMLStream(&Bytes);
    });
    // The reader passes over what is no text (a NUL, bytes of no character set): such a file
    // is kept aside before the next save all the same.
    if (Read)
        CheckTextBytes(FileName, Bytes.Bytes());
    return Read;
}

void TStoreFile::SaveXMLTree(TCustomTree* Tree, const QString& FileName)
{
    TMemoryStream Data;
    TXMLWriteTarget Target(FileName);
    Tree->SaveToXMLStream(&Data);
    Save(FileName, Data.Bytes());
}

TXMLNode* ReadXMLDocument(TStream* Stream, TXMLTree* XML, bool& Complete)
{
    // The reader passes over what is no text (a NUL, bytes of no character set): a file that
    // holds such bytes did not read whole either.
    const int64_t Start = Stream->Position();
    const int64_t Size = Stream->Size() - Start;
    if (Size > 0 && Size <= MaxXMLStoreTextCheck) {
        QByteArray Bytes(qsizetype(Size), Qt::Uninitialized);
        Bytes.resize(Stream->Read(Bytes.data(), int32_t(Size)));
        if (!TextFileDamage(Bytes).isEmpty())
            Complete = false;
        Stream->Seek(Start, soFromBeginning);
    }
    try {
        XML->LoadFromStream(Stream);
    } catch (const Exception&) {
        Complete = false;
    }
    // The reader takes elements still open at the end as they are: that is how a file cut
    // short shows.
    if (XML->EndedOpen())
        Complete = false;
    TXMLNode* Document = nullptr;
    if (!XML->FindElement(QStringLiteral("document"), nullptr, Document, fsChildren))
        return nullptr;
    return Document;
}

std::vector<TXMLNode*> ChildElements(const TXMLNode* Node)
{
    std::vector<TXMLNode*> Result;
    const int Count = Node->ChildCount();
    for (int I = 0; I < Count; ++I) {
        TXMLNode* C = Node->XMLChildren(I);
        if (C->TagData()->Kind == tkElement && !C->TagData()->IsEndTag)
            Result.push_back(C);
    }
    return Result;
}

std::vector<TXMLNode*> ClosedChildElements(const TXMLTree* XML, const TXMLNode* Node)
{
    std::vector<TXMLNode*> Result = ChildElements(Node);
    std::erase_if(Result, [XML](const TXMLNode* E) { return XML->LeftOpen(E); });
    return Result;
}

QString ElementText(const TXMLNode* Element)
{
    const TTagData* T = Element->TagData();
    return T->Empty ? QString() : DecodeHTMLEntities(T->Text);
}

QString ElementAttribute(const TXMLNode* Element, const QString& Name)
{
    return DecodeHTMLEntities(Element->TagData()->GetAttribute(Name));
}
