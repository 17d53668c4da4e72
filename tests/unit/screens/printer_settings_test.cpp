// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/busy_button.h"
#include "app/screens/current_printer_banner.h"
#include "app/screens/device_tile.h"
#include "app/screens/empty_state.h"
#include "app/screens/printer_settings_screen.h"
#include "app/screens/test_result_banner.h"
#include "app/screens/theme.h"
#include "app/screens/top_bar.h"
#include "tests/unit/screens/screen_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace korvel::test {
namespace {

class PrinterSettingsTest : public ScreenTest {
protected:
    // Opens the screen as the printer card does and waits for its first scan.
    PrinterSettingsScreen* open(bool waitForScan = true)
    {
        auto* screen =
            qobject_cast<PrinterSettingsScreen*>(app->navigator().pushNamed(QStringLiteral("/printer-settings")));
        app->show();
        if (waitForScan) {
            EXPECT_TRUE(waitUntil([&] { return !screen->isScanning(); }));
        }
        return screen;
    }

    DeviceTile* tile(PrinterSettingsScreen* screen, const QString& name)
    {
        for (DeviceTile* t : screen->tiles()) {
            if (t->nameText() == name) {
                return t;
            }
        }
        return nullptr;
    }

    static bool shown(QWidget* widget, PrinterSettingsScreen* screen)
    {
        return widget != nullptr && widget->isVisibleTo(screen);
    }
};

TEST_F(PrinterSettingsTest, ScanningThenTheEmptyStateWithItsFourLines)
{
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
    EXPECT_TRUE(screen->radio80()->isChecked());
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("infoText"))->text(),
              QStringLiteral("Bluetooth printers appear here after you:\n"
                             "1. Pair them in Windows Settings → Bluetooth & devices\n"
                             "2. Install with Generic/Text-Only driver (or auto-install)\n"
                             "USB thermal printers: just plug in and install the driver."));
    screenshot(app.get(), QStringLiteral("printer_scanning"));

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
    EXPECT_FALSE(shown(screen->testButton(), screen));
    screenshot(app.get(), QStringLiteral("printer_empty"));
}

TEST_F(PrinterSettingsTest, TheScreenScrollsOnASmallWindowInsteadOfGrowingItOrCuttingText)
{
    struct Case {
        const char* name;
        int printers;
    };
    for (const Case& c : {Case{"none", 0}, Case{"many", 30}}) {
        SCOPED_TRACE(c.name);
        devices.clear();
        for (int i = 0; i < c.printers; ++i) {
            devices.append({QStringLiteral("Printer %1").arg(i), QStringLiteral("Printer %1").arg(i)});
        }
        makeApp({});
        PrinterSettingsScreen* screen = open();
        app->resize(640, 420);
        QCoreApplication::processEvents();
        // The window may be smaller than the screen's content: it scrolls.
        EXPECT_LT(app->minimumSizeHint().height(), 420);
        EXPECT_EQ(app->height(), 420);
        if (c.printers == 0) {
            auto* message = screen->emptyState()->findChild<QLabel*>(QStringLiteral("emptyMessage"));
            ASSERT_NE(message, nullptr);
            EXPECT_GE(message->height(), message->heightForWidth(message->width()));
            screenshot(app.get(), QStringLiteral("printer_empty_640"));
        } else {
            EXPECT_EQ(screen->tiles().size(), c.printers);
            screenshot(app.get(), QStringLiteral("printer_many_640"));
        }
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
    screen->radio58()->click();
    EXPECT_EQ(screen->paperWidth(), PaperWidth::mm58);
    screenshot(app.get(), QStringLiteral("printer_selected"));

    QSignalSpy saved(screen, &PrinterSettingsScreen::saved);
    screen->saveButton()->click();
    ASSERT_TRUE(saved.count() > 0 || saved.wait(5000));
    ASSERT_TRUE(app->settings().printer().has_value());
    EXPECT_EQ(*app->settings().printer(), (PrinterConfig{QStringLiteral("Kitchen"), QStringLiteral("Kitchen"),
                                                         PrinterType::windowsPrinter, PaperWidth::mm58}));
    EXPECT_EQ(app->messages().text(), QStringLiteral("Printer saved"));
    EXPECT_EQ(app->messages().background(), theme::green);
    EXPECT_EQ(app->messages().duration(), std::chrono::milliseconds(4000));
    EXPECT_TRUE(shown(screen->currentBanner(), screen));
    EXPECT_EQ(screen->currentBanner()->text(), QStringLiteral("Current: Kitchen  •  58mm"));
    EXPECT_EQ(app->navigator().topRoute(), QStringLiteral("/printer-settings"));
    screenshot(app.get(), QStringLiteral("printer_saved"));
}

TEST_F(PrinterSettingsTest, TheChosenPrintersTileSaysWhatStopsIt)
{
    devices = {{QStringLiteral("Counter Printer"), QStringLiteral("Counter Printer")},
               {QStringLiteral("Kitchen"), QStringLiteral("Kitchen")}};
    problems[QStringLiteral("Kitchen")] = QStringLiteral("Printer is offline");
    problems[QStringLiteral("Counter Printer")] = QStringLiteral("Printer queue is stopped");
    Setup setup;
    setup.printer = PrinterConfig{QStringLiteral("Kitchen"), QStringLiteral("Kitchen"), PrinterType::windowsPrinter,
                                  PaperWidth::mm80};
    makeApp(setup);
    PrinterSettingsScreen* screen = open();
    ASSERT_TRUE(waitUntil([&] {
        DeviceTile* kitchen = tile(screen, QStringLiteral("Kitchen"));
        return kitchen != nullptr && kitchen->problemText() == QStringLiteral("Printer is offline");
    }));
    // Only the chosen printer is asked about: a network printer elsewhere may take seconds.
    EXPECT_EQ(tile(screen, QStringLiteral("Counter Printer"))->problemText(), QString());
    screenshot(app.get(), QStringLiteral("printer_list_offline"));

    QTest::mouseClick(tile(screen, QStringLiteral("Counter Printer")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        DeviceTile* counter = tile(screen, QStringLiteral("Counter Printer"));
        return counter != nullptr && counter->problemText() == QStringLiteral("Printer queue is stopped");
    }));
    EXPECT_EQ(tile(screen, QStringLiteral("Kitchen"))->problemText(), QString());

    // After a test print the state is read again: the queue was started meanwhile.
    problems.clear();
    QSignalSpy checked(screen, &PrinterSettingsScreen::printerChecked);
    screen->testButton()->click();
    ASSERT_TRUE(checked.count() > 0 || checked.wait(5000));
    EXPECT_EQ(tile(screen, QStringLiteral("Counter Printer"))->problemText(), QString());
}

TEST_F(PrinterSettingsTest, AStoredPrinterTheScanNoLongerFindsIsStillOffered)
{
    devices = {{QStringLiteral("Kitchen"), QStringLiteral("Kitchen")}};
    Setup setup;
    setup.printer =
        PrinterConfig{QStringLiteral("Old Till"), QStringLiteral("Old Till"), PrinterType::bluetooth, PaperWidth::mm58};
    makeApp(setup);
    PrinterSettingsScreen* screen = open();
    EXPECT_EQ(screen->currentBanner()->text(), QStringLiteral("Current: Old Till  •  58mm"));
    EXPECT_TRUE(screen->radio58()->isChecked());
    EXPECT_FALSE(screen->tiles().at(0)->isSelected());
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
    screen->radio58()->click();

    struct Case {
        const char* name;
        bool throws;
        PrintResult result;
        bool success;
        const char* text;
    };
    for (const Case& c :
         {Case{"success", false, PrintResult::ok(), true, "Test print sent successfully!"},
          Case{"failure", false, PrintResult::failure(QStringLiteral("Printer offline")), false, "Printer offline"},
          Case{"error", true, PrintResult::ok(), false, "Exception: bad page"}}) {
        holdTest = true;
        testThrows = c.throws;
        testResult = c.result;
        testCalls.clear();
        QSignalSpy ended(screen, &PrinterSettingsScreen::testEnded);
        screen->testButton()->click();
        ASSERT_TRUE(screen->isTesting());
        EXPECT_FALSE(screen->testButton()->isEnabled());
        EXPECT_TRUE(screen->testButton()->isBusy());
        EXPECT_EQ(screen->testButton()->text().trimmed(), QStringLiteral("Printing test…"));
        EXPECT_EQ(screen->testResult(), nullptr);
        if (QString::fromLatin1(c.name) == QLatin1String("success")) {
            screenshot(app.get(), QStringLiteral("printer_testing"));
        }
        testGate.open();
        ASSERT_TRUE(ended.count() > 0 || ended.wait(5000));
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
    EXPECT_EQ(app->settings().printer()->paperWidth, PaperWidth::mm80);

    // Another selection clears the result.
    QTest::mouseClick(tile(screen, QStringLiteral("Kitchen")), Qt::LeftButton);
    EXPECT_EQ(screen->testResult(), nullptr);
}

TEST_F(PrinterSettingsTest, ClosingDuringAScanDropsItsResult)
{
    holdScan = true;
    makeApp({});
    QPointer<PrinterSettingsScreen> screen = open(false);
    app->navigator().pop();
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screen.isNull());
    scanGate.open();
    EXPECT_TRUE(waitUntil([&] { return scans == 1; }));
    QTest::qWait(10);
}

} // namespace
} // namespace korvel::test
