#pragma once
// The table that gives the user-editable actions of the main window and of the bookmark editor
// their shortcut keys and mouse gestures, and its files DefaultShortCut.ini (the shipped
// defaults, copied into the data folder) and ShortCut.ini (the user's assignments). Shortcuts
// are pushed into the actions by Apply; gestures stay in the table and are looked up by the
// gesture handler with the current (possibly edited) values.
//
// The file form: UTF-16LE with the mark FF FE, lines ended by CR LF; per category (ascending)
// a header "//" + 60 "=" + " " + category, then "caption | name | shortcut | gesture" per
// action (ascending by name; gesture names joined by "," or "(none)"), then an empty line.
// Reading is tolerant of hand edits: an empty or "/" line, a line of fewer than three fields,
// an unknown name and an unreadable key text are skipped (the last two logged), "-" keeps the
// shortcut as it is.

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QAction;

struct TActionItem {
    QAction* Action = nullptr;
    QString AppliedGesture;
    QKeySequence AppliedShortCut;
    QString Gesture;
    QKeySequence ShortCut;
};

using TActionList = QList<QAction*>;

class TShortCutManager {
public:
    // What the table reads of an action: its tag bits (shortcut / gesture editable) and its
    // category. By default the command table's row of the action's name answers, else the
    // action's "Tag" and "Category" properties (the bookmark editor's actions).
    static uint32_t ActionTag(const QAction* Action);
    static QString ActionCategory(const QAction* Action);

    // One item per taking-part action of each list, in list order; shortcuts from the actions,
    // gestures empty.
    void BuildItems(const std::vector<TActionList>& Lists);
    TActionItem* FindByAction(const QAction* Action);
    // The first item whose current gesture is Gesture; absent for none or an empty text.
    QAction* FindByGesture(const QString& Gesture) const;
    // The first item other than Except whose current shortcut is ShortCut (none never matches).
    QAction* FindByShortCut(const QKeySequence& ShortCut, const QAction* Except = nullptr) const;

    // Reads the file's bytes (the character set from its mark). Lines that do not read are
    // skipped; the number of skipped lines naming an unknown action or key is logged.
    void LoadFromBytes(const QByteArray& Bytes);
    // Raises EFOpenError when the file cannot be read.
    void LoadFromFile(const QString& FileName);
    // The file's text as SaveToFile writes it.
    QByteArray SaveToBytes() const;
    // Written atomically; raises on a write failure, the old file then stays as it was.
    void SaveToFile(const QString& FileName) const;

    bool Modified() const;
    void Apply(const std::vector<TActionList>& Lists);
    void Revert();

    std::vector<TActionItem>& Items() { return FItems; }
    const std::vector<TActionItem>& Items() const { return FItems; }

private:
    void ReadLine(const QString& Line, int& Skipped);

    std::vector<TActionItem> FItems;
    QHash<const QAction*, size_t> FIndex;
};
