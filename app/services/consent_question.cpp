// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/consent_question.h"

#include "app/base/log.h"

#include <QTimer>

namespace korvel {
namespace {

QString withdrawalText(ConsentQuestion::Withdrawal why)
{
    switch (why) {
    case ConsentQuestion::Withdrawal::callerLeft:
        return QStringLiteral("the caller left");
    case ConsentQuestion::Withdrawal::timedOut:
        return QStringLiteral("no answer in time");
    case ConsentQuestion::Withdrawal::stopped:
        return QStringLiteral("the service stopped");
    case ConsentQuestion::Withdrawal::none:
        break;
    }
    return QString();
}

} // namespace

ConsentQuestion::ConsentQuestion(QString origin, QString newUrl, QObject* parent)
    : QObject(parent)
    , origin_(std::move(origin))
    , newUrl_(std::move(newUrl))
{
}

void ConsentQuestion::withdraw(Withdrawal why)
{
    if (isWithdrawn() || why == Withdrawal::none) {
        return;
    }
    withdrawal_ = why;
    Q_EMIT withdrawn();
}

BackendConsent::BackendConsent(std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent)
    , timeout_(timeout)
{
}

BackendConsent::~BackendConsent()
{
    if (open_) {
        open_->withdraw(ConsentQuestion::Withdrawal::stopped);
    }
}

QCoro::Task<bool> BackendConsent::ask(QString origin, QString newUrl, std::shared_ptr<const http::Caller> caller)
{
    // Copied before the wait: the asker may be replaced while the question is open.
    const Asker asker = asker_;
    if (!asker) {
        co_return false;
    }
    if (open_) {
        logLine(QStringLiteral("[Consent] %1 refused: another question is being asked")
                    .arg(newUrl.isEmpty() ? QStringLiteral("Site ") + origin
                                          : QStringLiteral("Backend change to ") + newUrl));
        co_return false;
    }
    if (caller && !caller->isConnected()) {
        co_return false;
    }
    // Held by this frame, not by the asker: it must outlive the asker's last look at it. It
    // is the open question until the frame ends, whether the asker answers or throws.
    const auto question = std::make_shared<ConsentQuestion>(std::move(origin), std::move(newUrl));
    open_ = question.get();
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, question.get(),
                     [q = question.get()] { q->withdraw(ConsentQuestion::Withdrawal::timedOut); });
    if (caller) {
        QObject::connect(caller.get(), &http::Caller::gone, question.get(),
                         [q = question.get()] { q->withdraw(ConsentQuestion::Withdrawal::callerLeft); });
    }
    timer.start(timeout_);

    // A caller that left or a timeout while the asker waited has withdrawn the question.
    bool allowed = co_await asker(*question);
    timer.stop();
    if (question->isWithdrawn()) {
        logLine(QStringLiteral("[Consent] %1 refused: %2")
                    .arg(question->isSiteQuestion() ? QStringLiteral("Site ") + question->origin()
                                                    : QStringLiteral("Backend change to ") + question->newUrl(),
                         withdrawalText(question->withdrawal())));
        allowed = false;
    }
    co_return allowed;
}

} // namespace korvel
