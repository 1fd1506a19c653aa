#pragma once
// The small window shown while a page search runs: the word being searched, the number of hits
// so far and the last hit's text, and a button that stops the search.

#include <QDialog>

class QLabel;
class QPushButton;

class TformProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit TformProgressDialog(QWidget* Owner);

    void SetFindingText(const QString& Text);
    // Shows Text as the latest hit and counts it.
    void AddSample(const QString& Text);
    bool Aborted() const { return FAborted; }
    int MatchCount() const { return FMatchCount; }

    QLabel* labelFindingText;
    QLabel* labelMatchCount;
    QLabel* labelSample;
    QPushButton* btnAbort;

protected:
    void reject() override;

private:
    bool FAborted = false;
    int FMatchCount = 0;
};
