// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/busy_button.h"
#include "app/screens/current_printer_banner.h"
#include "app/screens/device_tile.h"
#include "app/screens/empty_state.h"
#include "app/screens/head_profile_card.h"
#include "app/screens/inline_question.h"
#include "app/screens/printer_role_bar.h"
#include "app/screens/printer_settings_screen.h"
#include "app/screens/test_result_banner.h"
#include "app/screens/theme.h"
#include "app/screens/top_bar.h"
#include "tests/unit/screens/screen_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace korvel::test {
namespace {

// Members used unqualified in these tests, such as devices, problems, holdScan, scanGate,
// testResult and the recorded calls, script the scanning and printing the screen does and record
// what it asked for.
class PrinterSettingsTest : public ScreenTest {
protected:
    // Opens the screen as the printer card does and waits for its first scan.
    PrinterSettingsScreen* open(bool waitForScan = true)
    {
        // qobject_cast yields null if the route builds some other widget; the tests then fail at
        // their first use of the screen.
        auto* screen =
            qobject_cast<PrinterSettingsScreen*>(app->navigator().pushNamed(QStringLiteral("/printer-settings")));
        // The window is shown so that visibility, sizes and key focus behave as they do for a
        // user.
        app->show();
        if (waitForScan) {
            // EXPECT, not ASSERT, because this helper returns a value; on a timeout the screen is
            // still returned and the test goes on.
            EXPECT_TRUE(waitUntil([&] { return !screen->isScanning(); }));
        }
        return screen;
    }

    DeviceTile* tile(PrinterSettingsScreen* screen, const QString& name)
    {
        // Matched on the shown name, which is the description when a printer has one, not on the
        // queue name.
        for (DeviceTile* t : screen->tiles()) {
            if (t->nameText() == name) {
                return t;
            }
        }
        return nullptr;
    }

    static bool shown(QWidget* widget, PrinterSettingsScreen* screen)
    {
        // A missing widget counts as not shown, so null accessors can be passed as they are.
        return widget != nullptr && widget->isVisibleTo(screen);
    }
};

TEST_F(PrinterSettingsTest, ScanningThenTheEmptyStateWithItsFourLines)
{
    // The scan stays pending until scanGate opens, so the scanning view can be seen and checked
    // first.
    holdScan = true;
    makeApp({});
    PrinterSettingsScreen* screen = open(false);
    ASSERT_TRUE(screen->isScanning());
    EXPECT_EQ(screen->topBar()->title(), QStringLiteral("Printer Settings"));
    EXPECT_TRUE(shown(screen->scanningView(), screen));
    EXPECT_EQ(screen->scanningView()->findChild<QLabel*>(QStringLiteral("scanningText"))->text(),
              QStringLiteral("Scanning…"));
    EXPECT_FALSE(shown(screen->rescanButton(), screen));
    EXPECT_FALSE(shown(screen->saveButton(), screen));
    EXPECT_FALSE(shown(screen->currentBanner(), screen));
    // With no stored printer, 80 mm is chosen.
    EXPECT_TRUE(screen->radio80()->isChecked());
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("infoText"))->text(),
              QStringLiteral("Bluetooth printers appear here after you:\n"
                             "1. Pair them in Windows Settings → Bluetooth & devices\n"
                             "2. Install with Generic/Text-Only driver (or auto-install)\n"
                             "USB thermal printers: just plug in and install the driver."));
    screenshot(app.get(), QStringLiteral("printer_scanning"));

    // Releasing the scan with no devices must end in the empty state and bring up Rescan.
    scanGate.open();
    ASSERT_TRUE(waitUntil([&] { return !screen->isScanning(); }));
    ASSERT_NE(screen->emptyState(), nullptr);
    EXPECT_TRUE(shown(screen->emptyState(), screen));
    EXPECT_EQ(screen->emptyState()->message(),
              QStringLiteral("No printers found.\n"
                             "Make sure your printer is installed:\n"
                             "• USB: connect the printer and install a Generic/Text-Only driver\n"
                             "• Bluetooth: pair it in Windows Settings → Bluetooth & devices, then \"Add a printer\" "
                             "using Generic/Text-Only driver"));
    EXPECT_TRUE(shown(screen->rescanButton(), screen));
    EXPECT_EQ(screen->rescanButton()->toolTip(), QStringLiteral("Rescan"));
    // There is nothing to test until a printer is chosen.
    EXPECT_FALSE(shown(screen->testButton(), screen));
    screenshot(app.get(), QStringLiteral("printer_empty"));
}

TEST_F(PrinterSettingsTest, TheScreenScrollsOnASmallWindowInsteadOfGrowingItOrCuttingText)
{
    struct Case {
        const char* name;
        int printers;
    };
    // No printers and thirty printers, each checked in a 640×420 window.
    for (const Case& c : {Case{"none", 0}, Case{"many", 30}}) {
        SCOPED_TRACE(c.name);
        // Cleared on each pass, since the loop reuses the fixture and the list would otherwise
        // grow.
        devices.clear();
        for (int i = 0; i < c.printers; ++i) {
            devices.append({QStringLiteral("Printer %1").arg(i), QStringLiteral("Printer %1").arg(i)});
        }
        makeApp({});
        PrinterSettingsScreen* screen = open();
        app->resize(640, 420);
        // Lets the resize and the relayout it causes run before sizes are read.
        QCoreApplication::processEvents();
        // The window may be smaller than the screen's content: it scrolls.
        EXPECT_LT(app->minimumSizeHint().height(), 420);
        EXPECT_EQ(app->height(), 420);
        if (c.printers == 0) {
            auto* message = screen->emptyState()->findChild<QLabel*>(QStringLiteral("emptyMessage"));
            ASSERT_NE(message, nullptr);
            // The wrapped message is at least as tall as its text needs at its width, so no line
            // is cut off.
            EXPECT_GE(message->height(), message->heightForWidth(message->width()));
            screenshot(app.get(), QStringLiteral("printer_empty_640"));
        } else {
            EXPECT_EQ(screen->tiles().size(), c.printers);
            screenshot(app.get(), QStringLiteral("printer_many_640"));
        }
        // The window is dropped before the next pass builds a new one with the new devices.
        app.reset();
    }
}

TEST_F(PrinterSettingsTest, SelectingAndSavingStoresAWindowsPrinterAndStaysOpen)
{
    devices = {{QStringLiteral("Counter Printer"), QStringLiteral("Counter Printer")},
               {QStringLiteral("Kitchen"), QStringLiteral("Kitchen")}};
    makeApp({});
    PrinterSettingsScreen* screen = open();
    ASSERT_EQ(screen->tiles().size(), 2);
    EXPECT_EQ(screen->tiles().at(0)->nameText(), QStringLiteral("Counter Printer"));
    EXPECT_FALSE(screen->tiles().at(0)->isSelected());
    EXPECT_FALSE(shown(screen->saveButton(), screen));
    EXPECT_FALSE(shown(screen->testButton(), screen));
    screenshot(app.get(), QStringLiteral("printer_list"));

    // The tile is looked up afresh on each poll, and checked for null, rather than trusting a
    // pointer kept across the click.
    QTest::mouseClick(tile(screen, QStringLiteral("Kitchen")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return tile(screen, QStringLiteral("Kitchen")) != nullptr &&
               tile(screen, QStringLiteral("Kitchen"))->isSelected();
    }));
    EXPECT_FALSE(tile(screen, QStringLiteral("Counter Printer"))->isSelected());
    EXPECT_TRUE(shown(screen->saveButton(), screen));
    EXPECT_EQ(screen->saveButton()->text(), QStringLiteral("SAVE"));
    EXPECT_TRUE(shown(screen->testButton(), screen));
    EXPECT_EQ(screen->testButton()->text(), QStringLiteral("Test Print"));
    // The chosen width applies at once, before anything is saved.
    screen->radio58()->click();
    EXPECT_EQ(screen->paperWidth(), PaperWidth::mm58);
    screenshot(app.get(), QStringLiteral("printer_selected"));

    QSignalSpy saved(screen, &PrinterSettingsScreen::saved);
    screen->saveButton()->click();
    // The count is checked first because the signal may already have fired before wait starts.
    ASSERT_TRUE(saved.count() > 0 || saved.wait(5000));
    ASSERT_TRUE(app->settings().printer().has_value());
    // The stored config is name, address, type and width; a Windows printer is stored with the 58
    // mm just chosen.
    EXPECT_EQ(*app->settings().printer(), (PrinterConfig{QStringLiteral("Kitchen"), QStringLiteral("Kitchen"),
                                                         PrinterType::windowsPrinter, PaperWidth::mm58}));
    // Said in the screen, above its content: the window's message bar would cover Test Print.
    EXPECT_TRUE(screen->status()->isVisibleTo(screen));
    EXPECT_EQ(screen->status()->text(), QStringLiteral("Printer saved"));
    // The window's own message bar stays hidden; the notice is shown only in the screen.
    EXPECT_FALSE(app->messages().isVisible());
    EXPECT_FALSE(screen->unsavedMark()->isVisibleTo(screen));
    EXPECT_TRUE(shown(screen->currentBanner(), screen));
    // The banner reads the stored name, two spaces, a bullet, two spaces and the width.
    EXPECT_EQ(screen->currentBanner()->text(), QStringLiteral("Current: Kitchen  •  58mm"));
    // Saving leaves the screen open.
    EXPECT_EQ(app->navigator().topRoute(), QStringLiteral("/printer-settings"));
    screenshot(app.get(), QStringLiteral("printer_saved"));
}

TEST_F(PrinterSettingsTest, TheChosenPrintersTileSaysWhatStopsIt)
{
    devices = {{QStringLiteral("Counter Printer"), QStringLiteral("Counter Printer")},
               {QStringLiteral("Kitchen"), QStringLiteral("Kitchen")}};
    // Problems are keyed by printer name; both printers have one, but only the chosen one's is
    // expected to show.
    problems[QStringLiteral("Kitchen")] = QStringLiteral("Printer is offline");
    problems[QStringLiteral("Counter Printer")] = QStringLiteral("Printer queue is stopped");
    Setup setup;
    setup.printer = PrinterConfig{QStringLiteral("Kitchen"), QStringLiteral("Kitchen"), PrinterType::windowsPrinter,
                                  PaperWidth::mm80};
    makeApp(setup);
    PrinterSettingsScreen* screen = open();
    // The problem text arrives after the scan, so it is polled for.
    ASSERT_TRUE(waitUntil([&] {
        DeviceTile* kitchen = tile(screen, QStringLiteral("Kitchen"));
        return kitchen != nullptr && kitchen->problemText() == QStringLiteral("Printer is offline");
    }));
    // Only the chosen printer is asked about: a network printer elsewhere may take seconds.
    EXPECT_EQ(tile(screen, QStringLiteral("Counter Printer"))->problemText(), QString());
    screenshot(app.get(), QStringLiteral("printer_list_offline"));

    // Choosing another printer moves the check: the new one shows its problem and the Kitchen
    // tile's text is cleared.
    QTest::mouseClick(tile(screen, QStringLiteral("Counter Printer")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        DeviceTile* counter = tile(screen, QStringLiteral("Counter Printer"));
        return counter != nullptr && counter->problemText() == QStringLiteral("Printer queue is stopped");
    }));
    EXPECT_EQ(tile(screen, QStringLiteral("Kitchen"))->problemText(), QString());

    // After a test print the state is read again: the queue was started meanwhile.
    problems.clear();
    // printerChecked marks the re-read of the printer's state that follows a test print.
    QSignalSpy checked(screen, &PrinterSettingsScreen::printerChecked);
    screen->testButton()->click();
    ASSERT_TRUE(checked.count() > 0 || checked.wait(5000));
    EXPECT_EQ(tile(screen, QStringLiteral("Counter Printer"))->problemText(), QString());
}

TEST_F(PrinterSettingsTest, AStoredPrinterTheScanNoLongerFindsIsStillOffered)
{
    // The scan finds only Kitchen, while the stored printer is a Bluetooth one called Old Till.
    devices = {{QStringLiteral("Kitchen"), QStringLiteral("Kitchen")}};
    Setup setup;
    setup.printer =
        PrinterConfig{QStringLiteral("Old Till"), QStringLiteral("Old Till"), PrinterType::bluetooth, PaperWidth::mm58};
    makeApp(setup);
    PrinterSettingsScreen* screen = open();
    // The banner and the width come from the stored config, even though no tile matches it.
    EXPECT_EQ(screen->currentBanner()->text(), QStringLiteral("Current: Old Till  •  58mm"));
    EXPECT_TRUE(screen->radio58()->isChecked());
    EXPECT_FALSE(screen->tiles().at(0)->isSelected());
    // Save and Test are offered because the stored printer still counts as selected.
    EXPECT_TRUE(shown(screen->saveButton(), screen));
    EXPECT_TRUE(shown(screen->testButton(), screen));
    screenshot(app.get(), QStringLiteral("printer_stored_missing"));

    // Saving turns the stored type into a Windows printer.
    QSignalSpy saved(screen, &PrinterSettingsScreen::saved);
    screen->saveButton()->click();
    ASSERT_TRUE(saved.count() > 0 || saved.wait(5000));
    EXPECT_EQ(app->settings().printer()->type, PrinterType::windowsPrinter);

    // A rescan keeps the selection and the width.
    QSignalSpy scanned(screen, &PrinterSettingsScreen::scanEnded);
    screen->rescanButton()->click();
    ASSERT_TRUE(scanned.count() > 0 || scanned.wait(5000));
    EXPECT_EQ(screen->selectedAddress(), QStringLiteral("Old Till"));
    EXPECT_EQ(screen->paperWidth(), PaperWidth::mm58);
    // Two scans in all: the one on opening and the rescan.
    EXPECT_EQ(scans, 2);
}

TEST_F(PrinterSettingsTest, TestPrintUsesTheChosenWidthAndShowsTheOutcome)
{
    devices = {{QStringLiteral("Counter Printer"), QStringLiteral("Counter Printer")},
               {QStringLiteral("Kitchen"), QStringLiteral("Kitchen")}};
    Setup setup;
    setup.printer = PrinterConfig{QStringLiteral("Counter Printer"), QStringLiteral("Counter Printer"),
                                  PrinterType::windowsPrinter, PaperWidth::mm80};
    makeApp(setup);
    PrinterSettingsScreen* screen = open();
    // 58 mm is chosen but not saved; the stored config stays at 80 mm.
    screen->radio58()->click();

    struct Case {
        const char* name;
        bool throws;
        PrintResult result;
        bool success;
        const char* text;
    };
    // An ok result, a failure whose text is shown verbatim, and a print call that throws, which
    // ends as a failed result whose text starts with "Exception:".
    for (const Case& c :
         {Case{"success", false, PrintResult::ok(), true, "Test print sent successfully!"},
          Case{"failure", false, PrintResult::failure(QStringLiteral("Printer offline")), false, "Printer offline"},
          Case{"error", true, PrintResult::ok(), false, "Exception: bad page"}}) {
        // holdTest keeps the print pending until testGate opens, so the busy state can be checked
        // while it runs.
        holdTest = true;
        testThrows = c.throws;
        testResult = c.result;
        testCalls.clear();
        QSignalSpy ended(screen, &PrinterSettingsScreen::testEnded);
        screen->testButton()->click();
        ASSERT_TRUE(screen->isTesting());
        EXPECT_FALSE(screen->testButton()->isEnabled());
        EXPECT_TRUE(screen->testButton()->isBusy());
        // trimmed, so padding around the busy text does not matter.
        EXPECT_EQ(screen->testButton()->text().trimmed(), QStringLiteral("Printing test…"));
        // Starting a new test removes the previous result banner.
        EXPECT_EQ(screen->testResult(), nullptr);
        if (QString::fromLatin1(c.name) == QLatin1String("success")) {
            screenshot(app.get(), QStringLiteral("printer_testing"));
        }
        testGate.open();
        ASSERT_TRUE(ended.count() > 0 || ended.wait(5000));
        // Exactly one print call per click; testCalls is cleared at the top of each case.
        ASSERT_EQ(testCalls.size(), 1);
        // The width chosen on screen, saved or not; the vendor name is empty and still sent.
        EXPECT_EQ(testCalls.at(0), (QStringList{QStringLiteral("Counter Printer"), QString(), QStringLiteral("58")}));
        EXPECT_TRUE(screen->testButton()->isEnabled());
        EXPECT_EQ(screen->testButton()->text(), QStringLiteral("Test Print"));
        ASSERT_NE(screen->testResult(), nullptr) << c.name;
        EXPECT_EQ(screen->testResult()->isSuccess(), c.success);
        EXPECT_EQ(screen->testResult()->text(), QString::fromUtf8(c.text));
        screenshot(app.get(), QStringLiteral("printer_test_") + QString::fromLatin1(c.name));
    }
    // None of the three tests saved anything: the stored width is still 80 mm.
    EXPECT_EQ(app->settings().printer()->paperWidth, PaperWidth::mm80);

    // Another selection clears the result.
    QTest::mouseClick(tile(screen, QStringLiteral("Kitchen")), Qt::LeftButton);
    EXPECT_EQ(screen->testResult(), nullptr);
}

TEST_F(PrinterSettingsTest, ClosingDuringAScanDropsItsResult)
{
    holdScan = true;
    makeApp({});
    // QPointer becomes null once the screen is deleted, which is what the check after the pop
    // relies on.
    QPointer<PrinterSettingsScreen> screen = open(false);
    app->navigator().pop();
    QTest::qWait(0);
    // Runs pending deleteLater calls now, so the popped screen is really destroyed before the scan
    // ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screen.isNull());
    scanGate.open();
    // The scan still finishes after the screen is gone; the short wait lets any queued delivery of
    // its result run before the test ends.
    EXPECT_TRUE(waitUntil([&] { return scans == 1; }));
    QTest::qWait(10);
}

// A stored 80 mm Windows printer, used as the default by several tests.
const PrinterConfig kCounter{QStringLiteral("Counter Printer"), QStringLiteral("Counter Printer"),
                             PrinterType::windowsPrinter, PaperWidth::mm80};

QList<PrinterDevice> twoPrinters()
{
    return {{QStringLiteral("Counter Printer"), QStringLiteral("Counter Printer")},
            {QStringLiteral("Kitchen"), QStringLiteral("Kitchen")}};
}

// Changes not saved are marked; Back asks, and each answer does what it says.
TEST_F(PrinterSettingsTest, UnsavedChangesAreMarkedAndBackAsksBeforeDroppingThem)
{
    devices = twoPrinters();
    Setup setup;
    setup.printer = kCounter;
    // Each answer gets a fresh window with the same stored printer.
    for (const char* answer : {"Keep editing", "Discard", "Save"}) {
        SCOPED_TRACE(answer);
        makeApp(setup);
        PrinterSettingsScreen* screen = open();
        EXPECT_FALSE(screen->hasUnsavedChanges());
        EXPECT_FALSE(screen->unsavedMark()->isVisibleTo(screen));
        // Back with nothing changed just closes.
        screen->radio58()->click();
        EXPECT_TRUE(screen->hasUnsavedChanges());
        EXPECT_TRUE(screen->unsavedMark()->isVisibleTo(screen));
        // Going back to the stored width clears the mark: changes are compared with what is
        // stored, not merely recorded as touched.
        screen->radio80()->click();
        EXPECT_FALSE(screen->unsavedMark()->isVisibleTo(screen)) << "back to what is stored";
        screen->radio58()->click();

        QPointer<PrinterSettingsScreen> guarded(screen);
        if (QLatin1String(answer) == QLatin1String("Discard")) {
            // Escape is Back, guard included.
            app->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
            // Falls back to the window itself when nothing has focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : app.get(), Qt::Key_Escape);
        } else {
            screen->requestClose();
        }
        ASSERT_TRUE(screen->question()->isVisibleTo(screen));
        // The question is up and the route has not been popped yet; nothing is decided until an
        // answer is clicked.
        EXPECT_EQ(app->navigator().topRoute(), QStringLiteral("/printer-settings"));
        if (QLatin1String(answer) == QLatin1String("Keep editing")) {
            screenshot(app.get(), QStringLiteral("printer_unsaved_question"));
        }
        QPushButton* button = screen->question()->button(QString::fromLatin1(answer));
        ASSERT_NE(button, nullptr);
        button->click();
        if (QLatin1String(answer) == QLatin1String("Keep editing")) {
            EXPECT_EQ(app->navigator().topRoute(), QStringLiteral("/printer-settings"));
            EXPECT_TRUE(screen->hasUnsavedChanges());
            EXPECT_FALSE(screen->question()->isVisibleTo(screen));
        } else {
            // Discard and Save both leave the screen; only Save stores 58 mm, while Discard keeps
            // the stored 80 mm.
            EXPECT_TRUE(waitUntil([&] { return app->navigator().topRoute() != QStringLiteral("/printer-settings"); }));
            const PaperWidth stored = app->settings().printer()->paperWidth;
            EXPECT_EQ(stored, QLatin1String(answer) == QLatin1String("Save") ? PaperWidth::mm58 : PaperWidth::mm80);
        }
        // The window is dropped so the next answer starts from the stored config again.
        app.reset();
    }
}

// A test print that worked on a printer not saved yet offers to save it; the question and the
// saved notice sit above the content, never over Test Print.
TEST_F(PrinterSettingsTest, ASuccessfulTestOfAnUnsavedPrinterOffersToSaveIt)
{
    devices = twoPrinters();
    makeApp({});
    PrinterSettingsScreen* screen = open();
    QTest::mouseClick(tile(screen, QStringLiteral("Kitchen")), Qt::LeftButton);
    ASSERT_TRUE(screen->hasUnsavedChanges());

    // A failed test first: it must not offer to save.
    testResult = PrintResult::failure(QStringLiteral("Printer offline"));
    QSignalSpy ended(screen, &PrinterSettingsScreen::testEnded);
    screen->testButton()->click();
    ASSERT_TRUE(ended.count() > 0 || ended.wait(5000));
    EXPECT_FALSE(screen->question()->isVisibleTo(screen)) << "a failed test offers nothing";

    testResult = PrintResult::ok();
    screen->testButton()->click();
    // The spy still holds the first test's signal, so the second test has ended only when the
    // count passes 1.
    ASSERT_TRUE(ended.count() > 1 || ended.wait(5000));
    ASSERT_TRUE(screen->question()->isVisibleTo(screen));
    EXPECT_EQ(screen->question()->text(), QStringLiteral("The test print worked. Save this printer?"));
    // Both rectangles are mapped into the screen's coordinates so the overlap check compares like
    // with like.
    const QRect question(screen->question()->mapTo(screen, QPoint(0, 0)), screen->question()->size());
    const QRect test(screen->testButton()->mapTo(screen, QPoint(0, 0)), screen->testButton()->size());
    EXPECT_FALSE(question.intersects(test));
    screenshot(app.get(), QStringLiteral("printer_test_offers_save"));

    QSignalSpy saved(screen, &PrinterSettingsScreen::saved);
    // Saving from the question stores the printer that was tested and clears the unsaved state.
    screen->question()->button(QStringLiteral("Save"))->click();
    ASSERT_TRUE(saved.count() > 0 || saved.wait(5000));
    ASSERT_TRUE(app->settings().printer().has_value());
    EXPECT_EQ(app->settings().printer()->address, QStringLiteral("Kitchen"));
    EXPECT_FALSE(screen->hasUnsavedChanges());
}

TEST_F(PrinterSettingsTest, PrintersShowTheirDescriptionWithTheQueueNameBeneath)
{
    // The third value is a description: it becomes the tile's name, and the queue name is shown
    // beneath it.
    devices = {{QStringLiteral("EPSON_TM_T20"), QStringLiteral("EPSON_TM_T20"), QStringLiteral("Epson at the counter")},
               {QStringLiteral("Kitchen"), QStringLiteral("Kitchen")}};
    makeApp({});
    PrinterSettingsScreen* screen = open();
    ASSERT_EQ(screen->tiles().size(), 2);
    EXPECT_EQ(screen->tiles().at(0)->nameText(), QStringLiteral("Epson at the counter"));
    EXPECT_EQ(screen->tiles().at(0)->queueText(), QStringLiteral("EPSON_TM_T20"));
    EXPECT_EQ(screen->tiles().at(1)->nameText(), QStringLiteral("Kitchen"));
    // A printer without a description shows no queue line, since its name is already the queue
    // name.
    EXPECT_EQ(screen->tiles().at(1)->queueText(), QString());
    QTest::mouseClick(screen->tiles().at(0), Qt::LeftButton);
    screenshot(app.get(), QStringLiteral("printer_descriptions"));
    // What is stored and printed to is the queue's name.
    QSignalSpy saved(screen, &PrinterSettingsScreen::saved);
    screen->saveButton()->click();
    ASSERT_TRUE(saved.count() > 0 || saved.wait(5000));
    // The queue name, not the description, is what gets stored.
    EXPECT_EQ(app->settings().printer()->address, QStringLiteral("EPSON_TM_T20"));
}

// The head is picked from the common heads of the paper, or typed as dots and dpi; the test
// print, the alignment page and the saved printer all carry it.
TEST_F(PrinterSettingsTest, TheHeadIsChosenTestedAndSaved)
{
    devices = twoPrinters();
    Setup setup;
    setup.printer = kCounter;
    makeApp(setup);
    PrinterSettingsScreen* screen = open();
    HeadProfileCard* card = screen->headCard();
    // The 80 mm default head: 576 dots at 203 dpi is 576 / 203 × 25.4 ≈ 72 mm of print. For 58 mm
    // it becomes 384 dots, about 48 mm.
    EXPECT_EQ(card->headChoice()->currentText(), QStringLiteral("576 dots, 203 dpi (72 mm)"));
    EXPECT_FALSE(card->dotsField()->isVisibleTo(screen));
    screen->radio58()->click();
    EXPECT_EQ(card->headChoice()->currentText(), QStringLiteral("384 dots, 203 dpi (48 mm)"));
    // Back to 80 mm before choosing a head from the 80 mm list.
    screen->radio80()->click();

    card->headChoice()->setCurrentIndex(card->headChoice()->findText(QStringLiteral("512 dots, 180 dpi (72 mm)")));
    card->cutChoice()->setCurrentIndex(card->cutChoice()->findText(QStringLiteral("Partial cut")));
    card->drawerBox()->setChecked(true);
    // The second pin entry is stored as pin 5 in the head.
    card->drawerPinChoice()->setCurrentIndex(1);
    EXPECT_TRUE(screen->unsavedMark()->isVisibleTo(screen));
    screenshot(app.get(), QStringLiteral("printer_head_profile"));

    QSignalSpy tested(screen, &PrinterSettingsScreen::testEnded);
    screen->testButton()->click();
    ASSERT_TRUE(tested.count() > 0 || tested.wait(5000));
    // testPrinters records the printer config each test print was sent with.
    ASSERT_EQ(testPrinters.size(), 1);
    const PrinterProfile head = testPrinters.at(0).head();
    EXPECT_EQ(head.dotsPerLine, 512);
    EXPECT_EQ(head.dpi, 180);
    EXPECT_EQ(head.cut, CutMode::partial);
    ASSERT_TRUE(head.drawer.has_value());
    EXPECT_EQ(head.drawer->pin, 5);

    QSignalSpy aligned(screen, &PrinterSettingsScreen::alignmentEnded);
    ASSERT_TRUE(screen->alignmentButton()->isVisibleTo(screen));
    screen->alignmentButton()->click();
    ASSERT_TRUE(aligned.count() > 0 || aligned.wait(5000));
    ASSERT_EQ(alignmentPrinters.size(), 1);
    // The alignment page gets the same head as the test print.
    EXPECT_EQ(alignmentPrinters.at(0).head(), head);

    // Dots and dpi of a head not in the list.
    card->headChoice()->setCurrentIndex(card->headChoice()->count() - 1);
    ASSERT_TRUE(card->dotsField()->isVisibleTo(screen));
    card->dotsField()->setValue(560);
    QSignalSpy saved(screen, &PrinterSettingsScreen::saved);
    screen->saveButton()->click();
    ASSERT_TRUE(saved.count() > 0 || saved.wait(5000));
    EXPECT_EQ(app->settings().printer()->head().dotsPerLine, 560);
    // Only the dots were typed; the dpi and the cut mode chosen earlier are kept.
    EXPECT_EQ(app->settings().printer()->head().dpi, 180);
    EXPECT_EQ(app->settings().printer()->head().cut, CutMode::partial);
}

// Printers with roles: added by name, set up like the default printer, removed after asking.
TEST_F(PrinterSettingsTest, PrintersWithRolesAreAddedEditedAndRemoved)
{
    devices = twoPrinters();
    Setup setup;
    setup.printer = kCounter;
    makeApp(setup);
    PrinterSettingsScreen* screen = open();
    PrinterRoleBar* roles = screen->roleBar();
    // The default printer has no role and cannot be removed.
    EXPECT_FALSE(roles->removeButton()->isVisibleTo(screen)) << "the default printer stays";
    roles->newRoleField()->setText(QStringLiteral("kitchen"));
    roles->addButton()->click();
    EXPECT_EQ(screen->role(), QStringLiteral("kitchen"));
    // A new role starts with no printer chosen.
    EXPECT_FALSE(screen->selectedAddress().has_value());
    QTest::mouseClick(tile(screen, QStringLiteral("Kitchen")), Qt::LeftButton);
    screen->radio58()->click();
    EXPECT_TRUE(screen->unsavedMark()->isVisibleTo(screen));
    screenshot(app.get(), QStringLiteral("printer_role_kitchen"));
    QSignalSpy saved(screen, &PrinterSettingsScreen::saved);
    screen->saveButton()->click();
    ASSERT_TRUE(saved.count() > 0 || saved.wait(5000));
    // Role printers are stored in printers(), apart from the default printer().
    ASSERT_EQ(app->settings().printers().size(), 1);
    EXPECT_EQ(app->settings().printers().at(0).role, QStringLiteral("kitchen"));
    EXPECT_EQ(app->settings().printers().at(0).address, QStringLiteral("Kitchen"));
    EXPECT_EQ(app->settings().printers().at(0).paperWidth, PaperWidth::mm58);
    EXPECT_EQ(app->settings().printer()->address, QStringLiteral("Counter Printer")) << "the default is untouched";

    // Back to the default printer and to the kitchen again: each shows its own.
    roles->choice()->setCurrentIndex(0);
    EXPECT_EQ(screen->role(), QString());
    EXPECT_EQ(screen->selectedAddress(), QStringLiteral("Counter Printer"));
    roles->choice()->setCurrentIndex(roles->choice()->findText(QStringLiteral("kitchen")));
    EXPECT_EQ(screen->selectedAddress(), QStringLiteral("Kitchen"));
    // Switching roles brings back each role's own printer and width.
    EXPECT_EQ(screen->paperWidth(), PaperWidth::mm58);

    ASSERT_TRUE(roles->removeButton()->isVisibleTo(screen));
    roles->removeButton()->click();
    ASSERT_TRUE(screen->question()->isVisibleTo(screen));
    screen->question()->button(QStringLiteral("Remove"))->click();
    // The removal is polled for after confirming, and the screen falls back to the default
    // printer.
    EXPECT_TRUE(waitUntil([&] { return app->settings().printers().isEmpty(); }));
    EXPECT_EQ(screen->role(), QString());
}

} // namespace
} // namespace korvel::test
