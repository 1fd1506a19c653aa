#pragma once
// A list of regular expressions kept compiled for the text list it was built from. A pattern
// that does not compile is skipped with one warning per compilation, so a bad line of a list
// file neither stops the others nor raises at every test.

#include <QRegularExpression>
#include <QStringList>
#include <vector>

class TWideStringList;

class TPatternList {
public:
    // Whether one pattern of Source matches anywhere in Text; recompiles when Source changed.
    bool Matches(const TWideStringList& Source, const QString& Text);
    int InvalidCount() const { return FInvalid; }

private:
    void Compile(const QStringList& Lines);
    QStringList FSource;
    bool FCompiled = false;
    int FInvalid = 0;
    std::vector<QRegularExpression> FPatterns;
};
