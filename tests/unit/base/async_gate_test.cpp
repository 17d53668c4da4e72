// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/async_gate.h"

#include "tests/support/abandonable.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <gtest/gtest.h>

#include <coroutine>
#include <exception>
#include <vector>

namespace korvel {
namespace {

// Holds its pass until the test lets it go.
class Visitor : public QObject {
    Q_OBJECT
public:
    // Written into order when this visitor gets in.
    int name = 0;
    bool inside = false;
    void letGo() { Q_EMIT leave(); }

Q_SIGNALS:
    void leave();
};

// The pass lives until this coroutine ends, which is only after leave is emitted.
QCoro::Task<void> visit(AsyncGate& gate, Visitor& visitor, std::vector<int>& order)
{
    const AsyncGate::Pass pass = co_await gate.enter();
    visitor.inside = true;
    order.push_back(visitor.name);
    co_await qCoro(&visitor, &Visitor::leave);
    visitor.inside = false;
}

// The second round runs events posted during the first, such as the wake-up that a leaving visitor
// hands to the next in line.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(AsyncGate, LetsThroughAtMostItsPassesInTheOrderTheyCame)
{
    int idle = 0;
    // Two passes, and the callback counts each time the gate becomes empty.
    AsyncGate gate(2, [&] { ++idle; });
    std::vector<Visitor> visitors(5);
    std::vector<int> order;
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < 5; ++i) {
        visitors[i].name = i;
        tasks.push_back(visit(gate, visitors[i], order));
    }
    settle();
    // 0 and 1 hold both passes; 2, 3 and 4 wait in line.
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    EXPECT_EQ(gate.waiting(), 3);

    // The freed pass goes to 2, the first in line, not to any later waiter.
    visitors[1].letGo();
    settle();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    visitors[0].letGo();
    visitors[2].letGo();
    settle();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    // idle stays 0 because 3 and 4 were let in before the gate was ever empty.
    EXPECT_EQ(idle, 0) << "two were still inside";

    visitors[3].letGo();
    visitors[4].letGo();
    settle();
    EXPECT_EQ(gate.free(), 2);
    EXPECT_EQ(idle, 1);
    for (const Visitor& v : visitors) {
        EXPECT_FALSE(v.inside);
    }
}

QCoro::Task<int> passThrough(AsyncGate& gate, int value)
{
    const AsyncGate::Pass pass = co_await gate.enter();
    co_return value;
}

TEST(AsyncGate, AFreeGateLetsInAtOnceAndTellsEachTimeItIsEmptyAgain)
{
    int idle = 0;
    AsyncGate gate(1, [&] { ++idle; });
    // Each run enters an empty gate and leaves it empty again, so two runs count idle twice.
    EXPECT_EQ(korvel::test::run(passThrough(gate, 7)), 7);
    EXPECT_EQ(korvel::test::run(passThrough(gate, 8)), 8);
    EXPECT_EQ(gate.free(), 1);
    EXPECT_EQ(idle, 2);
}

using test::Abandonable;

// Abandonable lets the test destroy this frame while it waits, which a QCoro task does not allow.
Abandonable waitAtGate(AsyncGate& gate, bool& gotIn)
{
    const AsyncGate::Pass pass = co_await gate.enter();
    gotIn = true;
}

TEST(AsyncGate, AWaiterDestroyedInLineOrJustLetInDoesNotKeepAPass)
{
    AsyncGate gate(1);
    std::vector<int> order;
    Visitor holder, last;
    holder.name = 0;
    last.name = 2;
    QCoro::Task<void> holding = visit(gate, holder, order);
    bool abandonedGotIn = false;
    Abandonable abandoned = waitAtGate(gate, abandonedGotIn);
    QCoro::Task<void> lastTask = visit(gate, last, order);
    ASSERT_EQ(gate.waiting(), 2);

    // Destroying the waiting frame removes it from the line. The holder's pass then goes to last,
    // so order becomes 0, 2.
    abandoned.handle.destroy(); // leaves the line
    ASSERT_EQ(gate.waiting(), 1);
    holder.letGo();
    settle();
    EXPECT_EQ(order, (std::vector<int>{0, 2}));

    // Let in, then destroyed before its wake-up ran: the pass goes back.
    Abandonable woken = waitAtGate(gate, abandonedGotIn);
    ASSERT_EQ(gate.waiting(), 1);
    last.letGo();
    // `last` leaves and hands its pass on; the wake-up it posted waits for the next round.
    QCoreApplication::processEvents();
    // The pass has moved to woken, so nobody waits, yet woken's body has not run.
    ASSERT_EQ(gate.waiting(), 0);
    ASSERT_FALSE(abandonedGotIn);
    // Destroying it before it resumes must give the pass back: free returns to 1 and a new entry
    // gets in.
    woken.handle.destroy();
    settle();
    EXPECT_FALSE(abandonedGotIn);
    ASSERT_EQ(gate.free(), 1);
    EXPECT_EQ(korvel::test::run(passThrough(gate, 3)), 3);
}

} // namespace
} // namespace korvel

#include "async_gate_test.moc"
