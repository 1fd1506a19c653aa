#pragma once
// Addresses found in a text (the clipboard, a page's selected text, dropped text) and the links
// of a selection that are worth opening as pages.

#include <QString>
#include <QStringList>

// Appends every address found in Text to List, in order, unless List holds it already. A scheme
// other than http, https and ftp (a misspelt "ttp", a bare "://") becomes http.
void ExtractURLs(const QString& Text, QStringList& List);

// One link of a selection, reported with its text ("<IMG>" for an image): appended to List
// unless it is an image, an e-mail address or in List already. Answers whether it was added.
bool CollectLink(QStringList& List, const QString& URL, const QString& Text);
