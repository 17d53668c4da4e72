// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/pause.h"

#include "tests/support/abandonable.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <coroutine>
#include <exception>

namespace korvel {
namespace {

using namespace std::chrono_literals;

// How long a pause of `limit` lasted; `wakeAfter` (when not negative) wakes it from the loop,
// 0 before it is awaited.
QCoro::Task<qint64> timedPause(std::chrono::milliseconds limit, std::chrono::milliseconds wakeAfter)
{
    // The clock starts before the Pause is built, so the elapsed time covers the whole wait.
    QElapsedTimer clock;
    clock.start();
    Pause pause(limit);
    QTimer waker;
    // A wakeAfter of 0 wakes the pause before co_await, so the await must end at once instead of
    // running to the limit. A negative wakeAfter means the pause is never woken.
    if (wakeAfter == 0ms) {
        pause.wake();
    } else if (wakeAfter > 0ms) {
        waker.setSingleShot(true);
        // The timer and the pause both live in this coroutine frame, and the lambda captures pause
        // by reference. Both outlive the co_await.
        QObject::connect(&waker, &QTimer::timeout, [&pause] { pause.wake(); });
        waker.start(wakeAfter);
    }
    co_await pause;
    co_return clock.elapsed();
}

TEST(Pause, EndsAtItsLimitOrWhenWoken)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds limit;
        std::chrono::milliseconds wakeAfter;
        qint64 atLeast;
        qint64 below;
    };
    // Each case bounds how long the pause lasts. The limit case must last at least its 50 ms, and
    // every case must end below 5 s, well under the 10 s limit of the woken cases.
    for (const Case& c : {Case{"limit", 50ms, -1ms, 50, 5000}, Case{"woken while waiting", 10s, 30ms, 0, 5000},
                          Case{"woken before the wait", 10s, 0ms, 0, 5000}}) {
        const qint64 lasted = test::run(timedPause(c.limit, c.wakeAfter));
        EXPECT_GE(lasted, c.atLeast) << c.name;
        EXPECT_LT(lasted, c.below) << c.name;
    }
}

using test::Abandonable;

Abandonable pauseThenMark(bool& resumed)
{
    co_await Pause(20ms);
    resumed = true;
}

TEST(Pause, ACoroutineDestroyedWhileWaitingIsNeverResumed)
{
    bool resumed = false;
    Abandonable waiting = pauseThenMark(resumed);
    // This destroys the frame while its 20 ms pause is still pending. The 80 ms wait lets that
    // deadline pass, and resumed must stay false.
    waiting.handle.destroy();
    QTest::qWait(80);
    EXPECT_FALSE(resumed);

    // A second coroutine that is left alone must resume. This shows the pause really fires here,
    // so the false result above is not just a slow timer.
    Abandonable finished = pauseThenMark(resumed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return resumed; }, 5000));
    finished.handle.destroy();
}

} // namespace
} // namespace korvel
