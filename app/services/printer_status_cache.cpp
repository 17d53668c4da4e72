// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/printer_status_cache.h"

#include <QCoroSignal>
#include <QFutureWatcher>
#include <QPointer>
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
    // Set while a question is out; emits finished when it is answered.
    std::unique_ptr<QFutureWatcher<PrinterCondition>> asking;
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
        state->asking = std::make_unique<QFutureWatcher<PrinterCondition>>();
        state->askedName = printerName;
        QFutureWatcher<PrinterCondition>* watcher = state->asking.get();
        std::weak_ptr<State> weak = state;
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [weak, watcher] {
            const std::shared_ptr<State> alive = weak.lock();
            if (!alive) {
                return;
            }
            alive->last = watcher->result();
            alive->name = alive->askedName;
            alive->answeredAt = std::chrono::steady_clock::now();
            // Not deleted here: this runs inside its signal.
            alive->asking.release()->deleteLater();
        });
        watcher->setFuture(QtConcurrent::run([query = state->query, printerName] {
            try {
                return query(printerName);
            } catch (const std::exception&) {
                return PrinterCondition{};
            }
        }));
    }
    QPointer<QFutureWatcher<PrinterCondition>> watcher(state->asking.get());
    if (watcher && !watcher->isFinished()) {
        const auto answered = co_await qCoro(watcher.data(), &QFutureWatcherBase::finished, state->maxWait);
        (void)answered;
    }
    co_return state->toJson(printerName, shownName);
}

} // namespace korvel
