/*
 * Keeps compiled patterns in step with a text list by comparing its lines at each test, so an
 * edited list takes effect at the next Matches call without any notice.
 */
#include "browser/pages/PatternList.h"

#include "platform/WideStrings.h"

#include <QtGlobal>

bool TPatternList::Matches(const TWideStringList& Source, const QString& Text)
{
    QStringList Lines;
    Lines.reserve(Source.Count());
    for (int I = 0; I < Source.Count(); ++I)
        Lines.append(Source.Strings(I));
    // Order counts as well: swapped lines cause a new compilation.
    if (!FCompiled || Lines != FSource)
        Compile(Lines);
    for (const QRegularExpression& R : FPatterns)
        if (R.match(Text).hasMatch())
            return true;
    return false;
}

void TPatternList::Compile(const QStringList& Lines)
{
    FSource = Lines;
    FCompiled = true;
    FInvalid = 0;
    FPatterns.clear();
    for (const QString& Line : Lines) {
        // An empty pattern would match every text.
        if (Line.isEmpty())
            continue;
        QRegularExpression R(Line);
        if (!R.isValid()) {
            ++FInvalid;
            qWarning("skipped invalid pattern %s: %s", qPrintable(Line), qPrintable(R.errorString()));
            continue;
        }
        // The patterns are tested repeatedly, so the optimizing cost is paid once here.
        R.optimize();
        FPatterns.push_back(std::move(R));
    }
}
