#include "themes/uInputSetValues.h"

#include "platform/WideStrings.h"
#include "themes/ThemeValueTree.h"

std::vector<bool> TickedSetItems(const TWideStringList& Items, const QString& Value)
{
    QStringList Parts;
    for (const QString& Part : Value.split(u','))
        Parts << TrimControls(Part);
    std::vector<bool> Ticked(size_t(Items.Count()), false);
    for (int I = 0; I < Items.Count(); ++I)
        Ticked[size_t(I)] = Parts.contains(TrimControls(Items.Strings(I)), Qt::CaseInsensitive);
    return Ticked;
}

QString JoinSetItems(const TWideStringList& Items, const std::vector<bool>& Ticked)
{
    QStringList Parts;
    for (int I = 0; I < Items.Count() && size_t(I) < Ticked.size(); ++I)
        if (Ticked[size_t(I)])
            Parts << Items.Strings(I);
    return Parts.join(QStringLiteral(", "));
}

bool AcceptSetItems(const TWideStringList& Items, const std::vector<bool>& Ticked, QString& Value)
{
    const QString Joined = JoinSetItems(Items, Ticked);
    if (Joined == Value)
        return false;
    Value = Joined;
    return true;
}
