/*
 * Checks that form inputs are turned into "name=value" lines, kept per page address, and put back
 * into a form. The plain tests compare the lines and the fill plan of the sample form. The command
 * test runs capture and fill over a fake context whose reads complete at once, so results are
 * checked right after the call. The window test loads a page from a local server, where reading
 * and writing run in the page, and so waits after these steps. It closes the window before it
 * reads the data file.
 */
#include "browser/commands/FormDataCommands.h"

#include "RUV/RuvDateTime.h"
#include "browser/window/MainServiceOps.h"
#include "controls/MsgDlg.h"
#include "settings/HTMLFormData.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Each entry is name, type, value and checked state. The tests address inputs by position, such as
// Fills[3] for the second radio or Inputs[0] for the user name, so a new input belongs at the end.
std::vector<TFormInput> LoginForm()
{
    return {
        {"user", "text", "alice", false},  {"pass", "password", "s=cret", false}, {"r", "radio", "1", false},
        {"r", "radio", "2", true},         {"agree", "checkbox", "on", true},     {"token", "hidden", "t", false},
        {"go", "button", "Go", false},     {"", "text", "nameless", false},       {"send", "submit", "Send", false},
    };
}

}  // namespace

// Captured are the inputs with a name that are no hidden field or button, in order: check
// inputs as "checked" or nothing, the others with their value; passwords only when kept.
TEST(FormDataCommandsTest, CaptureLines)
{
    // The unchecked first radio still gives the line "r=". Without it the single "r=checked" would
    // go to the first radio of the group when the form is filled.
    EXPECT_EQ(CaptureFormLines(LoginForm(), true),
              (QStringList{"user=alice", "pass=s=cret", "r=", "r=checked", "agree=checked", "send=Send"}));
    // A password that is not kept leaves no line at all, rather than an empty "pass=".
    EXPECT_EQ(CaptureFormLines(LoginForm(), false), (QStringList{"user=alice", "r=", "r=checked", "agree=checked", "send=Send"}));
    // Only a hidden field and a button remain here, so the list is empty; for the capture command
    // that means there is nothing to store.
    EXPECT_TRUE(CaptureFormLines({{"token", "hidden", "t", false}, {"b", "button", "", false}}, true).isEmpty());
    // A line is split at its first "=", so "pass=s=cret" gives the name "pass" and the value
    // "s=cret" with its own "=" kept.
    EXPECT_EQ(FormLineName("pass=s=cret"), QStringLiteral("pass"));
    EXPECT_EQ(FormLineValue("pass=s=cret"), QStringLiteral("s=cret"));
    EXPECT_EQ(FormLineValue("novalue"), QString());
}

// Filling gives each input the first line of its name and uses that line up, so a radio group
// gets its states back in order; inputs without a line are emptied or unchecked; hidden fields
// and buttons keep what they have.
TEST(FormDataCommandsTest, FillPlanConsumesLinesInOrder)
{
    // The fresh form is set against the lines: texts are empty, radio 1 is on instead of radio 2,
    // and the check box is off. A plan that merely repeated the current state would fail.
    std::vector<TFormInput> Fresh = LoginForm();
    for (TFormInput& I : Fresh) {
        // The nameless text keeps its value here, because no line can refer to it and the plan has
        // to leave it as it is.
        if ((I.Type == "text" || I.Type == "password") && !I.Name.isEmpty())
            I.Value.clear();
        I.Checked = I.Type == "radio" && I.Value == "1";
    }
    const std::vector<TFormFill> Fills =
        PlanFormFill(Fresh, {"user=alice", "pass=s=cret", "r=", "r=checked", "agree=checked", "send=Send"});
    // The plan has one entry for each input at the same index, including inputs that are left
    // alone. The checks below rely on this.
    ASSERT_EQ(Fills.size(), Fresh.size());
    EXPECT_EQ(Fills[0].Value, "alice");
    EXPECT_EQ(Fills[1].Value, "s=cret");
    // The two radios take "r=" and "r=checked" in turn, which swaps the fresh state from radio 1
    // to radio 2.
    EXPECT_FALSE(Fills[2].Checked);
    EXPECT_TRUE(Fills[3].Checked);
    EXPECT_TRUE(Fills[4].Checked);
    EXPECT_EQ(Fills[5].Value, "t");
    EXPECT_EQ(Fills[6].Value, "Go");
    EXPECT_EQ(Fills[7].Value, "nameless");

    // Without the password's line its field is emptied; a third radio of the group finds no
    // line left and is unchecked.
    std::vector<TFormInput> Three = {{"pass", "password", "typed", false}, {"r", "radio", "1", false},
                                     {"r", "radio", "2", false}, {"r", "radio", "3", true}};
    // The lines now have the checked state first: radio 1 takes "r=checked", radio 2 takes "r=",
    // and radio 3, checked before, finds nothing left.
    const std::vector<TFormFill> F3 = PlanFormFill(Three, {"r=checked", "r="});
    EXPECT_EQ(F3[0].Value, QString());
    EXPECT_TRUE(F3[1].Checked);
    EXPECT_FALSE(F3[2].Checked);
    EXPECT_FALSE(F3[3].Checked);
}

namespace {

// Holds the list and the form inputs in memory, and lets a test preset the answer to the question.
// Filling does not change Inputs; the plan is only stored in Fills.
class TFakeFormData : public IFormDataContext {
public:
    TFakeFormData() { List.SetKeyProvider(std::make_shared<TFixedFormDataKey>(QByteArray(32, 'k'))); }
    THTMLFormDataList* FormDatas() override { return &List; }
    bool HTMLDocument() override { return true; }
    QString PageURL() override { return "http://h/login"; }
    QString PageTitle() override { return "Login"; }
    bool KeepPasswords() override { return Keep; }
    bool Confirm(const QString& Text) override
    {
        // The question is noted whatever the answer, so a test can tell "not asked" from "asked
        // and declined".
        Asked.append(Text);
        return Answer;
    }
    // Done runs before this returns, so the capture has finished when the execute call comes back.
    void ReadInputs(std::function<void(const std::vector<TFormInput>&)> Done) override { Done(Inputs); }
    void WriteInputs(const std::vector<TFormInput>&, const std::vector<TFormFill>& F) override { Fills = F; }

    THTMLFormDataList List;
    std::vector<TFormInput> Inputs = LoginForm();
    std::vector<TFormFill> Fills;
    QStringList Asked;
    bool Keep = false;
    bool Answer = true;
};

// Gives an empty list when the address has no record.
QStringList Lines(THTMLFormDataList& List, const QString& URL)
{
    int Index = 0;
    QStringList R;
    if (List.Find(URL, Index))
        for (int I = 0; I < List.GetItem(Index)->Values.Count(); ++I)
            R.append(List.GetItem(Index)->Values.Strings(I));
    return R;
}

}  // namespace

// Capture over a record asks first: No keeps the lines and the time. A capture of nothing
// removes the record.
TEST(FormDataCommandsTest, CaptureAsksBeforeOverwriting)
{
    TFakeFormData F;
    TFormDataCommands C(F);
    C.actionGetFormDataExecute();
    EXPECT_TRUE(F.Asked.isEmpty());
    // Stored for "/login" and found as "/LOGIN": the lookup does not depend on letter case. Keep
    // is false, so there is no "pass" line.
    EXPECT_EQ(Lines(F.List, "http://h/LOGIN"), (QStringList{"user=alice", "r=", "r=checked", "agree=checked", "send=Send"}));
    int Index = 0;
    ASSERT_TRUE(F.List.Find("http://h/login", Index));
    // An old time as a marker: a declined capture must leave exactly 1000, an accepted one must
    // set a later time. Index stays usable because the list holds one record.
    F.List.GetItem(Index)->Date = 1000;

    F.Inputs[0].Value = "bob";
    F.Answer = false;
    C.actionGetFormDataExecute();
    // Asked was never cleared, so one entry proves that the first capture did not ask and the
    // second asked once.
    EXPECT_EQ(F.Asked, QStringList{"既存のデータを上書きします。よろしいですか？"});
    EXPECT_EQ(Lines(F.List, "http://h/login").value(0), "user=alice");
    EXPECT_EQ(F.List.GetItem(Index)->Date, 1000);

    F.Answer = true;
    C.actionGetFormDataExecute();
    EXPECT_EQ(Lines(F.List, "http://h/login").value(0), "user=bob");
    EXPECT_GT(F.List.GetItem(Index)->Date, 1000);
    EXPECT_EQ(F.List.GetItem(Index)->Title, "Login");

    // With the hidden field alone there are no lines, and the record goes instead of being stored
    // empty.
    F.Inputs = {{"token", "hidden", "t", false}};
    C.actionGetFormDataExecute();
    EXPECT_FALSE(F.List.Find("http://h/login", Index));

    // With no record for the page nothing is written to the form, so Fills is still empty.
    C.actionSetFormDataExecute();
    EXPECT_TRUE(F.Fills.empty());
}

// --- on the real window

namespace {

// The scripts below reach the inputs by their ids as global names. The form is sent by GET, so the
// submitted values can be read from the request path. The textarea takes part in the submit but
// not in the capture.
const QByteArray FormPage =
    "<html><head><title>Form</title></head><body><form action=/sent method=get>"
    "<input name=user id=user><input type=password name=pass id=pass>"
    "<input type=radio name=r value=1 id=r1><input type=radio name=r value=2 id=r2>"
    "<input type=checkbox name=agree id=agree><input type=hidden name=h value=fixed>"
    "<textarea name=note>not kept</textarea><input type=submit id=send value=Send>"
    "</form></body></html>";

}  // namespace

// Capture and fill on a local form: text, password (kept only when asked for), radio and check
// box; the record reaches Forms.dat enciphered; the submitted form carries the values.
TEST_F(MainWindowFixture, FormDataCaptureAndFillOnALocalForm)
{
    // The folder and the server are declared before the window and so outlast it.
    TDataFolder D;
    TPageServer S;
    S.Page("/form", FormPage);
    S.Page("/sent", "<html><head><title>Sent</title></head><body></body></html>");
    auto Main = NewWindow();
    // Both places that can show a dialog answer Yes, so nothing waits for a user. The second round
    // needs this, since it captures over the record of the first.
    TMainServiceOps::Of(*Main).SetExecuteDialog([](TCheckMessageDialog&) { return int(mrYes); });
    Main->SetExecuteDialog([](TCheckMessageDialog&) { return int(mrYes); });
    TFormDataCommands* C = FormDataCommandsOf(*Main);
    ASSERT_NE(C, nullptr);
    for (bool Keep : {false, true}) {
        SCOPED_TRACE(Keep);
        // WriteBool names no section, so the section has to be selected first.
        Main->MainOptions()->Tree()->SelectSection("Browser.Security");
        Main->MainOptions()->Tree()->WriteBool("KeepFormPasswords", Keep);
        TEmbeddedWB* B = Main->Pages().OpenURL(S.URL("/form"), nullptr, true);
        ASSERT_TRUE(Loaded(*Main, B, "Form"));
        // The commands work on the active page, so the new tab must be active and its document
        // ready.
        ASSERT_TRUE(WaitUntil([&] { return Main->Pages().ActiveBrowser() == B && Main->Pages().HasActiveHTMLDocument(); }));
        Eval(B, "user.value = 'alice'; pass.value = 'p\"w'; r2.checked = true; agree.checked = true; 1");
        bool Captured = false;
        C->actionGetFormDataExecute([&] { Captured = true; });
        ASSERT_TRUE(WaitUntil([&] { return Captured; }));
        THTMLFormDataList& List = *Main->MainOptions()->Browser->FormDatas;
        // Neither the textarea nor the unnamed submit button gives a line; a kept password comes
        // second, in page order.
        QStringList Expected{"user=alice", "r=", "r=checked", "agree=checked"};
        if (Keep)
            Expected.insert(1, "pass=p\"w");
        int Index = 0;
        ASSERT_TRUE(List.Find(B->LocationURL(), Index));
        QStringList Got;
        for (int I = 0; I < List.GetItem(Index)->Values.Count(); ++I)
            Got.append(List.GetItem(Index)->Values.Strings(I));
        EXPECT_EQ(Got, Expected);

        // The reload drops the values set by script. Waiting for the empty field makes sure that
        // "alice" can later come only from the fill.
        B->reload();
        ASSERT_TRUE(WaitUntil([&] { return !B->page()->isLoading() && Eval(B, "user.value").toString().isEmpty(); }));
        ASSERT_TRUE(WaitUntil([&] { return Main->Pages().HasActiveHTMLDocument(); }));
        EXPECT_TRUE(Main->CommandHandlers().Run(QStringLiteral("actionSetFormData")));
        ASSERT_TRUE(WaitUntil([&] { return Eval(B, "user.value").toString() == "alice"; }));
        EXPECT_EQ(Eval(B, "[r1.checked, r2.checked, agree.checked].join()").toString(), "false,true,true");
        EXPECT_EQ(Eval(B, "pass.value").toString(), Keep ? "p\"w" : "");
        Eval(B, "send.click(); 1");
        ASSERT_TRUE(Loaded(*Main, B, "Sent"));
        // The quote in the password is sent as %22 and the spaces as "+". The hidden field and the
        // textarea arrive with the page's own values, untouched by the fill.
        const QByteArray Sent = Keep ? "/sent?user=alice&pass=p%22w&r=2&agree=on&h=fixed&note=not+kept"
                                     : "/sent?user=alice&pass=&r=2&agree=on&h=fixed&note=not+kept";
        EXPECT_EQ(S.Count(Sent), 1) << S.Requests.Items().back().constData();
        Main->Pages().CloseBrowserTab(Main->Pages().BrowserTabIndex(B), false);
    }
    EXPECT_TRUE(Main->close());
    QFile Forms(D.Data + "Forms.dat");
    ASSERT_TRUE(Forms.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Forms.readAll();
    // The mark at the start is readable, the values are not. The last round kept the password, so
    // its absence from the bytes says something about the enciphering.
    EXPECT_TRUE(Bytes.startsWith("WFD"));
    EXPECT_FALSE(Bytes.contains("alice"));
    EXPECT_FALSE(Bytes.contains("p\"w"));
}
