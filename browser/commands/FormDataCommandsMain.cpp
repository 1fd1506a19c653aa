// The form data commands on the main window: the saved form data of its options and the inputs
// of the shown page's forms, read and written by the page's script in the program's own world;
// and the registration.
#include "browser/commands/CommandHandlers.h"
#include "browser/commands/FormDataCommands.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/Main.h"
#include "browser/window/MainServiceOps.h"
#include "platform/AppException.h"
#include "settings/HTMLFormData.h"
#include "settings/WendlarixOptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QWebEngineScript>

namespace {

// Both scripts walk the same inputs: the INPUT elements of every form's element collection, in
// document order.
const QString ReadInputsScript = QStringLiteral(R"((function () {
  var R = [];
  for (var F = 0; F < document.forms.length; ++F) {
    var E = document.forms[F].elements;
    for (var I = 0; I < E.length; ++I) {
      var N = E[I];
      if (N.tagName !== 'INPUT') continue;
      R.push([String(N.name || ''), String(N.type || '').toLowerCase(), N.value == null ? '' : String(N.value), !!N.checked]);
    }
  }
  return JSON.stringify(R);
})())");

// The plan has one entry per input: [0] leaves it, [1, checked] or [2, value] sets it. The plan
// arrives as JSON data, never as code.
const QString WriteInputsScript = QStringLiteral(R"((function (Plan) {
  var K = 0;
  for (var F = 0; F < document.forms.length; ++F) {
    var E = document.forms[F].elements;
    for (var I = 0; I < E.length; ++I) {
      var N = E[I];
      if (N.tagName !== 'INPUT') continue;
      var P = Plan[K++];
      if (!P) return;
      try {
        if (P[0] === 1) N.checked = !!P[1];
        else if (P[0] === 2) N.value = String(P[1]);
      } catch (e) {}
    }
  }
})(%1))");

const QString SKeepFormPasswords = QStringLiteral("KeepFormPasswords");

// Connects the commands to the window. As a child object it lives until the window destroys it,
// and its object name is how FormDataCommandsOf finds it again. Reading and writing are separate
// script runs, linked by FInputsOf.
class TMainFormDataContext : public QObject, public IFormDataContext {
public:
    explicit TMainFormDataContext(TformMain& Main) : QObject(&Main), FMain(Main)
    {
        setObjectName(QStringLiteral("FormDataCommands"));
    }
    std::shared_ptr<TFormDataCommands> Commands;

    THTMLFormDataList* FormDatas() override
    {
        // The options may not exist yet. The list stays owned by them, so the returned pointer is
        // only borrowed.
        TWendlarixOptions* O = FMain.MainOptions();
        return O ? O->Browser->FormDatas.get() : nullptr;
    }
    bool HTMLDocument() override { return FMain.Pages().HasActiveHTMLDocument(); }
    QString PageURL() override { return Active() ? Active()->LocationURL() : QString(); }
    QString PageTitle() override { return Active() ? Active()->DocumentTitle() : QString(); }
    bool KeepPasswords() override
    {
        TWendlarixOptions* O = FMain.MainOptions();
        if (!O)
            return false;
        O->Tree()->SelectSection(QStringLiteral("Browser.Security"));
        return O->Tree()->ReadBool(SKeepFormPasswords, false);
    }
    bool Confirm(const QString& Text) override { return TMainServiceOps::Of(FMain).Confirm(Text); }
    // The script's answer arrives through a callback. With no active browser, Done is dropped and
    // never called.
    void ReadInputs(std::function<void(const std::vector<TFormInput>& Inputs)> Done) override
    {
        TEmbeddedWB* B = Active();
        if (!B)
            return;
        QPointer<QObject> Alive(this);
        QPointer<TEmbeddedWB> Page(B);
        B->page()->runJavaScript(ReadInputsScript, QWebEngineScript::ApplicationWorld,
                                 [this, Alive, Page, Done = std::move(Done)](const QVariant& Result) {
                                     // The context or the page may be destroyed before the answer
                                     // comes; then Done does not run and no member is touched.
                                     if (!Alive || !Page)
                                         return;
                                     // Set before Done, because Done may call WriteInputs at once,
                                     // which compares the active browser with it.
                                     FInputsOf = Page;
                                     std::vector<TFormInput> Inputs;
                                     // The script returns one JSON string of [name, type, value,
                                     // checked] rows. A result that is no JSON array yields no
                                     // rows, and Done still runs with an empty list.
                                     for (const QJsonValue& V : QJsonDocument::fromJson(Result.toString().toUtf8()).array()) {
                                         const QJsonArray A = V.toArray();
                                         if (A.size() == 4)
                                             Inputs.push_back({A[0].toString(), A[1].toString(), A[2].toString(), A[3].toBool()});
                                     }
                                     GuardedCall([&] { Done(Inputs); });
                                 });
    }
    void WriteInputs(const std::vector<TFormInput>& Inputs, const std::vector<TFormFill>& Fills) override
    {
        // Written only into the page the inputs were read from.
        TEmbeddedWB* B = Active();
        // Another page may have become active between read and write. FInputsOf turns null when
        // its page is destroyed, and then no active browser matches it.
        if (!B || B != FInputsOf)
            return;
        QJsonArray Plan;
        // A hidden input, a ticked check box and a text field with "Ann" give
        // [[0],[1,true],[2,"Ann"]]. The [0] entries must stay: the script advances its index at
        // each INPUT element, so leaving one out would shift the later values to the wrong inputs.
        for (size_t I = 0; I < Inputs.size() && I < Fills.size(); ++I) {
            if (!IsFormDataInput(Inputs[I]))
                Plan.append(QJsonArray{0});
            else if (IsCheckInput(Inputs[I].Type))
                Plan.append(QJsonArray{1, Fills[I].Checked});
            else
                Plan.append(QJsonArray{2, Fills[I].Value});
        }
        // Compact JSON can stand as a JavaScript literal in the call's argument. The single arg
        // call does not scan the inserted text again, so a value containing %1 goes in unchanged.
        B->page()->runJavaScript(WriteInputsScript.arg(QString::fromUtf8(QJsonDocument(Plan).toJson(QJsonDocument::Compact))),
                                 QWebEngineScript::ApplicationWorld);
    }

private:
    TEmbeddedWB* Active() const { return FMain.Pages().ActiveBrowser(); }
    TformMain& FMain;
    QPointer<TEmbeddedWB> FInputsOf;
};

}  // namespace

TFormDataCommands* FormDataCommandsOf(TformMain& Main)
{
    // The context is parented directly to the window, so deeper children need no search. The
    // returned pointer is borrowed from the context.
    auto* C = Main.findChild<TMainFormDataContext*>(QStringLiteral("FormDataCommands"), Qt::FindDirectChildrenOnly);
    return C ? C->Commands.get() : nullptr;
}

void RegisterFormDataCommands(TCommandHandlers& Table, TformMain& Main)
{
    // The window owns the context through the parent its constructor sets, so nothing here deletes
    // it. The commands keep a reference to it, so it has to be created first.
    auto* Context = new TMainFormDataContext(Main);
    Context->Commands = std::make_shared<TFormDataCommands>(*Context);
    const std::shared_ptr<TFormDataCommands> C = Context->Commands;
    Table.Add(QStringLiteral("actionGetFormData"), [C](const TCommandInvocation&) { C->actionGetFormDataExecute(); });
    Table.Add(QStringLiteral("actionSetFormData"), [C](const TCommandInvocation&) { C->actionSetFormDataExecute(); });
}
