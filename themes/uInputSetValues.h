#pragma once
// The value-set input: which items of a Set value are ticked, and the value the ticks give.
// A stored value is split at "," and each part trimmed; an item is ticked when a part equals
// it ignoring letter case (as the processors' word lists read it), so "AB" does not tick "A".

#include <QString>

#include <vector>

class TWideStringList;

// One flag per item of Items.
std::vector<bool> TickedSetItems(const TWideStringList& Items, const QString& Value);
// The ticked items in list order, joined with ", ".
QString JoinSetItems(const TWideStringList& Items, const std::vector<bool>& Ticked);
// The outcome of OK: Value becomes the joined ticks; true when that changed it (letter case
// counting).
bool AcceptSetItems(const TWideStringList& Items, const std::vector<bool>& Ticked, QString& Value);
