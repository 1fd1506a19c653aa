/*
 * Checks the dialog that asks for a preset name and turns it into a file name in a given folder.
 * The name rules and message texts are tested on their own first. The dialog then runs modally
 * while queued timers type names and press its buttons, with a ShowMessage hook giving the answers
 * in place of message boxes. The last test leaves the real message box in place and destroys the
 * owner window while that box is open.
 */
#include "themes/uNamingSaveDialog.h"

#include "support/WhenShown.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

TEST(NamingSaveDialog, NamesAreTrimmedAndThoseThatLeaveTheFolderRefused)
{
    struct Case {
        const char* Name;
        const char* Accepted;  // empty: refused
    };
    // The literal "a\x01" "b" is in two pieces because a hex escape takes every hex digit that
    // follows, and b is one.
    const Case Cases[] = {
        {"  Blue  ", "Blue"}, {"\tテーマ\r\n", "テーマ"}, {"a.b", "a.b"},
        {"", ""}, {"   ", ""}, {"../x", ""}, {"a/b", ""}, {"a\\b", ""}, {"..", ""}, {"a\x01" "b", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        QString Message;
        const QString Name = CheckPresetName(QString::fromUtf8(C.Name), Message);
        EXPECT_EQ(Name, QString::fromUtf8(C.Accepted));
        // A message is set exactly when the name is refused.
        EXPECT_EQ(Message.isEmpty(), !Name.isEmpty());
    }
    // The extension is added after the name; the dot in the folder's own name plays no part.
    EXPECT_EQ(PresetFileName(QStringLiteral("/d/theme.archive/"), QStringLiteral("Blue"), QStringLiteral(".cab")),
              QStringLiteral("/d/theme.archive/Blue.cab"));
    EXPECT_EQ(ReadOnlyPresetMessage(QStringLiteral("Blue")), QStringLiteral("Blueは読み込み専用属性のファイルです。"));
    EXPECT_EQ(ReplacePresetMessage(QStringLiteral("Blue")), QStringLiteral("Blueは存在します。置き換えますか？"));
}

namespace {
// Keeps what the hook was given, so that the order, texts and icons can be checked after the
// dialog has closed.
struct TShownMessage {
    QString Text;
    QString Caption;
    QMessageBox::Icon Icon;
};
} // namespace

// Each press of OK is scripted: the name typed, then the answer to any message it raises. A
// refused name, a read-only file and No to the replace question keep the dialog open; the next
// step then types again.
TEST(NamingSaveDialog, OkAcceptsTrimmedNamesAndKeepsTheDialogOnRefusal)
{
    QTemporaryDir Temp;
    ASSERT_TRUE(Temp.isValid());
    const QString Folder = Temp.path() + u'/';
    {
        // The block closes both files before the permissions change and the dialog looks at them.
        QFile F(Folder + "Old.cab");
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        QFile R(Folder + "Locked.cab");
        ASSERT_TRUE(R.open(QIODevice::WriteOnly));
    }
    QFile::setPermissions(Folder + "Locked.cab", QFileDevice::ReadOwner | QFileDevice::ReadUser);

    TformNamingSaveDialog Form;
    Form.Folder = Folder;
    Form.Extension = QStringLiteral(".cab");
    std::vector<TShownMessage> Shown;
    // The hook reads this by reference at each call, so changing it between two presses changes
    // the next reply.
    QMessageBox::StandardButton Answer = QMessageBox::No;
    Form.ShowMessage = [&](const QString& Text, const QString& Caption, QMessageBox::StandardButtons, QMessageBox::Icon Icon) {
        Shown.push_back({Text, Caption, Icon});
        return Answer;
    };
    // click runs the handler before it returns, and the hook replies at once, so each press is
    // finished when the next begins.
    const auto Press = [&Form](const char* Typed) {
        Form.editPresetName->setEditText(QString::fromUtf8(Typed));
        Form.btnOK->click();
    };

    // Queued before Execute, which blocks. All five presses happen inside its event loop, and the
    // last one closes the dialog.
    QTimer::singleShot(0, &Form, [&] {
        Press("   ");
        Press("../up");
        Press(" Locked ");
        Press("Old");  // No: stays open with the name
        EXPECT_TRUE(Form.isVisible());
        EXPECT_EQ(Form.editPresetName->currentText(), QStringLiteral("Old"));
        Answer = QMessageBox::Yes;
        Press("\t Old  ");
    });
    // A leftover text shows that Execute replaces the old content.
    QString FileName = QStringLiteral("stale");
    ASSERT_TRUE(Form.Execute(FileName));
    EXPECT_EQ(FileName, Folder + "Old.cab");
    // One message per press: two refused names, the read-only file, and the replace question
    // twice, answered No and then Yes.
    ASSERT_EQ(Shown.size(), 5u);
    EXPECT_EQ(Shown[0].Text, QStringLiteral("名前を入力してください。"));
    EXPECT_EQ(Shown[1].Text, QStringLiteral("../upは名前に使えません。"));
    EXPECT_EQ(Shown[2].Text, QStringLiteral("Lockedは読み込み専用属性のファイルです。"));
    EXPECT_EQ(Shown[2].Caption, QStringLiteral("エラー"));
    EXPECT_EQ(Shown[3].Text, QStringLiteral("Oldは存在します。置き換えますか？"));
    EXPECT_EQ(Shown[3].Caption, QStringLiteral("確認"));
    // A name refused is an error; the questions about an existing file ask.
    const QMessageBox::Icon Icons[] = {QMessageBox::Critical, QMessageBox::Critical, QMessageBox::Question,
                                       QMessageBox::Question};
    // Covers the first four messages; the fifth repeats the replace question.
    for (size_t I = 0; I < std::size(Icons); ++I)
        EXPECT_EQ(Shown[I].Icon, Icons[I]) << I;

    // A new name closes without a question; Cancel answers false with FileName empty.
    Shown.clear();
    QTimer::singleShot(0, &Form, [&] { Press(" New "); });
    ASSERT_TRUE(Form.Execute(FileName));
    EXPECT_EQ(FileName, Folder + "New.cab");
    EXPECT_TRUE(Shown.empty());
    QTimer::singleShot(0, &Form, [&] { Form.btnCancel->click(); });
    EXPECT_FALSE(Form.Execute(FileName));
    EXPECT_TRUE(FileName.isEmpty());
    // Write permission is given back before Temp removes the folder, since Windows does not delete
    // a read-only file.
    QFile::setPermissions(Folder + "Locked.cab", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The window that opened the dialog goes while the replace question waits: the question and the
// dialog go with it, nothing is chosen and nothing of either is touched again.
TEST(NamingSaveDialog, AnOwnerGoneWhileTheReplaceQuestionWaitsChoosesNothing)
{
    QTemporaryDir Temp;
    ASSERT_TRUE(Temp.isValid());
    const QString Folder = Temp.path() + u'/';
    {
        QFile F(Folder + "Old.cab");
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    }
    // Created with new because it is deleted while the dialog call below is still running.
    auto* Owner = new QWidget;
    // Shows that the replace question was reached; a false answer alone could also come from a
    // dialog that closed earlier.
    bool Asked = false;
    // Both watchers are set up before the blocking call, the first for the dialog and the second
    // for the question it raises.
    WhenVisible<TformNamingSaveDialog>([] { return dynamic_cast<TformNamingSaveDialog*>(QApplication::activeModalWidget()); },
                                       [](TformNamingSaveDialog& D) {
                                           D.editPresetName->setEditText(QStringLiteral("Old"));
                                           // The click opens the question, which waits in an event
                                           // loop of its own. Queuing it lets this callback return
                                           // first.
                                           QTimer::singleShot(0, D.btnOK, &QPushButton::click);
                                       },
                                       5);
    WhenVisible<QMessageBox>([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                             [&](QMessageBox& Box) {
                                 Asked = Box.text() == ReplacePresetMessage(QStringLiteral("Old"));
                                 // Deleted from a queued call, so that the box is not destroyed
                                 // while the callback holding a reference to it is still running.
                                 QTimer::singleShot(0, Owner, [Owner] { delete Owner; });
                             },
                             5);
    QString FileName = QStringLiteral("stale");
    EXPECT_FALSE(ExecuteNamingSaveDialog(Owner, QStringLiteral("保存"), QStringLiteral("名前"), Folder,
                                         QStringLiteral(".cab"), {}, FileName));
    EXPECT_TRUE(Asked);
    // The old text is cleared as well, so the caller is not left with a file name that was not
    // chosen.
    EXPECT_TRUE(FileName.isEmpty());
}
