#include "themes/uThemeEditor.h"

#include "Common/IniTrees.h"
#include "controls/CustomEditLink.h"
#include "controls/FlatTabs.h"
#include "controls/altSplitter.h"
#include "platform/AppException.h"
#include "platform/WideStrings.h"
#include "settings/WendlarixOptions.h"
#include "themes/ThemeFixture.h"
#include "themes/ThemeValueTree.h"
#include "themes/uBitmapSelector.h"
#include "themes/uColorSelector.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>

namespace {

// Groups: Splitter and StatusBar loaded by default, Extra not; Hidden is left out of the outline.
const QByteArray Schema =
    "<outline>\n"
    "Splitter\n"
    "--StatusBar\n"
    "Splitter\n"
    "Nothing\n"
    "-extra\n"
    "[Splitter]\n"
    "@LoadSection=True\n"
    "ArrowColor=Color:clNavy\n"
    "ButtonColor=Color:clBtnFace\n"
    "ButtonWidth=Integer:100,10..200\n"
    "Beveled=Boolean:False\n"
    "ButtonWidthType=[Pixels|Percentage]:Pixels\n"
    "Cursor=String:crHSplit\n"
    "Anchors=[Left,Top,Right]:Left\n"
    "MinSize=String:30\n"
    "[StatusBar]\n"
    "@LoadSection=True\n"
    "Color=Color:clBtnFace\n"
    "Images=Bitmap:\n"
    "[Extra]\n"
    "Width=Integer:5\n"
    "[Hidden]\n"
    "Foo=String:x\n";

QString Shape(TVirtualTreeModel* M, const QModelIndex& P = QModelIndex())
{
    QStringList Parts;
    for (int I = 0; I < M->rowCount(P); ++I) {
        const QModelIndex C = M->index(I, 0, P);
        Parts << (M->rowCount(C) ? C.data().toString() + u'(' + Shape(M, C) + u')' : C.data().toString());
    }
    return Parts.join(u' ');
}

bool Checked(const QModelIndex& Index)
{
    return Index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

QString Utf16File(const QString& Path, bool* Bom = nullptr)
{
    QFile F(Path);
    if (!F.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray B = F.readAll();
    if (Bom)
        *Bom = B.startsWith("\xFF\xFE");
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(B.constData() + 2), (B.size() - 2) / 2);
}

class ThemeEditorTest : public ::testing::Test {
protected:
    TThemeFolderFixture Folder;
    TFakeTargets Targets{Folder};
    QPointer<TformThemeEditor> Editor;
    int Closed = 0;

    QString ThemeIni() const { return Folder.Theme() + QStringLiteral("theme.ini"); }

    void SetUp() override { TThemeFolderFixture::WriteText(ThemeSchemaFileName(Folder.Program()), "\xEF\xBB\xBF" + Schema); }

    void TearDown() override
    {
        delete Editor.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The editor as the main window opens it: theme loaded, shown.
    TformThemeEditor* Open(const QByteArray& Theme = QByteArray())
    {
        if (!Theme.isNull())
            TThemeFolderFixture::WriteText(ThemeIni(), "\xEF\xBB\xBF" + Theme);
        Editor = new TformThemeEditor(Targets);
        Editor->OnClose = [this](TformThemeEditor*) { ++Closed; };
        Editor->LoadTheme(ThemeIni());
        Editor->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Editor.data()));
        return Editor.data();
    }

    TThemeValueGroupNode* Group(const QString& Name)
    {
        int Index = 0;
        EXPECT_TRUE(Editor->ValueTree->FindGroup(Name, Index)) << qPrintable(Name);
        return Editor->ValueTree->Group(Index);
    }
    TThemeValueNode* Value(const QString& GroupName, const QString& Key)
    {
        TThemeValueNode* V = Editor->ValueTree->FindValue(GroupName, Key);
        EXPECT_TRUE(V) << qPrintable(GroupName + u'.' + Key);
        return V;
    }
    // Selects the group's row and focuses the value's row, as the user does.
    TThemeValueNode* Focus(const QString& GroupName, const QString& Key)
    {
        Editor->vtGroups->setCurrentIndex(Editor->GroupIndex(Group(GroupName)));
        TThemeValueNode* V = Value(GroupName, Key);
        Editor->vtProperties->setCurrentIndex(Editor->PropertyIndex(V, 1));
        return V;
    }
    void Close()
    {
        Editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST_F(ThemeEditorTest, WindowAndOutline)
{
    Open();
    EXPECT_EQ(Editor->windowTitle(), QStringLiteral("テーマの編集"));
    EXPECT_EQ(Editor->size(), QSize(695, 684));
    EXPECT_TRUE(Editor->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(Editor->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(Editor->pagesPropertyEditor->TabHeight(), -1);
    EXPECT_EQ(Editor->BitmapSelector->ThemeFolder, Folder.Theme());
    EXPECT_EQ(Editor->pmenuPresetColors->actions().size(), 2 + TPresetColors::Instance().Count());

    // Two dashes under a top-level line hang on it; a repeated group, a name that is no group and
    // the group the outline leaves out get no row; names match without regard to case.
    TVirtualTreeModel* M = Editor->vtGroups->Model();
    EXPECT_EQ(Shape(M), QStringLiteral("Splitter(StatusBar Extra)"));
    const QModelIndex Splitter = Editor->GroupIndex(Group(QStringLiteral("Splitter")));
    EXPECT_TRUE(Editor->vtGroups->isExpanded(Splitter));
    EXPECT_FALSE(Editor->GroupIndex(Group(QStringLiteral("Hidden"))).isValid());
    EXPECT_EQ(Editor->GroupOfRow(M->index(1, 0, Splitter)), Group(QStringLiteral("Extra")));

    // The check boxes are the load flags, both ways.
    EXPECT_TRUE(Checked(Splitter));
    const QModelIndex Extra = Editor->GroupIndex(Group(QStringLiteral("Extra")));
    EXPECT_FALSE(Checked(Extra));
    ASSERT_TRUE(M->setData(Extra, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(Group(QStringLiteral("Extra"))->LoadSection);

    // Selecting a group shows its values in key order.
    Editor->vtGroups->setCurrentIndex(Splitter);
    EXPECT_EQ(Editor->CurrentGroup, Group(QStringLiteral("Splitter")));
    EXPECT_EQ(Shape(Editor->vtProperties->Model()),
              QStringLiteral("Anchors ArrowColor Beveled ButtonColor ButtonWidth ButtonWidthType Cursor MinSize"));
    EXPECT_EQ(Editor->vtProperties->Model()->index(4, 1).data().toString(), QStringLiteral("100"));
}

TEST_F(ThemeEditorTest, MissingSchemaLeavesBothTreesEmpty)
{
    QFile::remove(ThemeSchemaFileName(Folder.Program()));
    Open("[Splitter]\nArrowColor=clRed\n");
    EXPECT_EQ(Editor->vtGroups->Model()->rowCount(), 0);
    EXPECT_EQ(Editor->vtProperties->Model()->rowCount(), 0);
    Editor->OK();
    // With nothing to edit, OK writes the file back as it was read.
    EXPECT_TRUE(Utf16File(ThemeIni()).contains(QStringLiteral("ArrowColor=clRed")));
}

TEST_F(ThemeEditorTest, LoadThemeCreatesTheFolderAndReadsFlags)
{
    Open("[Splitter]\n@LoadSection=False\n_ArrowColor=clRed\n[Extra]\n@LoadSection=True\nWidth=7\n");
    EXPECT_FALSE(Checked(Editor->GroupIndex(Group(QStringLiteral("Splitter")))));
    EXPECT_TRUE(Checked(Editor->GroupIndex(Group(QStringLiteral("Extra")))));
    TThemeValueNode* Arrow = Focus(QStringLiteral("Splitter"), QStringLiteral("ArrowColor"));
    EXPECT_EQ(Arrow->Value, QStringLiteral("clRed"));
    EXPECT_FALSE(Checked(Editor->PropertyIndex(Arrow)));

    const QString Missing = Folder.Root() + QStringLiteral("new/theme/theme.ini");
    Editor->LoadTheme(Missing);
    EXPECT_TRUE(QFileInfo(QFileInfo(Missing).absolutePath()).isDir());
    EXPECT_EQ(Editor->ThemeFileName, Missing);
}

// Which kinds are edited in place and with which control; sets open the value-set window.
TEST_F(ThemeEditorTest, EditingRulesPerKind)
{
    Open();
    int SetWindows = 0;
    QPoint SetAt;
    Editor->InputSetValues = [&](const TWideStringList& Items, QString&, const QPoint& TopLeft) {
        ++SetWindows;
        SetAt = TopLeft;
        EXPECT_EQ(Items.Count(), 3);
        return false;
    };
    struct Case {
        const char* Group;
        const char* Key;
        const char* Control;  // null: refused
        bool SetWindow;
    } Cases[] = {
        {"Splitter", "ButtonWidth", "QSpinBox", false},   {"Splitter", "Beveled", "QComboBox", false},
        {"Splitter", "ButtonWidthType", "QComboBox", false}, {"Splitter", "Cursor", "QLineEdit", false},
        {"Splitter", "ArrowColor", nullptr, false},       {"StatusBar", "Images", nullptr, false},
        {"Splitter", "Anchors", nullptr, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Key);
        TThemeValueNode* V = Focus(QString::fromLatin1(C.Group), QString::fromLatin1(C.Key));
        SetWindows = 0;
        bool Allowed = true;
        Editor->vtPropertiesEditing(V, 0, Allowed);
        EXPECT_FALSE(Allowed);
        const QModelIndex Cell = Editor->PropertyIndex(V, 1);
        EXPECT_EQ(Editor->EditCell(Cell), C.Control != nullptr);
        if (C.Control) {
            ASSERT_TRUE(Editor->EditLink());
            QWidget* Control = Editor->EditLink()->EditControl();
            EXPECT_TRUE(Control->inherits(C.Control)) << Control->metaObject()->className();
            EXPECT_TRUE(Control->isVisible());
            Editor->EditLink()->Cancel();
        }
        EXPECT_EQ(SetWindows, C.SetWindow ? 2 : 0);  // column 0 and column 1 alike
    }
    // The set window sits at the bottom-left corner of the value's cell.
    const QRect Cell = Editor->vtProperties->visualRect(Editor->PropertyIndex(Value(QStringLiteral("Splitter"), QStringLiteral("Anchors")), 1));
    EXPECT_EQ(SetAt, Editor->vtProperties->viewport()->mapToGlobal(QPoint(Cell.left(), Cell.top() + Cell.height())));
}

// A click on the selected value cell starts the editor; a click on the check box stays a check.
TEST_F(ThemeEditorTest, ClickOnSelectedCellEdits)
{
    Open();
    TThemeValueNode* V = Focus(QStringLiteral("Splitter"), QStringLiteral("Cursor"));
    const QRect Cell = Editor->vtProperties->visualRect(Editor->PropertyIndex(V, 1));
    QTest::mouseClick(Editor->vtProperties->viewport(), Qt::LeftButton, {}, Cell.center());
    ASSERT_TRUE(Editor->EditLink());
    auto* Edit = qobject_cast<QLineEdit*>(Editor->EditLink()->EditControl());
    ASSERT_TRUE(Edit);
    EXPECT_EQ(Edit->text(), QStringLiteral("crHSplit"));
    Edit->setText(QStringLiteral("crDrag"));
    QTest::keyClick(Edit, Qt::Key_Return);
    EXPECT_EQ(V->Value, QStringLiteral("crDrag"));
    EXPECT_TRUE(V->Enabled);
    EXPECT_TRUE(Group(QStringLiteral("Splitter"))->Changed);
}

// Where each editor starts and what it stores when the edit ends.
TEST_F(ThemeEditorTest, EditorsStartFromTheValueAndStoreThroughSetValue)
{
    Open();
    struct Case {
        const char* Group;
        const char* Key;
        const char* Stored;
        int Start;          // spin value or combo index
        int Pick;           // new spin value or combo index; -1 keeps the start
        const char* After;  // the value once the edit ended
    } Cases[] = {
        {"Extra", "Width", "abc", 0, -1, "0"},                   // no number: starts at 0
        {"Splitter", "ButtonWidth", "abc", 10, -1, "10"},        // ...kept inside the range
        {"Splitter", "ButtonWidth", "500", 200, 150, "150"},
        {"Splitter", "Beveled", "true", 1, -1, "True"},
        {"Splitter", "Beveled", "yes", 0, 1, "True"},
        {"Splitter", "ButtonWidthType", "Percentage", 1, 0, "Pixels"},
        {"Splitter", "ButtonWidthType", "Wide", -1, -1, "Wide"},  // no item chosen: value kept
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Key) + " " + C.Stored);
        TThemeValueNode* V = Focus(QString::fromLatin1(C.Group), QString::fromLatin1(C.Key));
        V->Value = QString::fromLatin1(C.Stored);
        V->Enabled = false;
        Group(QString::fromLatin1(C.Group))->Changed = false;
        ASSERT_TRUE(Editor->EditCell(Editor->PropertyIndex(V, 1)));
        QWidget* Control = Editor->EditLink()->EditControl();
        if (auto* Spin = qobject_cast<QSpinBox*>(Control)) {
            EXPECT_EQ(Spin->value(), C.Start);
            if (C.Pick >= 0)
                Spin->setValue(C.Pick);
        } else {
            auto* Combo = qobject_cast<QComboBox*>(Control);
            ASSERT_TRUE(Combo);
            EXPECT_FALSE(Combo->isEditable());
            EXPECT_EQ(Combo->currentIndex(), C.Start);
            if (C.Pick >= 0)
                Combo->setCurrentIndex(C.Pick);
        }
        Editor->EditLink()->End();
        EXPECT_EQ(V->Value, QString::fromLatin1(C.After));
        const bool Changed = QString::fromLatin1(C.After) != QString::fromLatin1(C.Stored);
        EXPECT_EQ(V->Enabled, Changed);
        EXPECT_EQ(Group(QString::fromLatin1(C.Group))->Changed, Changed);
    }

    // A number beyond the range from the control is clamped by SetValue.
    TThemeValueNode* Width = Value(QStringLiteral("Splitter"), QStringLiteral("ButtonWidth"));
    QSpinBox Wide;
    Wide.setRange(-1000, 1000);
    Wide.setValue(999);
    Editor->vtPropertiesNewValue(Width, &Wide);
    EXPECT_EQ(Width->Value, QStringLiteral("200"));
    Wide.setValue(-5);
    Editor->vtPropertiesNewValue(Width, &Wide);
    EXPECT_EQ(Width->Value, QStringLiteral("10"));
}

// Every way of editing reports through ValueChanged: the value is enabled, its group loaded
// and marked changed, and both check boxes show it.
TEST_F(ThemeEditorTest, EveryEditEnablesValueAndGroup)
{
    Open();
    TColor DialogColor = RGBToColor(1, 2, 3);
    Editor->ExecuteColorDialog = [&](TColor& Color) {
        Color = DialogColor;
        return true;
    };
    Editor->InputSetValues = [](const TWideStringList&, QString& Value, const QPoint&) {
        Value = QStringLiteral("Left, Right");
        return true;
    };
    const int Window = TPresetColors::Instance().IndexOf(QStringLiteral("clWindow"));
    struct Case {
        const char* Group;
        const char* Key;
        std::function<void()> Edit;
        const char* After;
    } Cases[] = {
        {"Splitter", "ArrowColor", [&] { Editor->PresetColorClick(Window); }, "clWindow"},
        {"Splitter", "ArrowColor", [&] { Editor->D1->trigger(); }, "$00030201"},
        {"Splitter", "ButtonColor", [&] {
             Editor->ColorSelector->State.PresetChosen(TPresetColors::Instance().IndexOf(QStringLiteral("clRed")));
             Editor->ColorSelector->btnApply->click();
         }, "clRed"},
        {"Splitter", "Anchors", [&] { Editor->EditCell(Editor->PropertyIndex(Value("Splitter", "Anchors"), 1)); }, "Left, Right"},
        {"StatusBar", "Images", [&] { Editor->BitmapSelector->btnEmpty->click(); }, ""},
    };
    Value(QStringLiteral("StatusBar"), QStringLiteral("Images"))->Value = QStringLiteral("x.bmp");
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Key);
        const QString G = QString::fromLatin1(C.Group);
        TThemeValueNode* V = Focus(G, QString::fromLatin1(C.Key));
        V->Enabled = false;
        Group(G)->LoadSection = false;
        Group(G)->Changed = false;
        C.Edit();
        EXPECT_EQ(V->Value, QString::fromLatin1(C.After));
        EXPECT_TRUE(V->Enabled);
        EXPECT_TRUE(Group(G)->LoadSection);
        EXPECT_TRUE(Group(G)->Changed);
        EXPECT_TRUE(Checked(Editor->PropertyIndex(V)));
        EXPECT_TRUE(Checked(Editor->GroupIndex(Group(G))));
    }
    // Auto preview is off: nothing reached the browser.
    EXPECT_FALSE(Editor->Previewed);
    EXPECT_EQ(Targets.Splitter.ArrowColor(), TColor(0x00800000));

    // Without a node the current group is marked.
    Group(QStringLiteral("StatusBar"))->Changed = false;
    Editor->ValueChanged(nullptr);
    EXPECT_TRUE(Group(QStringLiteral("StatusBar"))->Changed);
}

// The pickers' page follows the focused row.
TEST_F(ThemeEditorTest, FocusedRowChoosesThePage)
{
    Open();
    TThemeValueNode* Arrow = Focus(QStringLiteral("Splitter"), QStringLiteral("ArrowColor"));
    EXPECT_EQ(Editor->pagesPropertyEditor->ActivePage(), Editor->pageColorSelector);
    EXPECT_EQ(Editor->ColorSelector->State.Node, Arrow);
    TThemeValueNode* Images = Focus(QStringLiteral("StatusBar"), QStringLiteral("Images"));
    EXPECT_EQ(Editor->pagesPropertyEditor->ActivePage(), Editor->pageBitmapSelector);
    EXPECT_EQ(Editor->BitmapSelector->Node, Images);
    Focus(QStringLiteral("Splitter"), QStringLiteral("Cursor"));
    EXPECT_EQ(Editor->pagesPropertyEditor->ActivePage(), Editor->pageBlank);
    EXPECT_EQ(Editor->labelPropertyName->text(), QStringLiteral("Cursor"));
    EXPECT_TRUE(Editor->labelBlankMessage1->isVisible());
    EXPECT_TRUE(Editor->labelBlankMessage2->isVisible());
}

// The preset menu is the property list's popup menu on Color rows only.
TEST_F(ThemeEditorTest, PresetMenuOnColorRows)
{
    Open();
    for (const char* Key : {"Cursor", "ArrowColor"}) {
        Focus(QStringLiteral("Splitter"), QString::fromLatin1(Key));
        Q_EMIT Editor->vtProperties->customContextMenuRequested(QPoint(5, 5));
        EXPECT_EQ(Editor->pmenuPresetColors->isVisible(), QByteArray(Key) == "ArrowColor") << Key;
        Editor->pmenuPresetColors->hide();
    }

    // A preset item shows its colour in a swatch at the left edge and its name beside it.
    QMenu* Menu = Editor->pmenuPresetColors;
    Menu->adjustSize();
    const QImage Shot = Menu->grab().toImage();
    for (QAction* Item : Menu->actions()) {
        if (Item->text() != QLatin1String("clRed") && Item->text() != QLatin1String("clLime"))
            continue;
        const QRect R = Menu->actionGeometry(Item);
        EXPECT_GE(R.width(), 48 + QFontMetrics(Menu->font()).horizontalAdvance(Item->text())) << qPrintable(Item->text());
        const QColor Swatch = Shot.pixelColor(R.left() + 24, R.center().y());
        EXPECT_EQ(Swatch, Item->text() == QLatin1String("clRed") ? QColor(255, 0, 0) : QColor(0, 255, 0));
        EXPECT_EQ(Shot.pixelColor(R.left() + 4, R.center().y()), QColor(Qt::black));  // the outline
    }
}

// A processor error in a preview goes to the application's handler; what was applied before it
// still counts as previewed, so Cancel gives the file's values back.
TEST_F(ThemeEditorTest, FailedPreviewIsReportedAndUndoneByCancel)
{
    QStringList Errors;
    const TExceptionEvent Old = SetApplicationOnException([&](const std::exception& E) { Errors << QString::fromUtf8(E.what()); });
    const auto Restore = qScopeGuard([&] { SetApplicationOnException(Old); });
    Open("[Splitter]\nArrowColor=clRed\n");
    Focus(QStringLiteral("Splitter"), QStringLiteral("ArrowColor"));
    Editor->PresetColorClick(TPresetColors::Instance().IndexOf(QStringLiteral("clLime")));
    Editor->checkAutoPreview->setChecked(true);
    TThemeValueNode* MinSize = Focus(QStringLiteral("Splitter"), QStringLiteral("MinSize"));
    ASSERT_TRUE(Editor->EditCell(Editor->PropertyIndex(MinSize, 1)));
    auto* Edit = qobject_cast<QLineEdit*>(Editor->EditLink()->EditControl());
    ASSERT_TRUE(Edit);
    Edit->setText(QStringLiteral("abc"));
    QTest::keyClick(Edit, Qt::Key_Return);
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].contains(QStringLiteral("abc は数値に変換できません"))) << qPrintable(Errors[0]);
    EXPECT_EQ(Targets.Splitter.ArrowColor(), clLime);
    EXPECT_TRUE(Group(QStringLiteral("Splitter"))->Changed);
    EXPECT_TRUE(Editor->Previewed);
    Editor->btnCancel->click();
    EXPECT_EQ(Targets.Splitter.ArrowColor(), clRed);
}

// Only groups that are loaded and changed are applied, with their enabled values only.
TEST_F(ThemeEditorTest, PreviewAppliesOnlyLoadedChangedGroups)
{
    Open("[Splitter]\nArrowColor=clRed\n_ButtonColor=clLime\n[StatusBar]\nColor=clYellow\n");
    const TColor Navy = 0x00800000;
    // Loaded but unchanged groups are not applied.
    Editor->ApplyPreview();
    EXPECT_EQ(Targets.Splitter.ArrowColor(), Navy);
    EXPECT_NE(Targets.StatusBar.Color(), clYellow);
    EXPECT_TRUE(Editor->Previewed);

    // StatusBar is edited, then its group unchecked: it stays changed and is not applied.
    Focus(QStringLiteral("StatusBar"), QStringLiteral("Color"));
    Editor->ValueChanged(Value(QStringLiteral("StatusBar"), QStringLiteral("Color")));
    ASSERT_TRUE(Editor->vtGroups->Model()->setData(Editor->GroupIndex(Group(QStringLiteral("StatusBar"))), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(Group(QStringLiteral("StatusBar"))->LoadSection);

    // With auto preview on, an edit in Splitter applies that group at once; the disabled
    // ButtonColor stays out.
    Editor->checkAutoPreview->setChecked(true);
    Focus(QStringLiteral("Splitter"), QStringLiteral("ArrowColor"));
    Editor->PresetColorClick(TPresetColors::Instance().IndexOf(QStringLiteral("clAqua")));
    EXPECT_EQ(Targets.Splitter.ArrowColor(), clAqua);
    EXPECT_NE(Targets.Splitter.ButtonColor(), clLime);
    EXPECT_FALSE(Group(QStringLiteral("Splitter"))->Changed);
    EXPECT_TRUE(Group(QStringLiteral("StatusBar"))->Changed);
    EXPECT_NE(Targets.StatusBar.Color(), clYellow);
}

// Unchecking a value marks its group changed, so the next preview leaves the key out and the
// live value stays as the editor shows it.
TEST_F(ThemeEditorTest, UncheckingAValueMarksItsGroupChanged)
{
    Open("[Splitter]\nArrowColor=clRed\nButtonWidth=150\n");
    TThemeValueNode* Width = Focus(QStringLiteral("Splitter"), QStringLiteral("ButtonWidth"));
    ASSERT_TRUE(Editor->vtProperties->Model()->setData(Editor->PropertyIndex(Width), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(Width->Enabled);
    EXPECT_TRUE(Group(QStringLiteral("Splitter"))->Changed);
    Editor->ApplyPreview();
    EXPECT_EQ(Targets.Splitter.ArrowColor(), clRed);
    EXPECT_EQ(Targets.Splitter.ButtonWidth(), 100);
    EXPECT_FALSE(Group(QStringLiteral("Splitter"))->Changed);
}

TEST_F(ThemeEditorTest, OKWritesTheThemeFileAndAppliesWhatIsLeft)
{
    // The author's notes come back before the lines they stood before.
    Open("; Ajisai\n[Splitter]\n// by hand\nForeign=1\n_ButtonColor=clLime\nButtonWidth=120\n[Mine]\nkey=v\n; end\n");
    TThemeValueNode* Width = Focus(QStringLiteral("Splitter"), QStringLiteral("ButtonWidth"));
    ASSERT_TRUE(Editor->EditCell(Editor->PropertyIndex(Width, 1)));
    qobject_cast<QSpinBox*>(Editor->EditLink()->EditControl())->setValue(150);
    Editor->EditLink()->End();
    ASSERT_TRUE(Editor->vtProperties->Model()->setData(Editor->PropertyIndex(Value("Splitter", "Cursor")), Qt::Checked, Qt::CheckStateRole));

    Editor->btnOK->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Editor.isNull());
    EXPECT_EQ(Closed, 1);

    bool Bom = false;
    const QString Text = Utf16File(ThemeIni(), &Bom);
    EXPECT_TRUE(Bom);
    for (const char* Line : {"[Splitter]", "@LoadSection=True", "ButtonWidth=150", "_ButtonColor=clLime",
                             "Cursor=crHSplit", "_ArrowColor=clNavy", "Foreign=1", "[Mine]", "key=v",
                             "_MinSize=30", "[Extra]", "@LoadSection=False", "_Width=5", "[Hidden]", "_Foo=x"})
        EXPECT_TRUE(Text.contains(QString::fromLatin1(Line) + QStringLiteral("\r\n"))) << Line;
    EXPECT_FALSE(Text.contains(QStringLiteral("ButtonWidth=120")));
    EXPECT_TRUE(Text.contains(QStringLiteral("; Ajisai\r\n[Splitter]\r\n"))) << Text.toStdString();
    EXPECT_TRUE(Text.contains(QStringLiteral("// by hand\r\n  Foreign=1\r\n")));
    EXPECT_TRUE(Text.endsWith(QStringLiteral("; end\r\n")));
    // The group changed since the last preview went to the browser as well.
    EXPECT_EQ(Targets.Splitter.ButtonWidth(), 150);
}

// Cancel and the close box give the browser the file's values back after a preview, and change
// nothing without one; neither writes the file.
TEST_F(ThemeEditorTest, CancelAndCloseBoxUndoAPreview)
{
    const QByteArray Theme = "[Splitter]\nArrowColor=clRed\n";
    const TColor Navy = 0x00800000;
    struct Case {
        bool CloseBox;
        bool Preview;
    } Cases[] = {{false, true}, {false, false}, {true, true}, {true, false}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << "close box " << C.CloseBox << ", preview " << C.Preview);
        Targets.Splitter.SetArrowColor(Navy);
        Targets.Splitter.SetButtonColor(clBtnFace);
        Closed = 0;
        Open(Theme);
        if (C.Preview) {
            Editor->checkAutoPreview->setChecked(true);
            Focus(QStringLiteral("Splitter"), QStringLiteral("ArrowColor"));
            Editor->PresetColorClick(TPresetColors::Instance().IndexOf(QStringLiteral("clLime")));
            Focus(QStringLiteral("Splitter"), QStringLiteral("ButtonColor"));
            Editor->PresetColorClick(TPresetColors::Instance().IndexOf(QStringLiteral("clBlue")));
            ASSERT_EQ(Targets.Splitter.ArrowColor(), clLime);
        }
        if (C.CloseBox)
            Close();
        else
            Editor->btnCancel->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(Editor.isNull());
        EXPECT_EQ(Closed, 1);
        // A key the file holds returns to its value; one it lacks keeps the preview.
        EXPECT_EQ(Targets.Splitter.ArrowColor(), C.Preview ? clRed : Navy);
        EXPECT_EQ(Targets.Splitter.ButtonColor(), C.Preview ? clBlue : clBtnFace);
        QFile File(ThemeIni());
        ASSERT_TRUE(File.open(QIODevice::ReadOnly));
        EXPECT_EQ(File.readAll(), "\xEF\xBB\xBF" + Theme);
    }
}

TEST_F(ThemeEditorTest, SettingsRoundTrip)
{
    TWendlarixOptions Options;
    Open();
    Editor->checkAutoPreview->setChecked(true);
    Editor->vtProperties->header()->resizeSection(0, 180);
    Editor->vtProperties->header()->resizeSection(1, 90);
    Editor->altSplitter1->setSizes({240, 455});
    Editor->move(40, 50);
    Editor->SaveSettings(&Options);
    TIniTree* Tree = Options.Tree();
    Tree->SelectSection(QStringLiteral("ThemeEditor"));
    EXPECT_EQ(Tree->ReadString(QStringLiteral("vtProperties.Header.Columns.Width"), QString()), QStringLiteral("180, 90"));
    EXPECT_EQ(Tree->ReadInteger(QStringLiteral("vtGroups.Width"), 0), 240);
    EXPECT_TRUE(Tree->ReadBool(QStringLiteral("AutoPreview"), false));
    const QString Placement = Tree->ReadString(QStringLiteral("Placement"), QString());
    EXPECT_FALSE(Placement.isEmpty());
    delete Editor.data();

    // A second editor takes the settings before it is shown, as the main window does.
    Editor = new TformThemeEditor(Targets);
    Editor->LoadSettings(&Options);
    Editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor.data()));
    EXPECT_TRUE(Editor->checkAutoPreview->isChecked());
    EXPECT_EQ(Editor->vtGroups->width(), 240);
    EXPECT_EQ(HeaderColumnWidthsToStr(Editor->vtProperties->header()), QStringLiteral("180, 90"));
    EXPECT_EQ(FormPlacementToStr(Editor.data()), Placement);

    // Column widths: an item that is no number keeps its column, extra items are ignored; a width
    // of 0 for the outline is not applied.
    struct Case {
        const char* Text;
        const char* Widths;
    } Cases[] = {{"", "250, 150"}, {"70", "70, 150"}, {" 80 , x", "80, 150"}, {"x, 60, 9", "250, 60"}};
    for (const Case& C : Cases) {
        Editor->vtProperties->header()->resizeSection(0, 250);
        Editor->vtProperties->header()->resizeSection(1, 150);
        StrToHeaderColumnWidths(QString::fromLatin1(C.Text), Editor->vtProperties->header());
        EXPECT_EQ(HeaderColumnWidthsToStr(Editor->vtProperties->header()), QString::fromLatin1(C.Widths)) << C.Text;
    }
    Tree->SelectSection(QStringLiteral("ThemeEditor"));
    Tree->WriteInteger(QStringLiteral("vtGroups.Width"), 0);
    Editor->LoadSettings(&Options);
    EXPECT_EQ(Editor->vtGroups->width(), 240);
}
