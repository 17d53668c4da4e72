// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/printer_config.h"
#include "app/screens/screen_context.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace korvel {

class BusyButton;
class CurrentPrinterBanner;
class DeviceTile;
class EmptyState;
class Spinner;
class TestResultBanner;
class TopBar;

// Picks the receipt printer among the installed ones and the paper width, stores the choice
// and prints a test page, stored or not.
class PrinterSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PrinterSettingsScreen(ScreenContext context, QWidget* parent = nullptr);

    static QString noPrintersText();

    // Read by tests and the screenshots.
    bool isScanning() const { return scanning_; }
    bool isTesting() const { return testing_; }
    const std::optional<QString>& selectedAddress() const { return selectedAddress_; }
    const QString& selectedProblem() const { return selectedProblem_; }
    PaperWidth paperWidth() const { return width_; }
    TopBar* topBar() const { return topBar_; }
    QPushButton* saveButton() const { return saveButton_; }
    QToolButton* rescanButton() const { return rescan_; }
    CurrentPrinterBanner* currentBanner() const { return banner_; }
    QRadioButton* radio58() const { return radio58_; }
    QRadioButton* radio80() const { return radio80_; }
    QList<DeviceTile*> tiles() const;
    EmptyState* emptyState() const { return empty_; }
    TestResultBanner* testResult() const { return result_; }
    BusyButton* testButton() const { return test_; }
    QWidget* scanningView() const { return scanningView_; }

Q_SIGNALS:
    void scanEnded();
    void testEnded();
    // The chosen printer's state has been read again.
    void printerChecked();
    void saved();

private:
    static QCoro::Task<void> startScan_(QPointer<PrinterSettingsScreen> self);
    static QCoro::Task<void> save_(QPointer<PrinterSettingsScreen> self);
    static QCoro::Task<void> testPrint_(QPointer<PrinterSettingsScreen> self);
    static QCoro::Task<void> checkPrinter_(QPointer<PrinterSettingsScreen> self);
    void select_(const PrinterDevice& device);
    void rebuild_();
    void rebuildList_();
    QWidget* makePaperCard_();

    ScreenContext ctx_;
    QList<PrinterDevice> devices_;
    bool scanning_ = false;
    std::optional<QString> scanMessage_;
    std::optional<QString> selectedAddress_;
    std::optional<QString> selectedName_;
    QString selectedProblem_;
    PaperWidth width_ = PaperWidth::mm80;
    bool testing_ = false;
    std::optional<PrintResult> testResult_;

    TopBar* topBar_;
    QPushButton* saveButton_;
    CurrentPrinterBanner* banner_;
    QRadioButton* radio58_ = nullptr;
    QRadioButton* radio80_ = nullptr;
    Spinner* scanSpinner_;
    QToolButton* rescan_;
    QWidget* scanningView_;
    QWidget* emptyHolder_;
    EmptyState* empty_ = nullptr;
    QWidget* list_;
    QVBoxLayout* listColumn_;
    QVBoxLayout* bottom_;
    TestResultBanner* result_ = nullptr;
    BusyButton* test_;
};

} // namespace korvel
