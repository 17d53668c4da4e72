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
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int, ChannelReply>> got;
    std::vector<std::thread::id> threads;

    ReplyCallback callback(int tag)
    {
        return [this, tag](ChannelReply reply) {
            const std::lock_guard lock(mutex);
            got.emplace_back(tag, std::move(reply));
            threads.push_back(std::this_thread::get_id());
            changed.notify_all();
        };
    }
    void waitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return got.size() >= count; });
    }
};

ChannelValue printArgs(const std::string& name)
{
    return ChannelMap{{"printerName", name},
                      {"pixels", ChannelBytes(4, 0)},
                      {"widthPx", std::int32_t{1}},
                      {"heightPx", std::int32_t{1}},
                      {"dpi", std::int32_t{203}}};
}

class PrinterChannelSlot : public testing::Test {
protected:
    void TearDown() override { ReleasePrinterChannel(); }
};

TEST_F(PrinterChannelSlot, CallsRunOneAtATimeInArrivalOrderOffTheCallersThread)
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
    RegisterPrinterChannel(std::move(system));
    ASSERT_TRUE(HasPrinterChannel());

    Replies replies;
    for (int i = 0; i < 5; ++i) {
        InvokePrinterMethod("rasterPrint", printArgs("p" + std::to_string(i)), replies.callback(i));
    }
    InvokePrinterMethod("nope", ChannelValue(), replies.callback(5));
    release.set_value();
    replies.waitFor(6);

    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(replies.got[static_cast<std::size_t>(i)].first, i);
        EXPECT_NE(replies.threads[static_cast<std::size_t>(i)], std::this_thread::get_id());
        EXPECT_EQ(replies.threads[static_cast<std::size_t>(i)], replies.threads[0]);
    }
    EXPECT_TRUE(replies.got[0].second.isSuccess());
    EXPECT_TRUE(replies.got[5].second.isNotImplemented());
    EXPECT_EQ(overlap, 0);
    EXPECT_EQ(fake->printerName, "p4");
}

TEST_F(PrinterChannelSlot, ACallWhoseCallerStoppedWaitingIsNotRunWhenItsTurnComes)
{
    auto system = std::make_unique<FakePrinterSystem>();
    FakePrinterSystem* fake = system.get();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    fake->onPrint = [released] { released.wait(); };
    RegisterPrinterChannel(std::move(system));

    // The first call holds the printer while the second and third wait behind it; the second's
    // caller gives up meanwhile.
    std::atomic<bool> secondWanted{true};
    Replies replies;
    InvokePrinterMethod("rasterPrint", printArgs("first"), replies.callback(0), [] { return true; });
    InvokePrinterMethod("rasterPrint", printArgs("second"), replies.callback(1),
                        [&secondWanted] { return secondWanted.load(); });
    InvokePrinterMethod("rasterPrint", printArgs("third"), replies.callback(2), [] { return true; });
    secondWanted = false;
    release.set_value();
    replies.waitFor(3);

    EXPECT_TRUE(replies.got[0].second.isSuccess());
    EXPECT_EQ(replies.got[1].second.code, "ABANDONED");
    EXPECT_TRUE(replies.got[2].second.isSuccess());
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"driver", "driver"}));
    EXPECT_EQ(fake->printerName, "third");
}

TEST_F(PrinterChannelSlot, ReplacingTheChannelStillAnswersItsQueuedCalls)
{
    auto firstSystem = std::make_unique<FakePrinterSystem>();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    firstSystem->onPrint = [released] { released.wait(); };
    RegisterPrinterChannel(std::move(firstSystem));

    Replies replies;
    InvokePrinterMethod("rasterPrint", printArgs("old"), replies.callback(0));
    InvokePrinterMethod("rasterPrint", printArgs("old"), replies.callback(1));
    std::thread replacer([] {
        auto second = std::make_unique<FakePrinterSystem>();
        second->list = {false, {}, "x"};
        RegisterPrinterChannel(std::move(second));
    });
    release.set_value();
    replacer.join(); // the old channel drained its queue before it went
    replies.waitFor(2);
    EXPECT_TRUE(replies.got[0].second.isSuccess());
    EXPECT_TRUE(replies.got[1].second.isSuccess());

    InvokePrinterMethod("listPrinters", ChannelValue(), replies.callback(2));
    replies.waitFor(3);
    EXPECT_EQ(replies.got[2].second.code, "ENUM_FAILED");
}

TEST_F(PrinterChannelSlot, WithoutAChannelTheCallIsAnsweredAtOnceAsNotImplemented)
{
    ReleasePrinterChannel();
    EXPECT_FALSE(HasPrinterChannel());
    Replies replies;
    InvokePrinterMethod("rasterPrint", printArgs("p"), replies.callback(0));
    ASSERT_EQ(replies.got.size(), 1u);
    EXPECT_TRUE(replies.got[0].second.isNotImplemented());
    EXPECT_EQ(replies.got[0].second.message,
              "No implementation found for method rasterPrint on channel com.velmora/printer");
}

TEST_F(PrinterChannelSlot, AReplyCallbackMayReplaceTheChannel)
{
    RegisterPrinterChannel(std::make_unique<FakePrinterSystem>());
    Replies replies;
    InvokePrinterMethod("listPrinters", ChannelValue(), [&](ChannelReply reply) {
        RegisterPrinterChannel(std::make_unique<FakePrinterSystem>());
        replies.callback(0)(std::move(reply));
    });
    replies.waitFor(1);
    InvokePrinterMethod("listPrinters", ChannelValue(), replies.callback(1));
    replies.waitFor(2);
    EXPECT_TRUE(replies.got[1].second.isSuccess());
}

} // namespace
} // namespace korvel::printer
