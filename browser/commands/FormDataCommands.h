#pragma once
// The form data commands: the values typed into the inputs of the shown page's forms are kept
// per page address in the saved form data (Forms.dat, enciphered), and later written back.
//
// A captured input is one value line, "name=value", or for radio buttons and check boxes
// "name=checked" / "name="; filling gives each input the first remaining line of its name and
// consumes the line the input then reports, so inputs of one name (a radio group) get their
// lines back in the order they were captured. The lines are worked out here over a plain list
// of the page's inputs; the page's script only reads and writes the inputs.
//
// Password fields are captured only while the option to keep them is on (Browser.Security/
// KeepFormPasswords, off by default), so a password does not end up in the file unasked.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TCommandHandlers;
class THTMLFormDataList;
class TformMain;

// An input of a form as the page reports it: name, type (in lower case), value, checked state.
struct TFormInput {
    QString Name;
    QString Type;
    QString Value;
    bool Checked = false;
};

// What the fill writes into one input.
struct TFormFill {
    bool Checked = false;
    QString Value;
};

namespace FormDataTexts {
inline const QString ConfirmOverwrite = QStringLiteral("既存のデータを上書きします。よろしいですか？");
}

// An input that is captured and filled: a non-empty name, a type other than "hidden" and
// "button".
bool IsFormDataInput(const TFormInput& Input);
bool IsCheckInput(const QString& Type);
QString FormValueLine(const TFormInput& Input);
// The name part of a line (up to its first "="), and its value (after it).
QString FormLineName(const QString& Line);
QString FormLineValue(const QString& Line);

// The value lines of Inputs in order; passwords only with KeepPasswords.
QStringList CaptureFormLines(const std::vector<TFormInput>& Inputs, bool KeepPasswords);
// What each input gets from Lines (one entry per input; the inputs that are no form-data inputs
// keep what they have).
std::vector<TFormFill> PlanFormFill(const std::vector<TFormInput>& Inputs, const QStringList& Lines);

class IFormDataContext {
public:
    virtual ~IFormDataContext() = default;
    // The saved form data; absent before the options exist.
    virtual THTMLFormDataList* FormDatas() = 0;
    virtual bool HTMLDocument() = 0;
    // The shown page's address and title.
    virtual QString PageURL() = 0;
    virtual QString PageTitle() = 0;
    virtual bool KeepPasswords() = 0;
    // Yes / No; true on Yes.
    virtual bool Confirm(const QString& Text) = 0;
    // The inputs of the shown page's forms in document order, answered later; not answered when
    // the page went.
    virtual void ReadInputs(std::function<void(const std::vector<TFormInput>& Inputs)> Done) = 0;
    // Writes Fills into the inputs read last (Inputs, one fill each).
    virtual void WriteInputs(const std::vector<TFormInput>& Inputs, const std::vector<TFormFill>& Fills) = 0;
};

class TFormDataCommands {
public:
    explicit TFormDataCommands(IFormDataContext& Context) : FContext(Context) {}

    // Capture: the record of the page's address takes the page's lines (after a question when
    // it has lines already); a capture of no line leaves no record. Done runs when the record
    // is settled (also when nothing was captured), not on No.
    void actionGetFormDataExecute(std::function<void()> Done = {});
    void actionSetFormDataExecute();
    // Writes Lines into the inputs of the shown page.
    void FillForms(const QStringList& Lines);

private:
    IFormDataContext& FContext;
};

void RegisterFormDataCommands(TCommandHandlers& Table, TformMain& Main);
// The window's form data commands; absent before RegisterFormDataCommands.
TFormDataCommands* FormDataCommandsOf(TformMain& Main);
