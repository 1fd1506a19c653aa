// The check message box: titles by type, the check box's result on any answer, the modal result
// numbers, and what Escape answers without a Cancel button.
#include "controls/MsgDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs Act on the message box once it is shown.
void WhenShown(std::function<void(QMessageBox*)> Act)
{
    // The zero-delay timer fires only once an event loop runs, so a call made just before Execute
    // has Act run while the box is up. The lambda holds its own copy of Act, since the parameter
    // is gone by then. A failed ASSERT_NE leaves just the lambda, and Act is skipped. Act has to
    // close the box itself.
    QTimer::singleShot(0, [Act] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(Box, nullptr);
        Act(Box);
    });
}

}  // namespace

TEST(MsgDlg, TitlesByType)
{
    TCheckMessageDialog D;
    EXPECT_EQ(D.Title(), QString());  // the constructor leaves the title alone
    const std::pair<TMsgDlgType, const char16_t*> Cases[] = {
        {mtWarning, u"警告"}, {mtError, u"エラー"}, {mtInformation, u"情報"}, {mtConfirmation, u"確認"}, {mtCustom, u""}};
    for (auto [Type, Title] : Cases) {
        // A leftover title goes in before each type, so the mtCustom row shows that its empty
        // title replaces the old one.
        D.SetTitle(QStringLiteral("前の題"));
        D.SetDialogType(Type);
        EXPECT_EQ(D.Title(), QString::fromUtf16(Title));
    }
    // Order matters: a title set after the type stays.
    D.SetTitle(QStringLiteral("独自"));
    EXPECT_EQ(D.Title(), QStringLiteral("独自"));
}

TEST(MsgDlg, CheckBoxAndResults)
{
    TCheckMessageDialog D;
    D.SetDialogType(mtInformation);
    D.SetButtons(MsgDlgButton(mbYes) | MsgDlgButton(mbNo));
    D.SetText({QStringLiteral("既定のブラウザにしますか?"), QStringLiteral("二行目")});
    D.SetCheckCaption(QStringLiteral("今後このメッセージを表示しない"));
    QString Title, Caption, Text;
    // The strings are copied out while the box is up. Capturing by reference holds because Execute
    // returns before these locals end.
    WhenShown([&](QMessageBox* Box) {
        Title = Box->windowTitle();
        Caption = Box->checkBox()->text();
        Text = Box->text();
        // The check box has to be clicked first, as the click on No ends the box.
        QTest::mouseClick(Box->checkBox(), Qt::LeftButton);
        Box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(D.Execute(), mrNo);
    // The bare 7 pins the value of mrNo as well as the answer.
    EXPECT_EQ(D.ResultCode(), 7);
    EXPECT_TRUE(D.Checked());
    EXPECT_EQ(Title, QStringLiteral("情報"));
    EXPECT_EQ(Caption, QStringLiteral("今後このメッセージを表示しない"));
    EXPECT_EQ(Text, QStringLiteral("既定のブラウザにしますか?\n二行目"));

    // Each button gives its modal result.
    const std::tuple<TMsgDlgBtn, QMessageBox::StandardButton, int> Buttons[] = {
        {mbOK, QMessageBox::Ok, 1},        {mbCancel, QMessageBox::Cancel, 2},   {mbAbort, QMessageBox::Abort, 3},
        {mbRetry, QMessageBox::Retry, 4},  {mbIgnore, QMessageBox::Ignore, 5},   {mbYes, QMessageBox::Yes, 6},
        {mbNoToAll, QMessageBox::NoToAll, 9}, {mbYesToAll, QMessageBox::YesToAll, 10}};
    for (auto [Button, Standard, Result] : Buttons) {
        SCOPED_TRACE(Result);
        D.SetButtons(MsgDlgButton(Button) | MsgDlgButton(mbNo));
        // The init-capture copies the value, because a structured binding cannot be captured by
        // name before C++20.
        WhenShown([S = Standard](QMessageBox* Box) { Box->button(S)->click(); });
        EXPECT_EQ(D.Execute(), Result);
    }
}

TEST(MsgDlg, EscapeAndCancelKeepTheCheckBox)
{
    struct TCase {
        const char* Name;
        TMsgDlgButtons Buttons;
        int Result;
    };
    // Read together, the rows rank the answers to Escape: Cancel beats No, No beats Yes, and Abort
    // beats Retry and Ignore.
    const TCase Cases[] = {
        {"cancel wins", MsgDlgButton(mbYes) | MsgDlgButton(mbNo) | MsgDlgButton(mbCancel), mrCancel},
        {"no without cancel", MsgDlgButton(mbYes) | MsgDlgButton(mbNo), mrNo},
        {"ok alone", MsgDlgButton(mbOK), mrOk},
        {"abort of abort/retry/ignore", MsgDlgButton(mbAbort) | MsgDlgButton(mbRetry) | MsgDlgButton(mbIgnore), mrAbort},
        {"retry and ignore: the last", MsgDlgButton(mbRetry) | MsgDlgButton(mbIgnore), mrIgnore},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TCheckMessageDialog D;
        D.SetDialogType(mtConfirmation);
        D.SetButtons(C.Buttons);
        D.SetCheckCaption(QStringLiteral("今後このメッセージを表示しない"));
        // Starting unchecked means that a true afterwards comes from the box's own check box.
        D.SetChecked(false);
        WhenShown([](QMessageBox* Box) {
            Box->checkBox()->setChecked(true);
            QTest::keyClick(Box, Qt::Key_Escape);
        });
        EXPECT_EQ(D.Execute(), C.Result);
        EXPECT_TRUE(D.Checked());  // stored on any answer
    }
}
