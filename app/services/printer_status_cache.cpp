// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/printer_status_cache.h"

#include "app/base/pause.h"

#include <QFutureWatcher>
#include <QtConcurrent>

#include <optional>

namespace korvel {

struct PrinterStatusCache::State {
    Query query;
    std::chrono::milliseconds maxAge;
    std::chrono::milliseconds maxWait;
    QString name;
    std::optional<PrinterCondition> last;
    std::chrono::steady_clock::time_point answeredAt;
    // Made once and kept: a waiter's wake-up is queued to it, and would be lost with it.
    QFutureWatcher<PrinterCondition> watcher;
    bool asking = false;
    bool connected = false;
    QString askedName;

    bool isFresh(const QString& printerName) const
    {
        return last && name == printerName && std::chrono::steady_clock::now() - answeredAt < maxAge;
    }

    Json toJson(const QString& printerName, const QString& shownName) const
    {
        Json printer = Json::object();
        printer["name"] = ss(shownName);
        const bool known = last && name == printerName;
        printer["state"] = known ? ss(last->state) : "unknown";
        Json reasons = Json::array();
        if (known) {
            for (const QString& reason : last->reasons) {
                reasons.push_back(ss(reason));
            }
        }
        printer["reasons"] = std::move(reasons);
        return printer;
    }
};

PrinterStatusCache::PrinterStatusCache(Query query, std::chrono::milliseconds maxAge, std::chrono::milliseconds maxWait)
    : state_(std::make_shared<State>())
{
    state_->query = std::move(query);
    state_->maxAge = maxAge;
    state_->maxWait = maxWait;
}

PrinterStatusCache::~PrinterStatusCache() = default;

QCoro::Task<Json> PrinterStatusCache::status(QString printerName, QString shownName)
{
    // Held by the frame: the cache may go while a request waits.
    const std::shared_ptr<State> state = state_;
    if (!state->query || state->isFresh(printerName)) {
        co_return state->toJson(printerName, shownName);
    }
    if (!state->asking) {
        state->asking = true;
        state->askedName = printerName;
        if (!state->connected) {
            state->connected = true;
            std::weak_ptr<State> weak = state;
            QObject::connect(&state->watcher, &QFutureWatcherBase::finished, &state->watcher, [weak] {
                const std::shared_ptr<State> alive = weak.lock();
                if (!alive) {
                    return;
                }
                alive->last = alive->watcher.result();
                alive->name = alive->askedName;
                alive->answeredAt = std::chrono::steady_clock::now();
                alive->asking = false;
            });
        }
        state->watcher.setFuture(QtConcurrent::run([query = state->query, printerName] {
            try {
                return query(printerName);
            } catch (const std::exception&) {
                return PrinterCondition{};
            }
        }));
    }
    if (state->asking) {
        // The wait is this frame's own, which the answer merely ends early: the connection
        // goes with it, so an answer arriving after the frame has gone (its request closed)
        // touches nothing.
        Pause wait(state->maxWait);
        QObject context;
        QObject::connect(&state->watcher, &QFutureWatcherBase::finished, &context, [&wait] { wait.wake(); });
        co_await wait;
    }
    co_return state->toJson(printerName, shownName);
}

} // namespace korvel
