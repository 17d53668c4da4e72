// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/confirm_dialog.h"

#include "app/screens/theme.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel {
namespace {

// The dialog that ask opened last. QPointer clears itself when that dialog is destroyed, so
// current() then returns null rather than a dangling pointer.
QPointer<ConfirmDialog> g_current;

} // namespace

ConfirmDialog::ConfirmDialog(const QString& title, const QString& text, const QString& confirmLabel,
                             const QString& cancelLabel, QWidget* parent)
    : QDialog(parent)
    , text_(text)
    , confirm_(new QPushButton(confirmLabel, this))
    , cancel_(new QPushButton(cancelLabel, this))
{
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(QStringLiteral("Korvel Print"));
    // Window modal blocks input only to the parent's window, so other windows of the program stay
    // usable while the question is open.
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("confirmTitle"));
    heading->setWordWrap(true);
    theme::setPointSize(heading, 16, true);
    column->addWidget(heading);
    auto* body = new QLabel(text, this);
    body->setObjectName(QStringLiteral("confirmText"));
    body->setWordWrap(true);
    // Plain text, so characters in the caller's text that look like markup show as written.
    body->setTextFormat(Qt::PlainText);
    // Wide enough to read, narrow enough for the smallest window.
    body->setMinimumWidth(280);
    body->setMaximumWidth(420);
    column->addWidget(body);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setProperty("kind", QStringLiteral("text"));
    confirm_->setObjectName(QStringLiteral("confirmButton"));
    confirm_->setProperty("kind", QStringLiteral("filled"));
    // Cancel is the default button and takes focus, and confirm is not auto-default, so Enter
    // answers no unless the person moves to confirm first.
    cancel_->setDefault(true);
    cancel_->setAutoDefault(true);
    confirm_->setAutoDefault(false);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    cancel_->setFocus(Qt::OtherFocusReason);
}

// A dialog destroyed without passing through done(), for instance along with its parent window,
// still emits answered(false) once, so a coroutine waiting on it resumes.
ConfirmDialog::~ConfirmDialog()
{
    if (!hasAnswered_) {
        hasAnswered_ = true;
        Q_EMIT answered(false);
    }
}

// Accept, reject, Escape and closing all end here. hasAnswered_ limits answered to one emission,
// even if done runs again or the destructor runs later.
void ConfirmDialog::done(int result)
{
    QDialog::done(result);
    if (!hasAnswered_) {
        hasAnswered_ = true;
        Q_EMIT answered(result == QDialog::Accepted);
    }
}

ConfirmDialog* ConfirmDialog::current()
{
    return g_current.data();
}

QCoro::Task<bool> ConfirmDialog::ask(QWidget* parent, QString title, QString text, QString confirmLabel,
                                     QString cancelLabel)
{
    // Over the parent's window, which owns it: if the window goes first, the dialog answers no
    // as it goes, so this wait always ends.
    QPointer<QWidget> owner(parent);
    QPointer<ConfirmDialog> dialog =
        new ConfirmDialog(title, text, confirmLabel, cancelLabel, parent != nullptr ? parent->window() : nullptr);
    if (parent != nullptr) {
        // If the widget the question is about goes first, the dialog rejects, which answers false.
        connect(parent, &QObject::destroyed, dialog.data(), &QDialog::reject);
    }
    g_current = dialog;
    dialog->open();
    // Every way out (accept, reject, destruction) emits answered, so this wait resumes.
    const bool confirmed = co_await qCoro(dialog.data(), &ConfirmDialog::answered);
    // The dialog may already have been deleted with its window; the QPointer is then null.
    if (dialog) {
        dialog->deleteLater();
    }
    // A yes turns into false when the parent was destroyed during the wait, so the caller never
    // acts for a widget that is gone.
    co_return confirmed && !owner.isNull();
}

} // namespace korvel
