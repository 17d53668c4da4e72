// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_printer_system.h"
#include "printer/printer_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace korvel::printer {
namespace {

using test::FakePrinterSystem;

// Collects replies from the printer thread.
struct Replies {
    // The mutex guards both vectors, which are filled on the printer thread and read on the test
    // thread. The condition variable wakes waitFor after each reply.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int, ChannelReply>> got;
    std::vector<std::thread::id> threads;

    // Each callback tags its reply with the caller's number and records the thread it ran on, so
    // the tests can check order and thread.
    ReplyCallback callback(int tag)
    {
        return [this, tag](ChannelReply reply) {
            const std::lock_guard lock(mutex);
            got.emplace_back(tag, std::move(reply));
            threads.push_back(std::this_thread::get_id());
            changed.notify_all();
        };
    }
    // Blocks until at least count replies have arrived; it does not time out.
    void waitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return got.size() >= count; });
    }
};

// A 1 × 1 image, four bytes of pixels, with the printer name chosen per call so the last print can
// be identified.
ChannelValue printArgs(const std::string& name)
{
    return ChannelMap{{"printerName", name},
                      {"pixels", ChannelBytes(4, 0)},
                      {"widthPx", std::int32_t{1}},
                      {"heightPx", std::int32_t{1}},
                      {"dpi", std::int32_t{203}}};
}

// The print hook counts prints running at once. The first print blocks until all six calls are
// queued, so the later calls must wait behind it. The replies then have to come in tag order, all
// from one thread that is not the test's, with no overlap, and with "p4" printed last.
TEST(PrinterChannel, CallsRunOneAtATimeInArrivalOrderOffTheCallersThread)
{
    auto system = std::make_unique<FakePrinterSystem>();
    FakePrinterSystem* fake = system.get();
    std::atomic<int> inside{0};
    std::atomic<int> overlap{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    fake->onPrint = [&] {
        if (++inside > 1) {
            ++overlap;
        }
        if (first.exchange(false)) {
            released.wait(); // the first print blocks until every call is queued
        }
        --inside;
    };
    Replies replies;
    PrinterChannel channel(std::move(system));

    for (int i = 0; i < 5; ++i) {
        channel.invoke("rasterPrint", printArgs("p" + std::to_string(i)), replies.callback(i));
    }
    // An unknown method queued behind the prints is still answered in its turn. Its message names
    // the method and the channel.
    channel.invoke("nope", ChannelValue(), replies.callback(5));
    release.set_value();
    replies.waitFor(6);

    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(replies.got[static_cast<std::size_t>(i)].first, i);
        EXPECT_NE(replies.threads[static_cast<std::size_t>(i)], std::this_thread::get_id());
        EXPECT_EQ(replies.threads[static_cast<std::size_t>(i)], replies.threads[0]);
    }
    EXPECT_TRUE(replies.got[0].second.isSuccess());
    EXPECT_TRUE(replies.got[5].second.isNotImplemented());
    EXPECT_EQ(replies.got[5].second.message, "No implementation found for method nope on channel com.velmora/printer");
    EXPECT_EQ(overlap, 0);
    EXPECT_EQ(fake->printerName, "p4");
}

// The fourth argument to invoke is asked, when the call's turn comes, whether the caller still
// wants it. The second call's answer turns false while the first print is held, so it gets
// ABANDONED and never reaches the driver.
TEST(PrinterChannel, ACallWhoseCallerStoppedWaitingIsNotRunWhenItsTurnComes)
{
    auto system = std::make_unique<FakePrinterSystem>();
    FakePrinterSystem* fake = system.get();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    fake->onPrint = [released] { released.wait(); };
    std::atomic<bool> secondWanted{true};
    Replies replies;
    PrinterChannel channel(std::move(system));

    // The first call holds the printer while the second and third wait behind it; the second's
    // caller gives up meanwhile.
    channel.invoke("rasterPrint", printArgs("first"), replies.callback(0), [] { return true; });
    channel.invoke("rasterPrint", printArgs("second"), replies.callback(1),
                   [&secondWanted] { return secondWanted.load(); });
    channel.invoke("rasterPrint", printArgs("third"), replies.callback(2), [] { return true; });
    // Set before the release, so the second call's check, which can only come after the first
    // print, sees false.
    secondWanted = false;
    release.set_value();
    replies.waitFor(3);

    EXPECT_TRUE(replies.got[0].second.isSuccess());
    EXPECT_EQ(replies.got[1].second.code, "ABANDONED");
    EXPECT_TRUE(replies.got[2].second.isSuccess());
    // Two driver calls: the abandoned one made none.
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"driver", "driver"}));
    EXPECT_EQ(fake->printerName, "third");
}

// Ending a channel waits until its queued calls are answered. A second channel in the same process
// keeps working while the first is blocked.
TEST(PrinterChannel, EndingAChannelAnswersItsQueuedCallsFirstAndLeavesOthersAlone)
{
    auto busySystem = std::make_unique<FakePrinterSystem>();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    busySystem->onPrint = [released] { released.wait(); };
    Replies replies;
    auto busy = std::make_unique<PrinterChannel>(std::move(busySystem));
    busy->invoke("rasterPrint", printArgs("old"), replies.callback(0));
    busy->invoke("rasterPrint", printArgs("old"), replies.callback(1));

    // Another channel of the same process has its own thread and OS layer: it answers while
    // the first one's printer is still held.
    auto otherSystem = std::make_unique<FakePrinterSystem>();
    otherSystem->list = {false, {}, "x"};
    PrinterChannel other(std::move(otherSystem));
    other.invoke("listPrinters", ChannelValue(), replies.callback(2));
    // Only the other channel can answer here, because the busy channel's first print is held.
    replies.waitFor(1);
    EXPECT_EQ(replies.got[0].first, 2);
    EXPECT_EQ(replies.got[0].second.code, "ENUM_FAILED");

    // The reset runs on its own thread because ending the channel blocks until its queue is
    // answered. On the test thread it would wait forever, as nothing would then release the held
    // print.
    std::thread ender([&busy] { busy.reset(); });
    release.set_value();
    // Once join returns, both queued replies must already be in.
    ender.join(); // the channel answered its queue before it went
    ASSERT_EQ(replies.got.size(), 3u);
    EXPECT_EQ(replies.got[1].first, 0);
    EXPECT_TRUE(replies.got[1].second.isSuccess());
    EXPECT_EQ(replies.got[2].first, 1);
    EXPECT_TRUE(replies.got[2].second.isSuccess());
}

TEST(PrinterChannel, AReplyCallbackMayEndItsOwnChannel)
{
    Replies replies;
    auto channel = std::make_unique<PrinterChannel>(std::make_unique<FakePrinterSystem>());
    channel->invoke("listPrinters", ChannelValue(), [&](ChannelReply reply) {
        // The channel is ended from inside its own reply callback, on its own thread. A reply must
        // still be delivered, and a new channel must work afterwards.
        channel.reset();
        replies.callback(0)(std::move(reply));
    });
    replies.waitFor(1);
    EXPECT_TRUE(replies.got[0].second.isSuccess());

    PrinterChannel next(std::make_unique<FakePrinterSystem>());
    next.invoke("listPrinters", ChannelValue(), replies.callback(1));
    replies.waitFor(2);
    EXPECT_TRUE(replies.got[1].second.isSuccess());
}

} // namespace
} // namespace korvel::printer
