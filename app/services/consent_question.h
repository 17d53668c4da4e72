// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/http/caller.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace korvel {

// One question to the person at the till: may the page at origin() move the service to
// newUrl()? Or, a site question (newUrl() empty): may the page at origin() use the service
// (print, see jobs, configure)? It is withdrawn when nobody may act on the answer any more; whoever shows it
// closes it then, and an answer given after that counts for nothing.
class ConsentQuestion : public QObject {
    Q_OBJECT
public:
    enum class Withdrawal { none, callerLeft, timedOut, stopped };

    ConsentQuestion(QString origin, QString newUrl, QObject* parent = nullptr);

    const QString& origin() const { return origin_; }
    const QString& newUrl() const { return newUrl_; }
    bool isSiteQuestion() const { return newUrl_.isEmpty(); }
    bool isWithdrawn() const { return withdrawal_ != Withdrawal::none; }
    Withdrawal withdrawal() const { return withdrawal_; }

    // The first reason counts; later ones change nothing.
    void withdraw(Withdrawal why);

Q_SIGNALS:
    void withdrawn();

private:
    QString origin_;
    QString newUrl_;
    Withdrawal withdrawal_ = Withdrawal::none;
};

// Puts questions about a change of backend to the person at the till, one at a time. Any web
// page can ask, so a page must not be able to bury the till under dialogs or keep a request
// hanging: while one question is open every other is refused at once; a question nobody
// answers in time is withdrawn and refused; and one whose caller has left is withdrawn, since
// nobody would receive the reply and a change made for nobody is a change nobody asked for.
class BackendConsent : public QObject {
    Q_OBJECT
public:
    // Shows the question and completes with the answer; must complete soon after the
    // question is withdrawn.
    using Asker = std::function<QCoro::Task<bool>(const ConsentQuestion& question)>;

    static constexpr std::chrono::milliseconds kDefaultTimeout{60'000};

    explicit BackendConsent(std::chrono::milliseconds timeout = kDefaultTimeout, QObject* parent = nullptr);
    // Withdraws the open question.
    ~BackendConsent() override;

    // With no asker every question is refused.
    void setAsker(Asker asker) { asker_ = std::move(asker); }

    // True only when the person allowed it while the question was open and the caller (when
    // there is one) is still connected. An empty newUrl asks whether the origin may use the
    // service at all.
    QCoro::Task<bool> ask(QString origin, QString newUrl, std::shared_ptr<const http::Caller> caller);

    // The question being asked, if any.
    const ConsentQuestion* openQuestion() const { return open_.data(); }

private:
    std::chrono::milliseconds timeout_;
    Asker asker_;
    QPointer<ConsentQuestion> open_;
};

} // namespace korvel
