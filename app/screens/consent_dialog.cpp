// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/consent_dialog.h"

#include "app/base/log.h"
#include "app/screens/theme.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel {
namespace {

// The dialog that ask opened last. QPointer clears itself on destruction, so current() returns
// null once the dialog is gone.
QPointer<ConsentDialog> g_current;

} // namespace

ConsentDialog::ConsentDialog(const QString& origin, const QString& newUrl, QWidget* parent)
    : QDialog(parent)
    , allow_(new QPushButton(QStringLiteral("Allow"), this))
    , deny_(new QPushButton(QStringLiteral("Deny"), this))
{
    setObjectName(QStringLiteral("consentDialog"));
    setWindowTitle(QStringLiteral("Korvel Print"));
    // Stays on top and is application modal, so it shows over other programs even while the main
    // window sits hidden in the tray.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    // An empty newUrl makes this the question of whether a site may print. Otherwise it asks about
    // moving to the backend at newUrl.
    const bool siteQuestion = newUrl.isEmpty();
    auto* title = new QLabel(siteQuestion ? QStringLiteral("Let this web site print?")
                                          : QStringLiteral("Change the billing backend?"),
                             this);
    theme::setPointSize(title, 18, true);
    column->addWidget(title);
    // An empty origin shows as "(unknown)", so the line naming the requester is never blank.
    const QString shownOrigin = origin.isEmpty() ? QStringLiteral("(unknown)") : origin;
    message_ = siteQuestion
                   ? QStringLiteral("A web page asks to print receipts on this till and to see its print jobs.\n\n"
                                    "Web site: %1\n\nAllow it only if this is your billing application. Korvel "
                                    "Print remembers the answer Allow; Server Settings lists the sites allowed.")
                         .arg(shownOrigin)
                   : QStringLiteral("A web page asks Korvel Print to use another billing backend. Receipts and your "
                                    "next login would then go to that server.\n\nRequested by: %1\nNew backend: "
                                    "%2\n\nAllow it only if you expected this.")
                         .arg(shownOrigin, newUrl);
    auto* text = new QLabel(message_, this);
    text->setObjectName(QStringLiteral("consentText"));
    text->setWordWrap(true);
    // Origin and URL come from the web page. Plain text shows them literally instead of as markup,
    // and making them selectable lets the person copy them.
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setMinimumWidth(420);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    deny_->setProperty("kind", QStringLiteral("text"));
    allow_->setProperty("kind", QStringLiteral("filled"));
    // Deny is the default and Allow is not auto-default, so Enter denies.
    deny_->setDefault(true);
    deny_->setAutoDefault(true);
    allow_->setAutoDefault(false);
    buttons->addWidget(deny_);
    buttons->addWidget(allow_);
    column->addLayout(buttons);
    connect(allow_, &QPushButton::clicked, this, &QDialog::accept);
    connect(deny_, &QPushButton::clicked, this, &QDialog::reject);
}

QString ConsentDialog::messageText() const
{
    return message_;
}

ConsentDialog* ConsentDialog::current()
{
    return g_current.data();
}

QCoro::Task<ConsentDialog::Answer> ConsentDialog::ask(const ConsentQuestion& question)
{
    // A question withdrawn before it is shown gets no dialog at all.
    if (question.isWithdrawn()) {
        co_return Answer::withdrawn;
    }
    // No parent: the main window may be hidden, and only this coroutine ends the dialog.
    auto dialog = std::make_unique<ConsentDialog>(question.origin(), question.newUrl());
    // Withdrawal rejects the dialog, which emits finished and ends the wait below.
    connect(&question, &ConsentQuestion::withdrawn, dialog.get(), &QDialog::reject);
    g_current = dialog.get();
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    // finished is emitted for accept, reject and closing alike, with the result code.
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    // Withdrawal is checked before the result. A withdrawal closes the dialog through reject, so
    // without this check a withdrawn question would read as denied.
    const Answer answer = question.isWithdrawn()        ? Answer::withdrawn
                          : result == QDialog::Accepted ? Answer::allowed
                                                        : Answer::denied;
    // For example "[Consent] Backend change to <url> denied", or "Site <origin> allowed".
    logLine(QStringLiteral("[Consent] %1 %2")
                .arg(question.isSiteQuestion() ? QStringLiteral("Site ") + question.origin()
                                               : QStringLiteral("Backend change to ") + question.newUrl(),
                     answer == Answer::allowed  ? QStringLiteral("allowed")
                     : answer == Answer::denied ? QStringLiteral("denied")
                                                : QStringLiteral("withdrawn")));
    co_return answer;
}

} // namespace korvel
