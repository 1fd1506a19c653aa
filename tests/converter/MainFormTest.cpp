/*
 * Drives the converter's main window inside the test process: the tests set its boxes, trigger its
 * actions and then look at the widgets, the files written and the message boxes asked for. Open
 * creates the window on the fixture's temporary program folder and replaces its message box with a
 * recorder that fills Messages and returns Answer, so nothing waits for a user. Messages keeps
 * growing, so a test clears it before counting the next step's boxes. Plug-ins have to be copied
 * before Open, which returns a window with its lists already filled.
 */
#include "converter/MainForm.h"

#include "converter/ConverterTestSupport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

using namespace Trasklet;

namespace {

// One message box the window asked for. The buttons it offered are not recorded.
struct TMessage {
    QMessageBox::Icon Icon;
    QString Caption, Text;
};

class MainForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sample = F.AddPlugin("sample");
        F.AddPlugin("two-lines");
        F.AddPlugin("throws");
        F.AddPlugin("null");
        // The config folder does not exist yet, so the first window starts with the defaults.
        OptionsFile = F.Dir + "config/trasklet.ini";
    }

    // Each call reads the same options file, so a test can close one window and open a second to
    // see what was stored. The recorder holds a pointer to the fixture, so the window must not
    // outlive it.
    std::unique_ptr<TformMain> Open()
    {
        auto Form = std::make_unique<TformMain>(OptionsFile, F.PluginDir, F.Dir);
        Form->OnMessageBox = [this](QMessageBox::Icon Icon, const QString& Caption, const QString& Text,
                                    QMessageBox::StandardButtons) {
            Messages.push_back({Icon, Caption, Text});
            return Answer;
        };
        return Form;
    }

    // Rows are looked up by file name so that no test depends on the order of the list. The slash
    // makes the whole name match: "sample.bcp" does not find "mysample.bcp". The result is -1 when
    // the page does not list the plug-in.
    static int IndexOf(const TformMain& Form, int Page, const QString& Name)
    {
        for (int I = 0; I < Form.Plugins(Page).size(); ++I)
            if (Form.Plugins(Page)[I].FileName.endsWith("/" + Name))
                return I;
        return -1;
    }

    TProgramFolder F;
    QString Sample, OptionsFile;
    std::vector<TMessage> Messages;
    // The button each message box returns; Ok lets confirmations pass unless a test changes it.
    QMessageBox::StandardButton Answer = QMessageBox::Ok;
};

}  // namespace

TEST_F(MainForm, StartsWithDefaultsAndListsByExports)
{
    auto Form = Open();
    EXPECT_EQ(Form->windowTitle(), "Dovetrask");
    EXPECT_EQ(Form->pagesMain->tabText(0), QStringLiteral("XBEL 形式に変換"));
    EXPECT_EQ(Form->pagesMain->tabText(2), QStringLiteral("バージョン情報"));
    EXPECT_EQ(Form->pagesMain->currentIndex(), 0);
    EXPECT_TRUE(Form->checkConfirm[0]->isChecked());
    EXPECT_TRUE(Form->checkConfirm[1]->isChecked());
    EXPECT_TRUE(Form->editOutput[0]->text().isEmpty());
    // Page 0 lists sample, throws and null, page 1 only sample and null. The plug-in two-lines is
    // copied too but does not appear on page 0.
    EXPECT_EQ(Form->Plugins(0).size(), 3);
    EXPECT_EQ(Form->Plugins(1).size(), 2);
    EXPECT_EQ(IndexOf(*Form, 0, "two-lines.bcp"), -1);
    EXPECT_EQ(Form->vtPlugins[0]->model()->rowCount(), 3);
    // Nothing selected: both convert commands are off.
    EXPECT_FALSE(Form->actionConvert[0]->isEnabled());
    EXPECT_FALSE(Form->actionConvert[1]->isEnabled());
    // A selection switches on the command of its own page only.
    Form->SelectPlugin(1, IndexOf(*Form, 1, "sample.bcp"));
    EXPECT_TRUE(Form->actionConvert[1]->isEnabled());
    EXPECT_FALSE(Form->actionConvert[0]->isEnabled());
    EXPECT_TRUE(Form->editVersion->toPlainText().startsWith("Dovetrask 0.1.0.0"));
    Form->FormClose();
}

TEST_F(MainForm, AnEntryThatReadsNoInputDisablesTheInputBox)
{
    auto Form = Open();
    Form->SelectPlugin(0, IndexOf(*Form, 0, "throws.bcp"));  // its first info line is "[]"
    EXPECT_FALSE(Form->editInput[0]->isEnabled());
    // The box has to come back on with the next entry, so its state follows the selection and is
    // not left over from the previous one.
    Form->SelectPlugin(0, IndexOf(*Form, 0, "sample.bcp"));
    EXPECT_TRUE(Form->editInput[0]->isEnabled());
}

TEST_F(MainForm, ConvertsWithConfirmationAndReportsEachOutcome)
{
    const QString Html = F.Write("a.html", SampleHtml);
    auto Form = Open();
    Form->SelectPlugin(0, IndexOf(*Form, 0, "sample.bcp"));
    Form->SetInputLines(0, {Html});
    // The spaces test the tidying of the path: it is trimmed and gets a closing slash, but only
    // once the user confirms. After Cancel the text is still as typed.
    Form->editOutput[0]->setText("  " + F.Dir + "out  ");

    Answer = QMessageBox::Cancel;
    Form->actionConvert[0]->trigger();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("確認"));
    EXPECT_EQ(Messages[0].Text, QStringLiteral("XBEL への変換を開始します"));
    EXPECT_EQ(Form->editOutput[0]->text(), "  " + F.Dir + "out  ");
    EXPECT_TRUE(F.Read("out/converted.xml").isEmpty());

    Answer = QMessageBox::Ok;
    Messages.clear();
    Form->actionConvert[0]->trigger();
    // The confirmation comes first and the result second. The count of 2 in the text matches the
    // two links in SampleHtml.
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[1].Caption, QStringLiteral("変換しました"));
    EXPECT_EQ(Messages[1].Text, QStringLiteral("2 件のブックマークを変換しました"));
    EXPECT_EQ(Form->editOutput[0]->text(), F.Dir + "out/");
    EXPECT_TRUE(F.Read("out/converted.xml").contains("<title>Example</title>"));

    struct Case {
        int Page;
        QString Plugin;
        QString Caption;
        QString Text;
    };
    const Case Cases[] = {
        {0, "null.bcp", "Dovetrask", QStringLiteral("変換はおこなわれませんでした")},
        {0, "throws.bcp", QStringLiteral("エラー"), QStringLiteral("プラグイン throws.bcp の変換でエラーが発生しました: broken input")},
        {1, "null.bcp", "Dovetrask", QStringLiteral("変換はおこなわれませんでした")},
    };
    // Without confirmation each conversion shows exactly one box, the outcome, which the size
    // checks below rely on.
    Form->checkConfirm[0]->setChecked(false);
    Form->checkConfirm[1]->setChecked(false);
    for (const Case& C : Cases) {
        Messages.clear();
        Form->SelectPlugin(C.Page, IndexOf(*Form, C.Page, C.Plugin));
        Form->actionConvert[C.Page]->trigger();
        ASSERT_EQ(Messages.size(), 1u) << C.Plugin.toStdString();
        EXPECT_EQ(Messages[0].Caption, C.Caption);
        EXPECT_EQ(Messages[0].Text, C.Text);
    }

    Messages.clear();
    Form->SelectPlugin(1, IndexOf(*Form, 1, "sample.bcp"));
    // A plain file stands where the folder should be. Page 1 has no input lines either, yet the
    // box reports the folder, with the slash already added to its name.
    Form->editOutput[1]->setText(F.Write("file", "x"));
    Form->actionConvert[1]->trigger();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(Messages[0].Text, QStringLiteral("フォルダ %1/ が見つかりません").arg(F.Dir + "file"));
}

TEST_F(MainForm, OptionsSurviveTheCloseAndReselectTheEntry)
{
    {
        auto Form = Open();
        Form->SelectPlugin(0, IndexOf(*Form, 0, "sample.bcp"));
        Form->checkConfirm[1]->setChecked(false);
        Form->editOutput[1]->setText("/somewhere/");
        Form->pagesMain->setCurrentIndex(2);
        // Closing writes the options file; the block then destroys the window before the second
        // one reads that file.
        Form->close();
    }
    const QString Text = TextOf(F.Read("config/trasklet.ini"));
    EXPECT_TRUE(Text.contains("LastPageIndex=2")) << Text.toStdString();
    auto Form = Open();
    EXPECT_EQ(Form->pagesMain->currentIndex(), 2);
    EXPECT_FALSE(Form->checkConfirm[1]->isChecked());
    EXPECT_EQ(Form->editOutput[1]->text(), "/somewhere/");
    EXPECT_EQ(Form->SelectedIndex(0), IndexOf(*Form, 0, "sample.bcp"));
    // Nothing was selected on page 1, so nothing is reselected there.
    EXPECT_EQ(Form->SelectedIndex(1), -1);
}

TEST_F(MainForm, AFailedSaveDoesNotStopTheClose)
{
    // The options path is config/trasklet.ini, so a plain file named config makes creating its
    // folder fail.
    F.Write("config", "a file where the folder should be");
    auto Form = Open();
    EXPECT_NO_THROW(Form->close());
}

// ProcessCommandLine returns no value when the window is to stay open, and otherwise the exit
// status the program should end with.
TEST_F(MainForm, CommandLinePreparesTheWindowOrEnds)
{
    const QString Html = F.Write("a.html", SampleHtml);
    {
        auto Form = Open();
        // The "!" only fills in the window: page, plug-in, inputs and output are set, and no
        // conversion or message follows.
        EXPECT_FALSE(Form->ProcessCommandLine({"-X!", "SAMPLE", "a.html", "b.html", "out"}).has_value());
        EXPECT_EQ(Form->pagesMain->currentIndex(), 0);
        EXPECT_EQ(Form->SelectedIndex(0), IndexOf(*Form, 0, "sample.bcp"));
        EXPECT_EQ(Form->editInput[0]->toPlainText(), "a.html\nb.html");
        EXPECT_EQ(Form->editOutput[0]->text(), "out");
        EXPECT_TRUE(Form->editVersion->toPlainText().endsWith(
            "\n-------------------\ncommand params are:\n-X!\nSAMPLE\na.html\nb.html\nout"));
        EXPECT_TRUE(Messages.empty());
    }
    {
        // Fewer than three arguments: the window converts with its boxes and the program ends.
        auto Form = Open();
        // With the confirmation on, a second box would appear and the count below would be 2.
        Form->checkConfirm[1]->setChecked(false);
        // The status is 0 although nothing was converted, because the message box has already told
        // the user.
        EXPECT_EQ(Form->ProcessCommandLine({"-b", "sample"}), std::optional<int>(0));
        ASSERT_EQ(Messages.size(), 1u);
        // An empty input line passes no input, so the sample converts nothing.
        EXPECT_EQ(Messages[0].Text, QStringLiteral("変換はおこなわれませんでした"));
        EXPECT_EQ(Form->ProcessCommandLine({"-x", "nosuch"}), std::optional<int>(44));
        EXPECT_FALSE(Form->ProcessCommandLine({"--other"}).has_value());
    }
}

TEST_F(MainForm, DroppedFilesReplaceTheBoxText)
{
    auto Form = Open();
    Form->SetInputLines(1, {"old"});
    QMimeData Data;
    Data.setUrls({QUrl::fromLocalFile("/a/one.xml"), QUrl::fromLocalFile("/b/two.xml")});
    // A scrolling text box receives its drag and drop events through the viewport, so they are
    // sent there and not to the box itself.
    QWidget* Target = Form->editInput[1]->viewport();
    QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &Enter);
    EXPECT_TRUE(Enter.isAccepted());
    QDropEvent Drop(QPointF(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &Drop);
    EXPECT_EQ(Form->editInput[1]->toPlainText(), "/a/one.xml\n/b/two.xml");
    // The box joins lines with a plain line feed, while InputText ends each one with CR LF,
    // including the last.
    EXPECT_EQ(Form->InputText(1), "/a/one.xml\r\n/b/two.xml\r\n");
}

namespace {

// One list entry painted by the list's own delegate onto a light green ground.
constexpr QRgb Ground = qRgb(200, 255, 200);

// Paints into an image instead of the screen, so the window need not be shown. The option carries
// no selected or focused state, so the ground colour remains wherever the delegate draws nothing.
QImage PaintEntry(const TformMain& Form, int Page, int Row, int Width)
{
    QImage Img(Width, 41, QImage::Format_RGB32);
    Img.fill(Ground);
    QPainter P(&Img);
    QStyleOptionViewItem Option;
    Option.rect = QRect(0, 0, Width, 41);
    Option.font = Form.font();
    Option.palette = Form.palette();
    Form.vtPlugins[Page]->itemDelegate()->paint(&P, Option, Form.vtPlugins[Page]->model()->index(Row, 0));
    // The painter has to finish before the image is handed out.
    P.end();
    return Img;
}

// The right and bottom edges of a QRect are inclusive, hence the <= in both loops: QRect(41, 0, 6,
// 41) covers columns 41 to 46 and rows 0 to 40. The area has to lie inside the image.
bool Any(const QImage& Img, const QRect& Area, const std::function<bool(QRgb)>& Test)
{
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X)
            if (Test(Img.pixel(X, Y)))
                return true;
    return false;
}

// The ground has a gray value of about 227 and its blue is below its green, so it counts as
// neither Dark nor Blue.
bool Dark(QRgb C) { return qGray(C) < 100; }
bool Blue(QRgb C) { return qBlue(C) > qGreen(C) + 100 && qBlue(C) > qRed(C) + 100; }
bool NotGround(QRgb C) { return C != Ground; }

}  // namespace

TEST_F(MainForm, EntriesArePaintedThroughTheTemplate)
{
    auto Form = Open();
    const int Width = 460;  // wider than the designed template: the author follows the right edge
    const int SampleRow = IndexOf(*Form, 0, "sample.bcp");
    const QImage Img = PaintEntry(*Form, 0, SampleRow, Width);
    const QRect Title(48, 6, Form->labelTitle->Width, Form->labelTitle->Height);
    // Guards the next check, which would mean little on a very narrow title.
    ASSERT_GT(Title.width(), 20);
    EXPECT_TRUE(Any(Img, Title, Dark));
    // Nothing between the icon and the title, nothing above the title.
    EXPECT_FALSE(Any(Img, QRect(41, 0, 6, 41), NotGround));
    EXPECT_FALSE(Any(Img, QRect(41, 0, 300, 5), NotGround));
    EXPECT_TRUE(Any(Img, QRect(56, 24, Form->labelDescription->Width, 41 - 24), Blue));
    // The title starts at column 48 and the description at 56, so the eight columns between have
    // to stay clear.
    EXPECT_FALSE(Any(Img, QRect(48, 24, 8, 17), NotGround));  // the description is indented
    // The author is aligned to the right with a margin of 8 pixels: at width 460 the text ends at
    // column 451, and columns 453 to 459 are checked to be clear.
    const int AuthorWidth = QFontMetrics(Form->font()).horizontalAdvance("Tollimar");
    EXPECT_TRUE(Any(Img, QRect(Width - 8 - AuthorWidth, 6, AuthorWidth, 17), Dark));
    EXPECT_FALSE(Any(Img, QRect(Width - 7, 0, 7, 41), NotGround));
    // The plug-in's icon fills the 32-pixel box; the rest of the box column stays clear.
    EXPECT_TRUE(Any(Img, QRect(8, 4, 32, 32), NotGround));
    EXPECT_FALSE(Any(Img, QRect(0, 0, 8, 41), NotGround));

    // Without an icon: a white box with a gray frame and a gray diagonal.
    const QImage Null = PaintEntry(*Form, 0, IndexOf(*Form, 0, "null.bcp"), Width);
    // Opposite corners of the icon box, which starts at (8, 4) and is 32 pixels wide and high: 8 +
    // 31 = 39 and 4 + 31 = 35.
    EXPECT_EQ(Null.pixel(8, 4), qRgb(128, 128, 128));
    EXPECT_EQ(Null.pixel(39, 35), qRgb(128, 128, 128));
    EXPECT_EQ(Null.pixel(12, 8), qRgb(255, 255, 255));
    // A small square around the centre of the box, so the test does not depend on the exact pixels
    // the diagonal crosses.
    EXPECT_TRUE(Any(Null, QRect(22, 18, 4, 4), [](QRgb C) { return C == qRgb(128, 128, 128); }));
    EXPECT_EQ(Null.pixel(40, 20), Ground);
}

TEST_F(MainForm, TheOutputBoxButtonChoosesTheFolder)
{
    auto Form = Open();
    Form->show();
    std::vector<QString> Starts;
    // What the folder dialog returns, hiding the fixture's Answer in this test. An empty string
    // stands for a cancelled dialog.
    QString Answer;
    Form->OnChooseFolder = [&](const QString& Start) {
        Starts.push_back(Start);
        return Answer;
    };
    for (int Page = 0; Page < 2; ++Page) {
        TSelectionEdit* Box = Form->editOutput[Page];
        EXPECT_EQ(Box->ButtonType(), btEllipses);
        ASSERT_TRUE(Box->ButtonVisible());
        const QPoint OnButton = Box->Button()->rect().center();

        // An existing folder is where the dialog starts; the choice replaces the text.
        Starts.clear();
        Box->setText(F.Dir);
        Answer = F.Dir + "chosen" + QString::number(Page);
        QTest::mouseClick(Box->Button(), Qt::LeftButton, {}, OnButton);
        ASSERT_EQ(Starts.size(), 1u);
        EXPECT_EQ(Starts[0], F.Dir);
        EXPECT_EQ(Box->text(), Answer);
        // The choice must not reach the other page's box; the page number in the folder name tells
        // the two apart.
        EXPECT_EQ(Form->editOutput[1 - Page]->text().endsWith("chosen" + QString::number(Page)), false);

        // A text that names no folder starts nowhere; a cancelled dialog keeps the text.
        Starts.clear();
        Box->setText(F.Dir + "missing");
        Answer.clear();
        QTest::mouseClick(Box->Button(), Qt::LeftButton, {}, OnButton);
        ASSERT_EQ(Starts.size(), 1u);
        EXPECT_TRUE(Starts[0].isEmpty());
        EXPECT_EQ(Box->text(), F.Dir + "missing");
    }
}

TEST_F(MainForm, TheListLabelsMnemonicMovesTheFocusToTheList)
{
    auto Form = Open();
    EXPECT_EQ(Form->labelPlugins[1]->buddy(), Form->vtPlugins[1]);
    EXPECT_EQ(Form->labelPlugins[1]->text(), QStringLiteral("利用可能な変換プラグイン(&P)"));
    // The page has to be the current one, as widgets on a hidden page cannot take the focus.
    Form->pagesMain->setCurrentIndex(1);
    Form->show();
    Form->activateWindow();
    // Keyboard focus is only given in an active window, and activation arrives later through the
    // event loop.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    // The focus starts elsewhere, so finding it on the list afterwards proves that Alt+P moved it.
    Form->editInput[1]->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->editInput[1]->hasFocus(); }));
    QTest::keyClick(Form.get(), Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(Form->vtPlugins[1]->hasFocus());
}

TEST_F(MainForm, ErrorsThatReachAnEventHandlerAreShownInTheErrorBox)
{
    auto Form = Open();
    const TExceptionEvent Previous = InstallApplicationErrorHandler(*Form);
    // The handler belongs to the whole application, so the previous one has to return even when an
    // ASSERT leaves the test early. Being declared after Form, the guard runs before the window is
    // destroyed.
    const auto Restore = qScopeGuard([&] { SetApplicationOnException(Previous); });
    Form->show();
    int Calls = 0;
    // Throws from inside the button's click handling. The exception has to end in the error box
    // and not escape from mouseClick.
    Form->OnChooseFolder = [&](const QString&) -> QString {
        ++Calls;
        throw Exception(QStringLiteral("フォルダの一覧を読めません"));
    };
    TSelectionEdit* Box = Form->editOutput[0];
    Box->setText("kept");
    QTest::mouseClick(Box->Button(), Qt::LeftButton, {}, Box->Button()->rect().center());
    ASSERT_EQ(Calls, 1);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(Messages[0].Caption, "Dovetrask");
    EXPECT_EQ(Messages[0].Text, QStringLiteral("フォルダの一覧を読めません"));
    // The exception came before any folder was chosen, so the text stays.
    EXPECT_EQ(Box->text(), "kept");

    // The window goes on: the next command runs and reports as usual.
    Messages.clear();
    Form->checkConfirm[0]->setChecked(false);
    Form->SelectPlugin(0, IndexOf(*Form, 0, "null.bcp"));
    Form->actionConvert[0]->trigger();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, QStringLiteral("変換はおこなわれませんでした"));
}

TEST_F(MainForm, AFailedConversionAndAPluginThatCrashedAreReported)
{
    const QString Crashes = F.AddPlugin("crashes");
    auto Form = Open();
    EXPECT_EQ(IndexOf(*Form, 0, "crashes.bcp"), -1);
    EXPECT_NE(IndexOf(*Form, 0, "sample.bcp"), -1);
    // The plug-in that could not be read is named in the version text, not in a message box.
    EXPECT_TRUE(Form->editVersion->toPlainText().contains(QStringLiteral("情報を読めなかったプラグイン: ") + Crashes + ": "))
        << Form->editVersion->toPlainText().toStdString();

    Form->checkConfirm[0]->setChecked(false);
    Form->SelectPlugin(0, IndexOf(*Form, 0, "sample.bcp"));
    Form->SetInputLines(0, {F.Dir + "gone.html"});
    Form->editOutput[0]->setText(F.Dir + "out");
    Form->actionConvert[0]->trigger();
    // Messages was not cleared after Open, so the count also shows that the crash itself raised no
    // box.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("エラー"));
    // The window names the plug-in and then adds the reason the plug-in gave.
    EXPECT_EQ(Messages[0].Text, QStringLiteral("プラグイン sample.bcp の変換でエラーが発生しました: 入力ファイル %1gone.html が見つかりません")
                                    .arg(F.Dir));
    EXPECT_FALSE(QFile::exists(F.Dir + "out/converted.xml"));
}
