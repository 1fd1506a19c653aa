/*
 * Builds a modeless window that shows the state of a search and takes the wish to stop it. The
 * caller feeds the labels through SetFindingText and AddSample and reads Aborted(). The button and
 * Escape only set that flag, which is never cleared, so each search needs a new dialog.
 */
#include "browser/pages/ProgressDialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TformProgressDialog::TformProgressDialog(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("formProgressDialog"));
    setWindowTitle(QStringLiteral("検索中..."));
    // Only the title bar is asked for, without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    auto* Group = new QGroupBox(QStringLiteral("ドキュメントを検索しています"), this);
    auto* Form = new QFormLayout(Group);
    labelFindingText = new QLabel(Group);
    labelFindingText->setObjectName(QStringLiteral("labelFindingText"));
    labelMatchCount = new QLabel(QStringLiteral("0"), Group);
    labelMatchCount->setObjectName(QStringLiteral("labelMatchCount"));
    labelSample = new QLabel(Group);
    labelSample->setObjectName(QStringLiteral("labelSample"));
    // Samples and search text may hold markup, which must appear as typed.
    labelSample->setTextFormat(Qt::PlainText);
    labelFindingText->setTextFormat(Qt::PlainText);
    Form->addRow(QStringLiteral("検索中の文字列:"), labelFindingText);
    Form->addRow(QStringLiteral("見つけた数:"), labelMatchCount);
    Form->addRow(labelSample);
    btnAbort = new QPushButton(QStringLiteral("中止"), this);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    // A click is delivered only while events are processed, so a search that blocks the event loop
    // does not see it.
    connect(btnAbort, &QPushButton::clicked, this, [this] { FAborted = true; });
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(Group);
    Layout->addWidget(btnAbort, 0, Qt::AlignHCenter);
    setMinimumWidth(320);
}

void TformProgressDialog::SetFindingText(const QString& Text)
{
    labelFindingText->setText(Text);
}

void TformProgressDialog::AddSample(const QString& Text)
{
    labelSample->setText(Text);
    // Counts before showing, so the first sample displays 1.
    labelMatchCount->setText(QString::number(++FMatchCount));
}

// Escape is the cancel button.
void TformProgressDialog::reject()
{
    // The base method is not called, so the window stays open until its owner hides or deletes it.
    FAborted = true;
}
