/*
 * Turns the inputs of a page into text lines for saving, and saved lines back into one fill per
 * input. Capture goes from ReadInputs through CaptureFormLines into the record of the page's
 * address. Filling takes that record's lines, reads the inputs again and hands the result of
 * PlanFormFill to WriteInputs. The inputs are answered later, so both directions continue in a
 * callback.
 */
#include "browser/commands/FormDataCommands.h"

#include "RUV/RuvDateTime.h"
#include "settings/HTMLFormData.h"

bool IsFormDataInput(const TFormInput& Input)
{
    return !Input.Name.isEmpty() && Input.Type != QLatin1String("hidden") && Input.Type != QLatin1String("button");
}

bool IsCheckInput(const QString& Type) { return Type == QLatin1String("radio") || Type == QLatin1String("checkbox"); }

QString FormValueLine(const TFormInput& Input)
{
    if (IsCheckInput(Input.Type))
        return Input.Name + u'=' + (Input.Checked ? QStringLiteral("checked") : QString());
    return Input.Name + u'=' + Input.Value;
}

QString FormLineName(const QString& Line)
{
    // Only the first "=" separates, so "q=a=b" splits into the name "q" and the value "a=b".
    const qsizetype At = Line.indexOf(u'=');
    return At < 0 ? Line : Line.left(At);
}

QString FormLineValue(const QString& Line)
{
    const qsizetype At = Line.indexOf(u'=');
    return At < 0 ? QString() : Line.mid(At + 1);
}

QStringList CaptureFormLines(const std::vector<TFormInput>& Inputs, bool KeepPasswords)
{
    QStringList Lines;
    for (const TFormInput& I : Inputs)
        if (IsFormDataInput(I) && (KeepPasswords || I.Type != QLatin1String("password")))
            Lines.append(FormValueLine(I));
    return Lines;
}

// With three radio buttons named r and the lines "r=", "r=checked", "r=", the first button takes
// "r=" and is unchecked, the second takes "r=checked", the third the last "r=". An input whose
// name has no line left is unchecked or emptied, not left as it was.
std::vector<TFormFill> PlanFormFill(const std::vector<TFormInput>& Inputs, const QStringList& Lines)
{
    QStringList Work = Lines;
    std::vector<TFormFill> Fills;
    Fills.reserve(Inputs.size());
    for (const TFormInput& I : Inputs) {
        TFormFill F{I.Checked, I.Value};
        if (IsFormDataInput(I)) {
            QString Stored;
            for (const QString& L : Work)
                if (FormLineName(L) == I.Name) {
                    Stored = FormLineValue(L);
                    break;
                }
            TFormInput Now = I;
            if (IsCheckInput(I.Type))
                Now.Checked = F.Checked = Stored == QLatin1String("checked");
            else
                Now.Value = F.Value = Stored;
            // The line the input now stands for is used up: the next input of that name gets
            // the next stored line.
            Work.removeOne(FormValueLine(Now));
        }
        Fills.push_back(F);
    }
    return Fills;
}

void TFormDataCommands::actionGetFormDataExecute(std::function<void()> Done)
{
    if (!FContext.HTMLDocument() || !FContext.FormDatas())
        return;
    // Taken before the read, because the window may show another page by the time the inputs
    // arrive.
    const QString URL = FContext.PageURL();
    const QString Title = FContext.PageTitle();
    const bool Keep = FContext.KeepPasswords();
    FContext.ReadInputs([this, URL, Title, Keep, Done = std::move(Done)](const std::vector<TFormInput>& Inputs) {
        // Fetched again, since the list may be gone when the answer comes.
        THTMLFormDataList* List = FContext.FormDatas();
        if (!List)
            return;
        int Index = 0;
        // A record without lines does not count as existing, so it is filled without a question.
        const bool Existing = List->Find(URL, Index) && List->GetItem(Index)->Values.Count() > 0;
        if (Existing && !FContext.Confirm(FormDataTexts::ConfirmOverwrite))
            return;
        const QStringList Lines = CaptureFormLines(Inputs, Keep);
        if (Lines.isEmpty()) {
            List->Delete(URL);
        } else {
            THTMLFormDataRec* Rec = List->FindOrAdd(URL);
            Rec->Values.Clear();
            Rec->Title = Title;
            Rec->Date = Now();
            Rec->Values.AddStrings(Lines);
        }
        if (Done)
            Done();
    });
}

void TFormDataCommands::actionSetFormDataExecute()
{
    THTMLFormDataList* List = FContext.FormDatas();
    int Index = 0;
    if (!List || !FContext.HTMLDocument() || !List->Find(FContext.PageURL(), Index))
        return;
    // The lines are copied out, so the pending fill does not depend on the record.
    QStringList Lines;
    const TWideStringList& Values = List->GetItem(Index)->Values;
    for (int I = 0; I < Values.Count(); ++I)
        Lines.append(Values.Strings(I));
    FillForms(Lines);
}

void TFormDataCommands::FillForms(const QStringList& Lines)
{
    FContext.ReadInputs([this, Lines](const std::vector<TFormInput>& Inputs) { FContext.WriteInputs(Inputs, PlanFormFill(Inputs, Lines)); });
}
