/*
 * Tests the project window: the order, size and outline of its page buttons, the pages they switch
 * to, and the Ctrl+digit shortcuts. It also covers the General page's delayed saving and stamping
 * preview, and the Key System page's layout of the settings panel and relaxed-rules row. Each test
 * runs on a fresh in-memory project with scripted prompts installed globally. Window() builds the
 * window lazily at 900 by 600, and TearDown destroys it before closing the file, so pending page
 * edits are written while the file is still open.
 */
#include "UiTestSupport.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uColours.h"
#include "core/common/uPrompts.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uQtPlatform.h"
#include "ui/workspace/ufrmProject.h"
#include "ui/workspace/upgGeneral.h"
#include "ui/workspace/upgKeySystem.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

class ProjectWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        InstallQtPlatform();
        SetGlobalPrompts(&m_prompts);
        File().NewFile(":memory:");
        File().SaveAS(":memory:");
    }

    void TearDown() override
    {
        m_window.reset();
        File().Close();
        SetGlobalPrompts(nullptr);
    }

    static TTumbralFile& File() { return Global().ProjectFile(); }

    // The window is built on first use, so a test can fill the file before the window reads it.
    // processEvents lets the shown window settle its layout before it is returned.
    TfrmProject& Window()
    {
        if (!m_window) {
            m_window = std::make_unique<TfrmProject>();
            m_window->resize(900, 600);
            m_window->show();
            QApplication::processEvents();
        }
        return *m_window;
    }

    // A missing child is recorded as a failure but still returned as null, so callers that use the
    // widget guard it with ASSERT_NE.
    template <class T>
    T* Find(const char* name)
    {
        T* w = Window().findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    TScriptedPrompts m_prompts;
    std::unique_ptr<TfrmProject> m_window;
};

TEST_F(ProjectWindowTest, ButtonsSheetsAndTheOutlineFollowThePages)
{
    // Clears the recorded missing translation codes so the check at the end sees only codes this
    // window looked up.
    TumbralTranslator().ClearMissingCodes();
    const char* order[] = {"btnGeneralTab",
                           "btnHardware",
                           "btnKeySystemTab",
                           "btnKeyMatrixTab",
                           "btnKeysTab",
                           "btnLocksTab",
                           "btnReleasesTab",
                           "btnJobsTab"};
    // There is one flag per button in order, and all are true, so every button must be visible.
    const bool shown[] = {true, true, true, true, true, true, true, true};
    auto* panel = Find<QWidget>("_pnlPageButtons");
    int lastTop = -1;
    // Visible buttons must stack downwards in the listed order and be 10 pixels narrower than
    // their panel.
    for (int i = 0; i < 8; ++i) {
        auto* b = Find<QPushButton>(order[i]);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->isVisible(), shown[i]) << order[i];
        if (!shown[i])
            continue;
        EXPECT_FALSE(b->text().isEmpty()) << order[i];
        EXPECT_GT(b->y(), lastTop) << order[i];
        EXPECT_EQ(b->width(), panel->width() - 10) << order[i];
        lastTop = b->y();
    }
    EXPECT_EQ(Find<QPushButton>("btnKeyMatrixTab")->text().toStdString(), "Key Matrix");
    // A name other windows use with another meaning takes the page's own phrase.
    auto* insert = Find<QWidget>("pgHardware")->findChild<QPushButton*>("btnInsert");
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->text().toStdString(), Translate("pgHardware.btnInsert.Caption"));
    // The page-scoped caption must differ from the generic one, which shows that the page's own
    // code is used.
    EXPECT_NE(insert->text().toStdString(), Translate("btnInsert.Caption"));

    // The sheet order differs from the button order: Key Matrix is third here and Key System
    // fourth.
    auto* pc = Find<QStackedWidget>("_pc");
    const char* sheets[] = {"tsGeneral",
                            "tsHardware",
                            "tsKeyMatrix",
                            "tsKeySystem",
                            "tsKeys",
                            "tsLocks",
                            "tsReleases",
                            "tsJobs"};
    ASSERT_EQ(pc->count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(pc->widget(i)->objectName().toStdString(), sheets[i]);
    EXPECT_EQ(Window().ActivePage(), TfrmProject::tsGeneral);

    // A button counts as framed when the outline is visible and its geometry equals the button's
    // grown by 2 pixels on every side.
    auto framed = [&](const char* button) {
        QRect r = Find<QPushButton>(button)->geometry().adjusted(-2, -2, 2, 2);
        QWidget* outline = Window().CurrentTabOutline();
        return outline->isVisible() && outline->geometry() == r;
    };
    EXPECT_TRUE(framed("btnGeneralTab"));
    QTest::mouseClick(Find<QPushButton>("btnKeyMatrixTab"), Qt::LeftButton);
    EXPECT_EQ(pc->currentWidget()->objectName().toStdString(), "tsKeyMatrix");
    EXPECT_TRUE(framed("btnKeyMatrixTab"));
    QTest::mouseClick(Find<QPushButton>("btnKeySystemTab"), Qt::LeftButton);
    EXPECT_EQ(pc->currentWidget()->objectName().toStdString(), "tsKeySystem");
    // The resize checks that the outline follows its button when the layout changes.
    Window().resize(1000, 700);
    QApplication::processEvents();
    EXPECT_TRUE(framed("btnKeySystemTab"));

    // The outline is drawn in a colour that shows on the panel.
    TColor panelColour = FromQColor(panel->palette().color(panel->backgroundRole()));
    TColor pen = FromQColor(Window().OutlineColour());
    EXPECT_EQ(VisibleOutlineColour(panelColour, pen), pen);

    // A click that arrives while the previous one is still being handled does nothing.
    bool nested = false;
    // The nested click is made from currentChanged, while the Key Matrix click is still being
    // handled. Disconnecting afterwards keeps later clicks from re-entering.
    auto connection = QObject::connect(pc, &QStackedWidget::currentChanged, [&] {
        if (!nested) {
            nested = true;
            Find<QPushButton>("btnGeneralTab")->click();
        }
    });
    Find<QPushButton>("btnKeyMatrixTab")->click();
    QObject::disconnect(connection);
    EXPECT_TRUE(nested);
    EXPECT_EQ(Window().ActivePage(), TfrmProject::tsKeyMatrix);
    Find<QPushButton>("btnGeneralTab")->click();
    EXPECT_EQ(Window().ActivePage(), TfrmProject::tsGeneral);

    // Every caption of the window and its pages has a text.
    Window().ShowPage(TfrmProject::tsKeyMatrix);
    QApplication::processEvents();
    std::string missing;
    for (const std::string& code : TumbralTranslator().MissingCodes())
        missing += code + " ";
    // The codes are joined with spaces so a failure lists every missing one.
    EXPECT_EQ(missing, "");
}

// KeyStamping 7 matches no entry, so the combo falls back to index 0, and the later save writes 0.
TEST_F(ProjectWindowTest, GeneralPageSavesOneSecondAfterTheLastChangeOrWhenTheProjectIsRead)
{
    File().InsertKeys(-1, {"AA", "AB"});
    File().SetInfo("SystemNumber", "S12");
    File().SetInfo("KeyStamping", "7");
    File().SetInfo("CustomerName", "Ann");
    Window();
    EXPECT_EQ(Find<QLineEdit>("edtCustomerName")->text().toStdString(), "Ann");
    auto* keyList = Find<QComboBox>("cmbKeyStamping");
    EXPECT_EQ(keyList->currentIndex(), 0);
    EXPECT_EQ(keyList->currentText().toStdString(), "SYS-KEY-###");
    auto* preview = Find<QLabel>("_lblKeyStamping");
    // The preview holds five sample lines, with SYS replaced by S12 and KEY by each key number.
    EXPECT_EQ(preview->text().toStdString(), "S12-AA-1\nS12-AB-1\nS12-K2-1\nS12-K3-1\nS12-K4-1");

    auto* number = Find<QLineEdit>("edtSystemNumber");
    number->clear();
    QTest::keyClicks(number, "X9");
    QTest::keyClick(number, Qt::Key_Return); // swallowed
    // Editing only starts the save timer; the file and the preview keep S12 until the save runs.
    EXPECT_TRUE(Window().GeneralPage()->SaveTimer()->isActive());
    EXPECT_EQ(File().GetInfo("SystemNumber"), "S12");
    EXPECT_EQ(preview->text().toStdString().substr(0, 8), "S12-AA-1");

    // Reading the modified state writes the pending edit first.
    EXPECT_TRUE(File().Modified());
    EXPECT_EQ(File().GetInfo("SystemNumber"), "X9");
    EXPECT_EQ(File().GetInfo("KeyStamping"), "0");
    EXPECT_EQ(preview->text().toStdString().substr(0, 7), "X9-AA-1");
    EXPECT_FALSE(Window().GeneralPage()->SaveTimer()->isActive());

    // Otherwise the timer writes it a second after the last change.
    Find<QComboBox>("cmbLockStamping")->setCurrentIndex(2);
    Find<QPlainTextEdit>("memNotes")->setPlainText("Back door");
    EXPECT_EQ(File().GetInfo("SystemNotes"), "");
    // qWait runs the event loop for 1300 ms, past the one-second delay, so a single timer run
    // writes both changes.
    QTest::qWait(1300);
    EXPECT_EQ(File().GetInfo("SystemNotes"), "Back door");
    EXPECT_EQ(File().GetInfo("LockStamping"), "2");
    EXPECT_EQ(Find<QLabel>("_lblLockStamping")->text().toStdString().substr(0, 4), "L0-1");

    // The notes end where the stamping group starts.
    auto* notes = Find<QPlainTextEdit>("memNotes");
    auto* stamping = Find<QWidget>("gbStamping");
    // Both points are mapped to window coordinates because the two widgets need not share a
    // parent.
    EXPECT_EQ(notes->mapTo(&Window(), QPoint(0, notes->height())).y(),
              stamping->mapTo(&Window(), QPoint(0, 0)).y());

    // Closing the window writes what is still pending.
    Find<QLineEdit>("edtContactPerson")->setText("Bob");
    // Resetting m_window destroys the window before the timer can fire.
    m_window.reset();
    EXPECT_EQ(File().GetInfo("ContactPerson"), "Bob");
}

TEST_F(ProjectWindowTest, ThePageChosenStaysAndCtrlDigitsChoosePages)
{
    // Embedded in the main window, the project window is first activated when the first dialog
    // over it closes (the phantom result, Insert keys): the page chosen meanwhile stays.
    {
        // This window is never shown. Two WindowActivate events are sent by hand, and neither may
        // reset the page already chosen.
        TfrmProject embedded;
        embedded.ShowPage(TfrmProject::tsKeyMatrix);
        for (int i = 0; i < 2; ++i) {
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(&embedded, &activate);
            EXPECT_EQ(embedded.ActivePage(), TfrmProject::tsKeyMatrix);
        }
    }

    // Ctrl+1, Ctrl+2, ... in the order of the page buttons, named in their tooltips.
    Window().activateWindow();

    struct TCase
    {
        Qt::Key key;
        TfrmProject::TSheet sheet;
        const char* button;
    };

    // The cases start at 3 and go out of order, so each key must switch away from the page the
    // previous one chose.
    const TCase cases[] = {{Qt::Key_3, TfrmProject::tsKeySystem, "btnKeySystemTab"},
                           {Qt::Key_1, TfrmProject::tsGeneral, "btnGeneralTab"},
                           {Qt::Key_2, TfrmProject::tsHardware, "btnHardware"},
                           {Qt::Key_4, TfrmProject::tsKeyMatrix, "btnKeyMatrixTab"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QTest::keyClick(&Window(), c.key, Qt::ControlModifier);
        EXPECT_EQ(Window().ActivePage(), c.sheet);
        const QString tip = Find<QPushButton>(c.button)->toolTip();
        // The tooltip must end with the shortcut in the platform's native text inside parentheses,
        // for example (Ctrl+3).
        EXPECT_TRUE(tip.endsWith(
            "(" + Window().PageShortcut(c.sheet).toString(QKeySequence::NativeText) + ")"))
            << tip.toStdString();
    }
}

TEST_F(ProjectWindowTest, TheStampingPreviewGrowsWithItsText)
{
    File().InsertKeys(-1, {"AA"});
    File().SetInfo("SystemNumber", "MK");
    Window();
    auto* preview = Find<QLabel>("_lblKeyStamping");
    auto* number = Find<QLineEdit>("edtSystemNumber");
    number->setText("MK-2000-RIVERSIDE-NORTH-WING");
    // FlushPendingSave writes at once instead of after a second, which also refreshes the preview.
    Window().GeneralPage()->FlushPendingSave();
    EXPECT_TRUE(preview->text().startsWith("MK-2000-RIVERSIDE-NORTH-WING-AA-1"));
    // The label must be at least as large as its size hint, so the long text is not clipped.
    EXPECT_GE(preview->width(), preview->sizeHint().width());
    EXPECT_GE(preview->height(), preview->sizeHint().height());
    // The group around it grew with it.
    auto* group = Find<QWidget>("gbStamping");
    EXPECT_GE(group->width(), preview->geometry().right());
}

TEST_F(ProjectWindowTest, KeySystemPageShowsThePanelAndTheRelaxedRulesRowBelowIt)
{
    Window().ShowPage(TfrmProject::tsKeySystem);
    TpgKeySystem* page = Window().KeySystemPage();
    QWidget* panel = page->SettingsPanel();
    ASSERT_NE(panel, nullptr);
    // QRect::bottom is y + height - 1, hence the + 1: a panel at y 5 with height 200 ends at 204,
    // and the row starts at 210.
    EXPECT_EQ(panel->pos(), QPoint(5, 5));
    auto* row = page->findChild<QWidget*>("_pnlRelax");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->y(), panel->geometry().bottom() + 1 + 5);
    EXPECT_EQ(row->width(), panel->width());
    // The row must follow the panel when the panel is resized, not only when it is first laid out.
    panel->resize(panel->width() + 40, panel->height() + 30);
    EXPECT_EQ(row->y(), panel->geometry().bottom() + 1 + 5);
    EXPECT_EQ(row->width(), panel->width());

    // Escape and Return pressed on the panel must close neither the page nor the window.
    QTest::keyClick(panel, Qt::Key_Escape);
    QTest::keyClick(panel, Qt::Key_Return);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(Window().isVisible());

    auto* box = page->findChild<QCheckBox*>("_cbxRelaxRules");
    ASSERT_NE(box, nullptr);
    // The box writes yes or no into the file at once, and a reload reads the type's relaxed flag
    // back into it.
    box->setChecked(true);
    EXPECT_EQ(File().GetInfo("RelaxedRules"), "yes");
    box->setChecked(false);
    EXPECT_EQ(File().GetInfo("RelaxedRules"), "no");
    File().GetSystemType()->SetRelaxedRules(true);
    Window().ReloadPages();
    EXPECT_TRUE(box->isChecked());

    // A system type replaced while the window is open brings its own panel on the next reload.
    QPointer<QWidget> old = panel;
    File().SetSystemType(std::make_unique<TSystemType_GenericInline>(File()));
    Window().ReloadPages();
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(page->SettingsPanel(), nullptr);
    // The relaxed-rules row is repositioned under the new panel.
    EXPECT_EQ(row->y(), page->SettingsPanel()->geometry().bottom() + 1 + 5);
}

} // namespace
