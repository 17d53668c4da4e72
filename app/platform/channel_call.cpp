// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform/channel_call.h"

#include <QCoroSignal>
#include <QObject>

#include <mutex>

namespace korvel {
namespace {

// Lives on the awaiting thread; the reply is posted to it as an event.
class ReplyWaiter : public QObject {
    Q_OBJECT
public:
    void deliver(printer::ChannelReply reply) { Q_EMIT replied(std::move(reply)); }

Q_SIGNALS:
    void replied(printer::ChannelReply reply);
};

// Shared between the awaiting coroutine and the reply callback on the printer thread. The
// mutex keeps the waiter alive while a reply is being posted to it; once the wait is over the
// pointer is cleared and a late reply is dropped.
struct Mailbox {
    std::mutex mutex;
    ReplyWaiter* waiter = nullptr;

    bool waiting()
    {
        const std::lock_guard lock(mutex);
        return waiter != nullptr;
    }

    void post(printer::ChannelReply reply)
    {
        const std::lock_guard lock(mutex);
        if (waiter != nullptr) {
            ReplyWaiter* target = waiter;
            QMetaObject::invokeMethod(
                target, [target, reply = std::move(reply)]() mutable { target->deliver(std::move(reply)); },
                Qt::QueuedConnection);
        }
    }
};

struct MailboxClosed {
    std::shared_ptr<Mailbox> mailbox;
    ~MailboxClosed()
    {
        const std::lock_guard lock(mailbox->mutex);
        mailbox->waiter = nullptr;
    }
};

} // namespace

QCoro::Task<std::optional<printer::ChannelReply>> callWithDeadline(std::shared_ptr<PrinterHost> host,
                                                                   std::string method, printer::ChannelValue args,
                                                                   std::chrono::milliseconds deadline)
{
    // Declared before the guard so the waiter outlives the last moment a reply can reach it.
    ReplyWaiter waiter;
    auto mailbox = std::make_shared<Mailbox>();
    mailbox->waiter = &waiter;
    const MailboxClosed closeOnExit{mailbox};
    auto onReply = [mailbox](printer::ChannelReply reply) { mailbox->post(std::move(reply)); };
    auto stillWanted = [mailbox] { return mailbox->waiting(); };
    host->invoke(std::move(method), std::move(args), std::move(onReply), std::move(stillWanted));
    std::optional<printer::ChannelReply> reply = co_await qCoro(&waiter, &ReplyWaiter::replied, deadline);
    co_return reply;
}

} // namespace korvel

#include "channel_call.moc"
