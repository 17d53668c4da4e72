// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/printer_config.h"
#include "app/screens/screen_context.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QTimer;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace korvel {

class BusyButton;
class CurrentPrinterBanner;
class DeviceTile;
class EmptyState;
class HeadProfileCard;
class InlineQuestion;
class PrinterRoleBar;
class Spinner;
class TestResultBanner;
class TopBar;

// Picks the receipt printer among the installed ones, the paper width and the printer's head,
// stores the choice and prints a test page or the alignment page, stored or not. Edits the
// default printer or one of the printers with a role. Changes not saved yet are marked, and
// nothing the user set is dropped without asking.
class PrinterSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PrinterSettingsScreen(ScreenContext context, QWidget* parent = nullptr);

    static QString noPrintersText();
    // The answer that stores the printer, in every question the screen asks.
    static QString saveAnswer();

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
    BusyButton* alignmentButton() const { return align_; }
    QWidget* scanningView() const { return scanningView_; }
    HeadProfileCard* headCard() const { return headCard_; }
    PrinterRoleBar* roleBar() const { return roleBar_; }
    InlineQuestion* question() const { return question_; }
    QLabel* unsavedMark() const { return unsaved_; }
    QLabel* status() const { return status_; }
    // The role being edited; empty for the default printer.
    const QString& role() const { return role_; }
    // The printer as set on screen differs from the one stored.
    bool hasUnsavedChanges() const;

public Q_SLOTS:
    // Back (and Escape): closes the screen, or first asks what becomes of unsaved changes.
    void requestClose();

Q_SIGNALS:
    void scanEnded();
    void testEnded();
    // The chosen printer's state has been read again.
    void printerChecked();
    void saved();
    void alignmentEnded();

private:
    static QCoro::Task<void> startScan_(QPointer<PrinterSettingsScreen> self);
    // Resolves to whether the printer was stored.
    static QCoro::Task<bool> save_(QPointer<PrinterSettingsScreen> self);
    // Saves in the background; `then` runs once the printer is stored.
    void startSave_(std::function<void()> then = {});
    static QCoro::Task<void> testPrint_(QPointer<PrinterSettingsScreen> self);
    static QCoro::Task<void> alignmentPrint_(QPointer<PrinterSettingsScreen> self);
    static QCoro::Task<void> removeRole_(QPointer<PrinterSettingsScreen> self, QString role);
    void edit_(const QString& role);
    // Runs `then` at once, or after asking when changes would be lost.
    void unlessUnsaved_(const QString& question, std::function<void()> then);
    std::optional<PrinterConfig> stored_(const QString& role) const;
    void showStatus_(const QString& text, const QColor& colour);
    static QCoro::Task<void> checkPrinter_(QPointer<PrinterSettingsScreen> self);
    void select_(const PrinterDevice& device);
    // The printer as the screen has it now, saved or not.
    PrinterConfig draft_() const;
    void rebuild_();
    void rebuildList_();
    QWidget* makePaperCard_();
    void setPaper_(PaperWidth width);

    ScreenContext ctx_;
    QList<PrinterDevice> devices_;
    bool scanning_ = false;
    std::optional<QString> scanMessage_;
    std::optional<QString> selectedAddress_;
    std::optional<QString> selectedName_;
    QString selectedProblem_;
    PaperWidth width_ = PaperWidth::mm80;
    std::optional<PrinterProfile> profile_;
    QString role_;
    QStringList newRoles_; // added on screen, not stored yet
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
    BusyButton* align_;
    HeadProfileCard* headCard_;
    PrinterRoleBar* roleBar_;
    InlineQuestion* question_;
    QLabel* unsaved_;
    QLabel* status_;
    QTimer* statusTimer_;
    bool aligning_ = false;
};

} // namespace korvel
