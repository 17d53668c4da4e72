// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/services/consent_question.h"

#include <QCoroTask>
#include <QDialog>

class QPushButton;

namespace korvel {

// Asks the person at the till whether a web page may move the service to another billing
// backend. Deny is the default; closing the dialog denies too.
class ConsentDialog : public QDialog {
    Q_OBJECT
public:
    ConsentDialog(const QString& origin, const QString& newUrl, QWidget* parent = nullptr);

    QPushButton* allowButton() const { return allow_; }
    QPushButton* denyButton() const { return deny_; }
    QString messageText() const;

    enum class Answer { allowed, denied, withdrawn };

    // Shows the dialog on top of everything (the main window may be hidden in the tray) and
    // completes with the answer; closes it at once, without an answer, when the question is
    // withdrawn. The question must outlive the wait.
    static QCoro::Task<Answer> ask(const ConsentQuestion& question);

    // The dialog being asked, if any; lets tests answer it.
    static ConsentDialog* current();

private:
    QString message_;
    QPushButton* allow_;
    QPushButton* deny_;
};

} // namespace korvel
