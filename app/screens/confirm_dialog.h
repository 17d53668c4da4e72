// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
#include <QDialog>

class QPushButton;

namespace korvel {

// Asks the person a yes-or-no question before something that cannot be undone from where
// they stand. The safe answer is the default: Enter on it, Escape and closing all say no.
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString& title, const QString& text, const QString& confirmLabel, const QString& cancelLabel,
                  QWidget* parent = nullptr);
    ~ConfirmDialog() override;

    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    QString text() const { return text_; }

    // Shows the question over the parent's window and completes with true when confirmed.
    // The caller re-checks whatever it guards after the wait: the parent may be gone.
    static QCoro::Task<bool> ask(QWidget* parent, QString title, QString text, QString confirmLabel,
                                 QString cancelLabel = QStringLiteral("Cancel"));

    // The question being asked, if any; lets tests answer it.
    static ConfirmDialog* current();

    void done(int result) override;

Q_SIGNALS:
    // Once: when answered, or with false when the dialog goes unanswered (its window closed).
    void answered(bool confirmed);

private:
    bool hasAnswered_ = false;
    QString text_;
    QPushButton* confirm_;
    QPushButton* cancel_;
};

} // namespace korvel
