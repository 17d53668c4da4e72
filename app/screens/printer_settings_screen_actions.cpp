// SPDX-License-Identifier: GPL-3.0-or-later
// What the printer settings screen does with the printer it shows: store it (as the default
// printer or for its role), remove a role's printer, print the test and alignment pages.
#include "app/screens/printer_settings_screen.h"

#include "app/base/app_exception.h"
#include "app/screens/inline_question.h"
#include "app/screens/theme.h"
#include "app/services/settings_service.h"

namespace korvel {

// Wraps save_ in a coroutine nobody waits for, so the caller returns at once. `then` runs only
// when save_ reports the printer stored and the screen still exists. A failed save, or one with no
// printer selected, leaves the follow-up undone.
void PrinterSettingsScreen::startSave_(std::function<void()> then)
{
    detach(
        [](QPointer<PrinterSettingsScreen> self, std::function<void()> next) -> QCoro::Task<void> {
            const bool stored = co_await save_(self);
            if (stored && self && next) {
                next();
            }
        }(this, std::move(then)),
        QStringLiteral("Saving the printer"));
}

// With no printer selected nothing is stored, and the task resolves to false. The draft is taken
// before the first await, so what is stored is the screen as it stood at the call, even if the
// user changes it while the save runs.
QCoro::Task<bool> PrinterSettingsScreen::save_(QPointer<PrinterSettingsScreen> self)
{
    if (!self->selectedAddress_) {
        co_return false;
    }
    const PrinterConfig config = self->draft_();
    SettingsService& settings = self->ctx_.settings;
    try {
        // An empty role means the default printer; any other role is stored as that role's
        // printer.
        if (config.role.isEmpty()) {
            co_await settings.setPrinter(config);
        } else {
            co_await settings.setRolePrinter(config);
        }
    } catch (const std::exception& e) {
        // Nothing was stored: say so rather than let the user believe it was.
        if (self) {
            self->showStatus_(QStringLiteral("Could not save the printer: ") + errorText(e), theme::red);
        }
        co_return false;
    }
    // The store succeeded even though the screen was closed meanwhile, so the answer is still
    // true.
    if (!self) {
        co_return true;
    }
    // The role is stored now, so it no longer counts as one added only on screen.
    self->newRoles_.removeAll(config.role);
    self->question_->dismiss();
    self->showStatus_(QStringLiteral("Printer saved"), theme::green);
    self->rebuild_();
    Q_EMIT self->saved();
    co_return true;
}

QCoro::Task<void> PrinterSettingsScreen::removeRole_(QPointer<PrinterSettingsScreen> self, QString role)
{
    // Dropped from the on-screen roles before the await, so it is dropped even if the removal then
    // fails.
    self->newRoles_.removeAll(role);
    try {
        co_await self->ctx_.settings.removeRolePrinter(role);
    } catch (const std::exception& e) {
        if (self) {
            self->showStatus_(QStringLiteral("Could not remove the printer: ") + errorText(e), theme::red);
        }
        co_return;
    }
    if (self) {
        // Once its role is gone, the screen goes back to editing the default printer.
        self->edit_(QString());
        self->showStatus_(QStringLiteral("Printer removed"), theme::green);
    }
}

QCoro::Task<void> PrinterSettingsScreen::testPrint_(QPointer<PrinterSettingsScreen> self)
{
    if (!self->selectedAddress_) {
        co_return;
    }
    const QString vendorName = self->ctx_.settings.vendorName();
    // The busy state and the cleared result are shown before printing starts, so an old result is
    // never left beside a running test.
    self->testing_ = true;
    self->testResult_.reset();
    self->rebuild_();
    try {
        // Prints from the draft, so settings not saved yet can be tried before storing them.
        PrintResult result = co_await self->ctx_.printers.printTest(self->draft_(), vendorName);
        if (self) {
            self->testResult_ = std::move(result);
            self->rebuild_();
        }
    } catch (const std::exception& e) {
        if (self) {
            self->testResult_ = PrintResult::failure(errorText(e));
            self->rebuild_();
        }
    }
    if (!self) {
        co_return;
    }
    self->testing_ = false;
    self->rebuild_();
    // Saving is offered only after a successful test, and only when the screen differs from what
    // is stored.
    if (self->testResult_ && self->testResult_->success && self->hasUnsavedChanges()) {
        self->question_->ask(QStringLiteral("The test print worked. Save this printer?"),
                             {saveAnswer(), QStringLiteral("Not now")});
        // Single-shot: the handler is disconnected after the first answer, so an answer to a later
        // question cannot start this save.
        connect(
            self->question_, &InlineQuestion::answered, self,
            [self](const QString& answer) {
                if (answer == saveAnswer() && self) {
                    self->startSave_();
                }
            },
            Qt::SingleShotConnection);
    }
    Q_EMIT self->testEnded();
    // A print can change the printer's state, so it is read again in the background once the test
    // is over.
    detach(checkPrinter_(self), QStringLiteral("Reading the printer's state"));
}

QCoro::Task<void> PrinterSettingsScreen::alignmentPrint_(QPointer<PrinterSettingsScreen> self)
{
    // printAlignment is optional in PrinterAccess; when it is absent, the request does nothing.
    if (!self->selectedAddress_ || !self->ctx_.printers.printAlignment) {
        co_return;
    }
    self->aligning_ = true;
    self->testResult_.reset();
    self->rebuild_();
    try {
        PrintResult result = co_await self->ctx_.printers.printAlignment(self->draft_());
        if (self) {
            self->testResult_ = std::move(result);
        }
    } catch (const std::exception& e) {
        if (self) {
            self->testResult_ = PrintResult::failure(errorText(e));
        }
    }
    if (!self) {
        co_return;
    }
    self->aligning_ = false;
    // Unlike the test print, the result is shown by this single rebuild, and no save is offered
    // afterwards.
    self->rebuild_();
    Q_EMIT self->alignmentEnded();
}

} // namespace korvel
