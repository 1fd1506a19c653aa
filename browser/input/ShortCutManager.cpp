/*
 * Holds the editable shortcuts and gestures in FItems, current values beside applied ones, and
 * converts that table to and from its text file. BuildItems has to run before a load, because
 * reading fills in existing items and creates none. Loading sets both values, edits made through
 * Items change the current one, and then Apply brings the applied value up to it or Revert goes
 * back. FIndex maps an action to its position in FItems.
 */
#include "browser/input/ShortCutManager.h"
#include "platform/DamagedFiles.h"
#include "platform/WholeFileWriter.h"

#include "browser/commands/CommandTable.h"
#include "browser/input/MouseGestureManager.h"
#include "browser/input/ShortCutText.h"

#include "RUV/RuvStringReader.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <QAction>
#include <QFile>
#include <QLoggingCategory>
#include <map>

namespace {

Q_LOGGING_CATEGORY(lcShortCuts, "wendlarix.shortcuts")

// A line longer than this is no line of the table; the whole file is bounded by its reader.
constexpr int MaxLineLength = 4096;

// Read as empty in both the shortcut and the gesture column; an empty shortcut is written as an
// empty field instead.
const QString SNone = QStringLiteral("(none)");

}  // namespace

// An action with neither a table row nor a "Tag" property yields 0, since an invalid QVariant
// converts to 0, and BuildItems then leaves it out.
uint32_t TShortCutManager::ActionTag(const QAction* Action)
{
    if (const TCommandDef* D = FindCommandDef(Action->objectName()))
        return D->Tag;
    return Action->property("Tag").toUInt();
}

QString TShortCutManager::ActionCategory(const QAction* Action)
{
    if (const TCommandDef* D = FindCommandDef(Action->objectName()))
        return D->CategoryText();
    return Action->property("Category").toString();
}

void TShortCutManager::BuildItems(const std::vector<TActionList>& Lists)
{
    FItems.clear();
    FIndex.clear();
    for (const TActionList& List : Lists)
        for (QAction* A : List) {
            if (!A || FIndex.contains(A) || !(ActionTag(A) & (CommandTagShortCut | CommandTagGesture)))
                continue;
            TActionItem Item;
            Item.Action = A;
            Item.ShortCut = Item.AppliedShortCut = A->shortcut();
            // The size before push_back is the position the new item gets, 0 for the first. A
            // position survives the growth of the vector; a pointer might not.
            FIndex.insert(A, FItems.size());
            FItems.push_back(Item);
        }
}

TActionItem* TShortCutManager::FindByAction(const QAction* Action)
{
    const auto It = FIndex.constFind(Action);
    return It == FIndex.cend() ? nullptr : &FItems[*It];
}

QAction* TShortCutManager::FindByGesture(const QString& Gesture) const
{
    // Items without a gesture hold an empty text, so an empty query would otherwise return the
    // first of them.
    if (Gesture.isEmpty())
        return nullptr;
    for (const TActionItem& I : FItems)
        if (I.Gesture == Gesture)
            return I.Action;
    return nullptr;
}

QAction* TShortCutManager::FindByShortCut(const QKeySequence& ShortCut, const QAction* Except) const
{
    if (ShortCut.isEmpty())
        return nullptr;
    for (const TActionItem& I : FItems)
        if (I.Action != Except && I.ShortCut == ShortCut)
            return I.Action;
    return nullptr;
}

void TShortCutManager::ReadLine(const QString& Line, int& Skipped)
{
    if (Line.isEmpty() || Line.startsWith(u'/') || Line.size() > MaxLineLength)
        return;
    // With "Copy | actCopy | Ctrl+C | (none)", field 1 picks the item, field 2 becomes its
    // shortcut and field 3 empties its gesture, as far as its tag bits allow. With three fields
    // the gesture stays as it was.
    QStringList Fields = Line.split(u'|');
    if (Fields.size() < 3)
        return;
    for (QString& F : Fields)
        F = F.trimmed();
    // Exact names only; the first match in list order when two lists share a name.
    TActionItem* Item = nullptr;
    for (TActionItem& I : FItems)
        if (I.Action->objectName() == Fields[1]) {
            Item = &I;
            break;
        }
    if (!Item) {
        ++Skipped;
        return;
    }
    const uint32_t Tag = ActionTag(Item->Action);
    if ((Tag & CommandTagShortCut) && Fields[2] != u"-") {
        QKeySequence S;
        if (!Fields[2].isEmpty() && Fields[2] != SNone) {
            S = ShortCutFromFileText(Fields[2]);
            if (S.isEmpty())
                ++Skipped;
        }
        // The applied value is set too, so loaded text does not count as an edit. The QAction
        // keeps its old key until Apply runs.
        Item->ShortCut = Item->AppliedShortCut = S;
    }
    if (Fields.size() > 3 && (Tag & CommandTagGesture)) {
        const QString G = Fields[3] == SNone ? QString() : TMouseGestureManager::NamesToGesture(Fields[3]);
        Item->Gesture = Item->AppliedGesture = G;
    }
}

// Lines are laid over the table in file order: an item without a line keeps its values, and a
// later line for the same name overrides an earlier one.
void TShortCutManager::LoadFromBytes(const QByteArray& Bytes)
{
    TMemoryStream Stream(Bytes);
    TStringReader Reader;
    Reader.Open(&Stream);
    int Skipped = 0;
    while (!Reader.Eof())
        ReadLine(Reader.ReadLine(), Skipped);
    if (Skipped > 0)
        qCInfo(lcShortCuts) << Skipped << "lines of the shortcut table name no action or no key; skipped";
}

void TShortCutManager::LoadFromFile(const QString& FileName)
{
    QFile F(FileName);
    // The table is a few hundred lines; a file far larger is none of ours.
    if (!F.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, F.errorString()));
    if (F.size() > 4 * 1024 * 1024)
        throw EFOpenError(QStringLiteral("File \"%1\" is too large for a shortcut table").arg(FileName));
    NoteFileRead(FileName);
    const QByteArray Bytes = F.readAll();
    // A table cut short reads as far as it goes; the next save keeps the file aside first.
    CheckTextBytes(FileName, Bytes);
    LoadFromBytes(Bytes);
}

QByteArray TShortCutManager::SaveToBytes() const
{
    // Categories and, in each, names ascending (exact, code-point order).
    std::map<QString, std::map<QString, const TActionItem*>> Groups;
    // Within a category emplace keeps the first item of a name, in line with the first match
    // ReadLine takes.
    for (const TActionItem& I : FItems)
        Groups[ActionCategory(I.Action)].emplace(I.Action->objectName(), &I);
    QString Text;
    for (const auto& [Category, Items] : Groups) {
        Text += QStringLiteral("//") + QString(60, u'=') + u' ' + Category + QStringLiteral("\r\n");
        for (const auto& [Name, I] : Items) {
            const QString Gesture = TMouseGestureManager::GestureToNames(I->Gesture, true);
            // The four-argument arg fills the places in one pass, so a caption containing "%2"
            // comes out unchanged.
            Text += QStringLiteral("%1 | %2 | %3 | %4\r\n")
                        .arg(I->Action->text(), Name, ShortCutFileText(I->ShortCut), Gesture.isEmpty() ? SNone : Gesture);
        }
        Text += QStringLiteral("\r\n");
    }
    // After the mark, the low byte of a UTF-16 unit goes first: "A" (0041) becomes 41 00.
    QByteArray Bytes("\xFF\xFE", 2);
    for (QChar C : Text) {
        Bytes.append(char(C.unicode() & 0xFF));
        Bytes.append(char(C.unicode() >> 8));
    }
    return Bytes;
}

void TShortCutManager::SaveToFile(const QString& FileName) const
{
    SaveStateFile(FileName, SaveToBytes());
}

// Compares values instead of recording edits: an item set back to its applied values no longer
// counts as changed.
bool TShortCutManager::Modified() const
{
    for (const TActionItem& I : FItems)
        if (I.ShortCut != I.AppliedShortCut || I.Gesture != I.AppliedGesture)
            return true;
    return false;
}

// Walks the given lists, not FItems, so an edited item whose action is in none of them stays
// modified.
void TShortCutManager::Apply(const std::vector<TActionList>& Lists)
{
    for (const TActionList& List : Lists)
        for (QAction* A : List)
            if (TActionItem* I = A ? FindByAction(A) : nullptr) {
                A->setShortcut(I->ShortCut);
                I->AppliedShortCut = I->ShortCut;
                I->AppliedGesture = I->Gesture;
            }
}

void TShortCutManager::Revert()
{
    for (TActionItem& I : FItems) {
        I.ShortCut = I.AppliedShortCut;
        I.Gesture = I.AppliedGesture;
    }
}
