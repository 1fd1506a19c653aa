#pragma once
// The dialog that lets the user choose where the data folder goes.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TformSelectDataPath : public QDialog {
    Q_OBJECT
public:
    explicit TformSelectDataPath(QWidget* Parent = nullptr);

    // Shown above the choice when the last one could not be used; hidden when empty.
    void SetError(const QString& Error);

    QLabel* labelMessage;
    QLabel* labelError;
    QRadioButton* checkExePath;
    QLineEdit* labelExePath;
    QRadioButton* checkDataPath;
    QLineEdit* labelDataPath;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};
