/*
 * Holds a list of strings, each with an object pointer beside it, and turns it to and from text,
 * delimited lines and files. Edits call Changing before and Changed after touching FItems, and an
 * update count silences both until the outermost EndUpdate. While FSorted is set, the items must
 * stay ordered by CompareStrings, since Find halves the range on that order; AddObject takes its
 * insertion point from Find, while SetStrings and InsertObject are refused. Loading decodes bytes
 * and splits the text into items; saving joins them as UTF-16 behind a byte-order mark.
 */
#include "platform/WideStrings.h"

#include "platform/DamagedFiles.h"
#include "platform/CodePage.h"
#include "platform/QuickSort.h"

#include "platform/WholeFileWriter.h"

#include <cstring>

namespace {
const QString SListIndexError = QStringLiteral("List index out of bounds (%1)");
const QString SDuplicateString = QStringLiteral("String list does not allow duplicates");
const QString SSortedListError = QStringLiteral("Operation not allowed on sorted string list");
}

void TWideStringList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EStringListError(SListIndexError.arg(Index));
}

const QString& TWideStringList::Strings(int Index) const
{
    CheckIndex(Index);
    return FItems[size_t(Index)].S;
}

// Text written through this reference causes no OnChanging or OnChange and meets no sorted check;
// SetStrings does both.
QString& TWideStringList::operator[](int Index)
{
    CheckIndex(Index);
    return FItems[size_t(Index)].S;
}

void TWideStringList::SetStrings(int Index, const QString& S)
{
    if (FSorted)
        throw EStringListError(SSortedListError);
    CheckIndex(Index);
    Changing();
    FItems[size_t(Index)].S = S;
    Changed();
}

void* TWideStringList::Objects(int Index) const
{
    CheckIndex(Index);
    return FItems[size_t(Index)].Obj;
}

void TWideStringList::SetObjects(int Index, void* Obj)
{
    CheckIndex(Index);
    Changing();
    FItems[size_t(Index)].Obj = Obj;
    Changed();
}

int TWideStringList::AddObject(const QString& S, void* Obj)
{
    int Index = Count();
    if (FSorted) {
        // Find leaves the insertion point in Index whether or not S is there. Into a, c, e the
        // string d goes at 2; with dupAccept an equal string goes in front of those already
        // present.
        if (Find(S, Index)) {
            if (Duplicates == dupIgnore)
                return Index;
            if (Duplicates == dupError)
                throw EStringListError(SDuplicateString);
        }
    }
    Changing();
    FItems.insert(FItems.begin() + Index, Item{S, Obj});
    Changed();
    return Index;
}

void TWideStringList::InsertObject(int Index, const QString& S, void* Obj)
{
    if (FSorted)
        throw EStringListError(SSortedListError);
    if (Index < 0 || Index > Count())
        throw EStringListError(SListIndexError.arg(Index));
    Changing();
    FItems.insert(FItems.begin() + Index, Item{S, Obj});
    Changed();
}

void TWideStringList::Delete(int Index)
{
    CheckIndex(Index);
    Changing();
    FItems.erase(FItems.begin() + Index);
    Changed();
}

void TWideStringList::Clear()
{
    if (FItems.empty())
        return;
    Changing();
    FItems.clear();
    Changed();
}

void TWideStringList::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
    Changed();
}

void TWideStringList::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    Changing();
    Item It = FItems[size_t(CurIndex)];
    FItems.erase(FItems.begin() + CurIndex);
    // NewIndex counts in the list without the item: moving 0 to 2 in a, b, c, d leaves b, c, d,
    // then gives b, c, a, d.
    FItems.insert(FItems.begin() + NewIndex, It);
    Changed();
}

void TWideStringList::AddStrings(const TWideStringList& Other)
{
    BeginUpdate();
    for (const Item& It : Other.FItems)
        AddObject(It.S, It.Obj);
    EndUpdate();
}

void TWideStringList::AddStrings(const QStringList& Other)
{
    BeginUpdate();
    for (const QString& S : Other)
        Add(S);
    EndUpdate();
}

void TWideStringList::Assign(const TWideStringList& Other)
{
    // Without this, Clear would empty the list that is to be copied.
    if (&Other == this)
        return;
    BeginUpdate();
    Clear();
    FItems = Other.FItems;
    if (FSorted)
        Sort();
    Changed();
    EndUpdate();
}

int TWideStringList::CompareStrings(const QString& S1, const QString& S2) const
{
    return QString::compare(S1, S2, FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

int TWideStringList::IndexOf(const QString& S) const
{
    if (FSorted) {
        int Index;
        return Find(S, Index) ? Index : -1;
    }
    for (int I = 0; I < Count(); ++I)
        if (CompareStrings(FItems[size_t(I)].S, S) == 0)
            return I;
    return -1;
}

int TWideStringList::IndexOfObject(const void* Obj) const
{
    for (int I = 0; I < Count(); ++I)
        if (FItems[size_t(I)].Obj == Obj)
            return I;
    return -1;
}

int TWideStringList::IndexOfName(const QString& Name) const
{
    for (int I = 0; I < Count(); ++I) {
        const QString& S = FItems[size_t(I)].S;
        const qsizetype P = S.indexOf(NameValueSeparator);
        if (P >= 0 && CompareStrings(S.left(P), Name) == 0)
            return I;
    }
    return -1;
}

bool TWideStringList::Find(const QString& S, int& Index) const
{
    bool Result = false;
    int L = 0, H = Count() - 1;
    while (L <= H) {
        const int I = (L + H) >> 1;
        const int C = CompareStrings(FItems[size_t(I)].S, S);
        if (C < 0)
            L = I + 1;
        else {
            H = I - 1;
            if (C == 0) {
                Result = true;
                if (Duplicates != dupAccept)
                    L = I;
            }
        }
    }
    Index = L;
    return Result;
}

QString TWideStringList::Names(int Index) const
{
    const QString& S = Strings(Index);
    const qsizetype P = S.indexOf(NameValueSeparator);
    return P >= 0 ? S.left(P) : QString();
}

QString TWideStringList::Values(const QString& Name) const
{
    const int I = IndexOfName(Name);
    return I >= 0 ? ValueFromIndex(I) : QString();
}

QString TWideStringList::ValueFromIndex(int Index) const
{
    const QString& S = Strings(Index);
    const qsizetype P = S.indexOf(NameValueSeparator);
    // Cut at the first separator: with '=' as the separator, "a=b=c" has the name "a" and the
    // value "b=c".
    return P >= 0 ? S.mid(P + 1) : QString();
}

void TWideStringList::SetValues(const QString& Name, const QString& Value)
{
    const int I = IndexOfName(Name);
    if (!Value.isEmpty()) {
        const QString Entry = Name + NameValueSeparator + Value;
        if (I < 0)
            Add(Entry);
        else {
            Changing();
            FItems[size_t(I)].S = Entry;
            Changed();
        }
    } else if (I >= 0) {
        Delete(I);
    }
}

QString TWideStringList::Text() const
{
    QString Result;
    for (const Item& It : FItems) {
        Result += It.S;
        // The last item ends with a line break too, so a trailing empty item survives SetText:
        // "a", "" gives two breaks after a.
        Result += QStringLiteral("\r\n");
    }
    return Result;
}

void TWideStringList::SetText(const QString& S)
{
    BeginUpdate();
    Clear();
    qsizetype Start = 0;
    const qsizetype N = S.size();
    qsizetype I = 0;
    while (I < N) {
        const QChar C = S[I];
        if (C == u'\r' || C == u'\n') {
            Add(S.mid(Start, I - Start));
            if (C == u'\r' && I + 1 < N && S[I + 1] == u'\n')
                ++I;
            Start = I + 1;
        }
        ++I;
    }
    if (Start < N)
        Add(S.mid(Start));
    EndUpdate();
}

QString TWideStringList::DelimitedText(QChar Delimiter, QChar Quote) const
{
    // A lone empty string is written as two quotes; an empty result would be read back as a list
    // without items.
    if (Count() == 1 && FItems[0].S.isEmpty())
        return QString(Quote) + Quote;
    QString Result;
    for (int I = 0; I < Count(); ++I) {
        const QString& S = FItems[size_t(I)].S;
        bool NeedQuote = false;
        for (QChar C : S)
            if (C.unicode() <= u' ' || C == Quote || C == Delimiter) {
                NeedQuote = true;
                break;
            }
        if (I > 0)
            Result += Delimiter;
        if (NeedQuote) {
            QString Q = S;
            // Quotes inside are doubled so that SetDelimitedText can tell them from the closing
            // one: c"d becomes "c""d".
            Q.replace(Quote, QString(Quote) + Quote);
            Result += Quote + Q + Quote;
        } else {
            Result += S;
        }
    }
    return Result;
}

// Blanks outside quotes part items just as the delimiter does: a b,c gives three. Two delimiters
// in a row give an empty item between them.
void TWideStringList::SetDelimitedText(const QString& S, QChar Delimiter, QChar Quote)
{
    BeginUpdate();
    Clear();
    const qsizetype N = S.size();
    qsizetype P = 0;
    auto SkipBlanks = [&] {
        while (P < N && S[P].unicode() >= 1 && S[P].unicode() <= u' ')
            ++P;
    };
    SkipBlanks();
    while (P < N) {
        QString Item;
        if (S[P] == Quote) {
            ++P;
            while (P < N) {
                if (S[P] == Quote) {
                    if (P + 1 < N && S[P + 1] == Quote) {
                        Item += Quote;
                        P += 2;
                        continue;
                    }
                    ++P;
                    break;
                }
                Item += S[P++];
            }
        } else {
            const qsizetype Start = P;
            while (P < N && S[P].unicode() > u' ' && S[P] != Delimiter)
                ++P;
            Item = S.mid(Start, P - Start);
        }
        Add(Item);
        SkipBlanks();
        if (P < N && S[P] == Delimiter) {
            ++P;
            SkipBlanks();
            // A delimiter at the end stands before one more, empty item: "a," gives "a" and "".
            // The loop would end without adding it.
            if (P >= N)
                Add(QString());
        }
    }
    EndUpdate();
}

QString TWideStringList::CommaText() const { return DelimitedText(u',', u'"'); }
void TWideStringList::SetCommaText(const QString& S) { SetDelimitedText(S, u',', u'"'); }

void TWideStringList::SetSorted(bool Value)
{
    if (FSorted == Value)
        return;
    // The items are put in order before Find may rely on the flag; switching it off leaves them as
    // they lie. Equal strings already in the list stay.
    if (Value)
        Sort();
    FSorted = Value;
}

void TWideStringList::SetCaseSensitive(bool Value)
{
    if (FCaseSensitive == Value)
        return;
    FCaseSensitive = Value;
    // The case rule is part of the order; without a new sort Find's halving could miss strings
    // that are there.
    if (FSorted)
        Sort();
}

void TWideStringList::Sort()
{
    CustomSort([](TWideStringList* List, int A, int B) {
        return List->CompareStrings(List->FItems[size_t(A)].S, List->FItems[size_t(B)].S);
    });
}

void TWideStringList::CustomSort(const TCompare& Compare)
{
    if (Count() <= 1)
        return;
    Changing();
    // Compare gets positions, not strings, and whole items are swapped in place, so a position may
    // hold another item after a swap, and objects stay with their strings.
    QuickSortRange(
        0, Count() - 1, [&](int A, int B) { return Compare(this, A, B); },
        [this](int A, int B) { std::swap(FItems[size_t(A)], FItems[size_t(B)]); });
    Changed();
}

void TWideStringList::Changing()
{
    if (FUpdateCount == 0 && OnChanging)
        OnChanging(this);
}

void TWideStringList::Changed()
{
    if (FUpdateCount == 0 && OnChange)
        OnChange(this);
}

void TWideStringList::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TWideStringList::LoadFromFile(const QString& FileName)
{
    TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&F);
}

// Byte-order marks decide first. Without one, bytes that pass IsUTF8Text are read as UTF-8 and the
// rest goes through AnsiToWide.
QString DecodeTextBytes(const QByteArray& Data)
{
    QString Text;
    if (Data.startsWith("\xFF\xFE"))
        // The units as they stand: a first line beginning with U+FEFF or U+FFFE is text, not a
        // second byte-order mark.
        Text = QString(reinterpret_cast<const QChar*>(Data.constData() + 2), (Data.size() - 2) / 2);
    else if (Data.startsWith("\xFE\xFF")) {
        // The bytes of each pair trade places, so that the data can then be read as the FF FE form
        // is: 00 41 becomes 41 00, the letter A. The division below drops an odd last byte.
        QByteArray Swapped = Data.mid(2);
        for (qsizetype I = 0; I + 1 < Swapped.size(); I += 2)
            std::swap(Swapped[I], Swapped[I + 1]);
        Text = QString(reinterpret_cast<const QChar*>(Swapped.constData()), Swapped.size() / 2);
    } else if (Data.startsWith("\xEF\xBB\xBF"))
        Text = QString::fromUtf8(QByteArrayView(Data).sliced(3));
    else if (IsUTF8Text(Data))
        Text = QString::fromUtf8(Data);
    else
        Text = AnsiToWide(Data);
    // A NUL or a lone surrogate is no part of a line's text, only of a damaged file: dropped
    // (the surrogate becomes U+FFFD), so the next save writes text again. The units are read
    // through a plain pointer; only a lone surrogate is written.
    Text.remove(QChar(0));
    const QChar* Units = Text.constData();
    const qsizetype N = Text.size();
    for (qsizetype I = 0; I < N; ++I) {
        // Passed over four units at a time while none of them is a surrogate (D800-DFFF): a lane
        // of V is zero exactly for a surrogate, and the test is true when any lane is zero.
        for (uint64_t W; I + 4 <= N; I += 4) {
            std::memcpy(&W, Units + I, sizeof W);
            // The mask keeps the top five bits of a unit: D83D gives D800 and a lane of 0, while
            // 0041 gives 0 and a lane of D800.
            const uint64_t V = (W & 0xF800F800F800F800ull) ^ 0xD800D800D800D800ull;
            if ((V - 0x0001000100010001ull) & ~V & 0x8000800080008000ull)
                break;
        }
        if (I >= N)
            break;
        if (!Units[I].isSurrogate())
            continue;
        if (Units[I].isHighSurrogate() && I + 1 < Text.size() && Units[I + 1].isLowSurrogate())
            ++I;
        else {
            Text[I] = QChar::ReplacementCharacter;
            // Writing through Text[I] may detach the string and move its units, so the old pointer
            // must not be used further.
            Units = Text.constData();
        }
    }
    return Text;
}

void TWideStringList::LoadFromStream(TStream* Stream)
{
    const int64_t Size = Stream->Size() - Stream->Position();
    QByteArray Data;
    Data.resize(qsizetype(std::max<int64_t>(Size, 0)));
    // Loads from the current position on. Read may deliver fewer bytes than asked; the second
    // resize cuts off the unfilled rest.
    if (!Data.isEmpty())
        Data.resize(Stream->Read(Data.data(), int32_t(Data.size())));
    SetText(DecodeTextBytes(Data));
}

void TWideStringList::SaveToFile(const QString& FileName) const
{
    const QString T = Text();
    QByteArray Bytes("\xFF\xFE", 2);
    // The size is in bytes, two for each UTF-16 unit. The units go out as they lie in memory, and
    // DecodeTextBytes takes them back the same way under the FF FE mark.
    Bytes.append(reinterpret_cast<const char*>(T.utf16()), T.size() * 2);
    SaveStateFile(FileName, Bytes);
}

void TWideStringList::SaveToStream(TStream* Stream) const
{
    const QString T = Text();
    Stream->WriteBuffer("\xFF\xFE", 2);
    Stream->WriteBuffer(T.utf16(), int32_t(T.size() * 2));
}

// The object pointers are left behind, so FromStringList does not restore them.
QStringList TWideStringList::ToStringList() const
{
    QStringList L;
    L.reserve(Count());
    for (const Item& It : FItems)
        L.append(It.S);
    return L;
}

TWideStringList TWideStringList::FromStringList(const QStringList& L)
{
    TWideStringList R;
    R.AddStrings(L);
    return R;
}
