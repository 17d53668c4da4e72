// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/app_exception.h"
#include "app/base/log.h"
#include "app/models/parse_errors.h"
#include "app/services/print_orchestrator.h"
#include "tests/support/run_task.h"

#include <QCoroTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace korvel {
namespace {

using namespace std::chrono_literals;

// What the record source was asked, and how it answers: a record, or a thrown failure.
struct SourceScript {
    // Each fetch appends its kind and id here, in call order.
    QStringList calls; // "invoice 57", "order 57"
    // Called after a 1 ms wait with the kind and id. Anything it throws comes out of the fetch.
    std::function<InvoiceData(const QString& kind, qint64 id)> answer;
};

// A record source that follows a SourceScript held by reference, so the fixture can change the
// answer after sources were made.
class ScriptedSource : public InvoiceSource {
public:
    explicit ScriptedSource(SourceScript& script)
        : script_(script)
    {
    }
    QCoro::Task<InvoiceData> fetchInvoice(qint64 id) override { return fetch_(QStringLiteral("invoice"), id); }
    QCoro::Task<InvoiceData> fetchOrder(qint64 id) override { return fetch_(QStringLiteral("order"), id); }

private:
    // kind is taken by value because the coroutine keeps it across the suspension. The result's
    // type is set to the kind that was asked, whatever the answer held.
    QCoro::Task<InvoiceData> fetch_(QString kind, qint64 id)
    {
        script_.calls.append(kind + u' ' + QString::number(id));
        co_await QCoro::sleepFor(1ms); // a real fetch always waits
        InvoiceData data = script_.answer(kind, id);
        data.type = kind;
        co_return data;
    }
    SourceScript& script_;
};

// Builds the minimal record a fetch answer needs: number, customer and total.
InvoiceData record(QString number, QString customer, double total)
{
    InvoiceData data;
    data.number = std::move(number);
    data.customerName = std::move(customer);
    data.total = total;
    return data;
}

// A job as one notification saw it (the job itself keeps changing afterwards).
struct Seen {
    PrintJobStatus status;
    // Copies of the job's optional fields as they were when the notification came.
    std::optional<QString> customerName;
    std::optional<double> total;
    std::optional<QString> error;
};

// One call to the print function: the printer's address, the record number and the paper width in
// millimetres.
struct PrintCall {
    QString address;
    QString number;
    int width;
};

class OrchestratorTest : public ::testing::Test {
public: // the failure table arranges the fixture through a reference
    // Installs a log sink that appends to log and resets the source answer, printer and print
    // outcome. EveryKindOfFailureEndsAsAFailedJob calls it again between cases.
    void SetUp() override
    {
        // The lambda captures nothing, so it reaches the list through the void pointer passed
        // alongside.
        setLogSink([](const QString& line, void* lines) { static_cast<QStringList*>(lines)->append(line); }, &log);
        // Default answer: number "INV-" followed by the id, customer Asha Rao, total 70.88.
        source.answer = [](const QString&, qint64 id) {
            return record(QStringLiteral("INV-") + QString::number(id), QStringLiteral("Asha Rao"), 70.88);
        };
        // The name and address differ so tests can tell which one reaches the print call and which
        // one the log.
        printer = PrinterConfig{QStringLiteral("Till printer"), QStringLiteral("POS-80C@usb1"),
                                PrinterType::windowsPrinter, PaperWidth::mm80};
        // Every print succeeds unless a test replaces this.
        printOutcome = [] { return PrintResult::ok(); };
    }
    // Clears the sink so later code cannot append to this fixture's list once it is gone.
    void TearDown() override { setLogSink(nullptr, nullptr); }

    // Builds an orchestrator from four functions: a source factory that counts each source it
    // makes, the printer lookup by role, a notification that keeps a snapshot, and the print
    // coroutine.
    std::unique_ptr<PrintOrchestrator> make()
    {
        return std::make_unique<PrintOrchestrator>(
            [this]() -> std::unique_ptr<InvoiceSource> {
                ++clientsMade;
                return std::make_unique<ScriptedSource>(source);
            },
            [this](const QString& role) {
                rolesAsked.append(role);
                // Any non-empty role throws, so only the empty role reaches the configured
                // printer, and even that throws when no printer is set.
                if (!role.isEmpty()) {
                    throw AppException(QStringLiteral("No printer for role ") + role);
                }
                if (!printer) {
                    throw AppException(QStringLiteral("No printer configured"));
                }
                return *printer;
            },
            [this](const PrintJobPtr& job) {
                jobsSeen.append(job);
                seen.push_back({job->status, job->customerName, job->total, job->error});
            },
            [this](PrinterConfig printer, InvoiceData invoice) -> QCoro::Task<PrintResult> {
                const QString address = printer.address;
                const int width = paperWidthMm(printer.paperWidth);
                // The call is recorded before the wait, so a print that fails afterwards still
                // shows it was sent.
                prints.push_back({address, invoice.number, width});
                co_await QCoro::sleepFor(1ms);
                // The outcome is decided after the wait, and a throw from printOutcome comes out
                // of this coroutine.
                co_return printOutcome();
            });
    }

    // Each request gets a fresh orchestrator, run to the end. The orchestrator is destroyed on
    // return, while the returned job pointer stays valid.
    PrintJobPtr process(const char* request)
    {
        auto orchestrator = make();
        return test::run(orchestrator->process(Json::parse(request)));
    }

    // Gives only the status of each notification, in order.
    std::vector<PrintJobStatus> statusesSeen() const
    {
        std::vector<PrintJobStatus> statuses;
        for (const Seen& s : seen) {
            statuses.push_back(s.status);
        }
        return statuses;
    }

    QStringList log;
    QStringList rolesAsked;
    SourceScript source;
    std::optional<PrinterConfig> printer;
    std::function<PrintResult()> printOutcome;
    int clientsMade = 0;
    QList<PrintJobPtr> jobsSeen;
    std::vector<Seen> seen;
    std::vector<PrintCall> prints;
};

using S = PrintJobStatus;

TEST_F(OrchestratorTest, AnOrderGoesThroughEveryStepWithItsLogLines)
{
    source.answer = [](const QString&, qint64) {
        return record(QStringLiteral("ORD-57"), QStringLiteral("Ravi"), 250);
    };
    // The id arrives as the text "57" and is still fetched as record 57.
    const PrintJobPtr job = process(R"({"type":"order","id":"57"})");

    EXPECT_EQ(source.calls, QStringList{QStringLiteral("order 57")});
    // Five log lines in order: started, fetching, the fetched number, customer and total, the
    // printer name with its width, and success.
    EXPECT_EQ(log, (QStringList{
                       QStringLiteral("[Orchestrator] Job type=order id=57 started"),
                       QStringLiteral("[Orchestrator] Fetching order #57\u2026"),
                       QStringLiteral("[Orchestrator] Fetched: ORD-57 \u2014 Ravi \u2014 total 250.0"),
                       QStringLiteral("[Orchestrator] Printing to \"Till printer\" (80mm)\u2026"),
                       QStringLiteral("[Orchestrator] Print SUCCESS \u2713"),
                   }));
    // Four notifications, one for each status from queued to done.
    EXPECT_EQ(statusesSeen(), (std::vector{S::queued, S::fetching, S::printing, S::done}));
    for (const PrintJobPtr& reported : jobsSeen) {
        EXPECT_EQ(reported, job); // one shared job, reported again and again
    }
    // Customer and total are known from the fetch on, without a notification of their own.
    EXPECT_FALSE(seen[1].customerName);
    EXPECT_EQ(seen[2].customerName, QStringLiteral("Ravi"));
    EXPECT_EQ(seen[2].total, 250.0);

    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].address, u"POS-80C@usb1"); // the address, not the name
    EXPECT_EQ(prints[0].number, u"ORD-57");
    EXPECT_EQ(prints[0].width, 80);

    EXPECT_EQ(job->status, S::done);
    EXPECT_EQ(job->type, u"order");
    EXPECT_EQ(job->recordId, 57);
    EXPECT_FALSE(job->error);
    // The job id is the requestedAt time in milliseconds, as text.
    EXPECT_EQ(job->id, QString::number(job->requestedAt.toMSecsSinceEpoch()));
    // One job made exactly one source.
    EXPECT_EQ(clientsMade, 1);
}

// Only the exact text "order" picks fetchOrder; "Order", other text, and a missing or null type
// all fetch an invoice. A missing or null type is recorded as "invoice", while a number keeps its
// text, so 5 gives "5".
TEST_F(OrchestratorTest, TheTypeDecidesTheFetchByExactComparison)
{
    const struct {
        const char* request;
        const char* type;
        const char* call;
    } cases[] = {
        {R"({"type":"order","id":57})", "order", "order 57"},
        {R"({"type":"Order","id":57})", "Order", "invoice 57"},
        {R"({"type":"invoice","id":57})", "invoice", "invoice 57"},
        {R"({"type":"receipt","id":57})", "receipt", "invoice 57"},
        {R"({"id":57})", "invoice", "invoice 57"},
        {R"({"type":null,"id":57})", "invoice", "invoice 57"},
        {R"({"type":5,"id":57})", "5", "invoice 57"},
    };
    for (const auto& c : cases) {
        source.calls.clear();
        log.clear();
        const PrintJobPtr job = process(c.request);
        EXPECT_EQ(job->type, QString::fromUtf8(c.type)) << c.request;
        EXPECT_EQ(source.calls, QStringList{QString::fromUtf8(c.call)}) << c.request;
        EXPECT_EQ(log.value(0), QStringLiteral("[Orchestrator] Job type=") + QString::fromUtf8(c.type) +
                                    QStringLiteral(" id=57 started"));
    }
}

// Only JSON integers and whole decimal text with an optional sign are read, so "+7" gives 7.
// 9007199254740993, which is 2^53 + 1, keeps its exact value, so it is not read through a double.
// Fractions, hex, anything beyond qint64, booleans, null and a missing id all give 0.
TEST_F(OrchestratorTest, TheRecordIdIsAnIntegerOrWholeDecimalTextElseZero)
{
    const struct {
        const char* request;
        qint64 recordId;
    } cases[] = {
        {R"({"id":57})", 57},
        {R"({"id":"57"})", 57},
        {R"({"id":"-3"})", -3},
        {R"({"id":"+7"})", 7},
        {R"({"id":9007199254740993})", 9007199254740993},
        {R"({"id":"12.5"})", 0},
        {R"({"id":12.5})", 0},
        {R"({"id":"abc"})", 0},
        {R"({"id":""})", 0},
        {R"({"id":"0x1F"})", 0},
        {R"({"id":"99999999999999999999"})", 0},
        {R"({"id":18446744073709551615})", 0},
        {R"({"id":true})", 0},
        {R"({"id":null})", 0},
        {R"({})", 0},
    };
    for (const auto& c : cases) {
        source.calls.clear();
        const PrintJobPtr job = process(c.request);
        EXPECT_EQ(job->recordId, c.recordId) << c.request;
        // A record id of 0 is still fetched, as "invoice 0".
        EXPECT_EQ(source.calls, QStringList{QStringLiteral("invoice ") + QString::number(c.recordId)}) << c.request;
    }
}

TEST_F(OrchestratorTest, AFetchFailureIsReportedThreeTimesAndEndsFailedWithItsText)
{
    source.answer = [](const QString&, qint64) -> InvoiceData {
        throw AppException(
            QStringLiteral("Billing API 404 for invoices/1042\nURL: http://b/api/invoices/1042\nBody: {}"));
    };
    // The source throws an AppException whose text spans three lines; the job's error gets an
    // "Exception: " prefix in front of it.
    const PrintJobPtr job = process(R"({"type":"invoice","id":1042})");

    const QString text =
        QStringLiteral("Exception: Billing API 404 for invoices/1042\nURL: http://b/api/invoices/1042\nBody: {}");
    // Three notifications, with no printing, because the fetch failed.
    EXPECT_EQ(statusesSeen(), (std::vector{S::queued, S::fetching, S::failed}));
    EXPECT_EQ(job->status, S::failed);
    EXPECT_EQ(job->error, text);
    EXPECT_FALSE(job->customerName);
    EXPECT_FALSE(job->total);
    // The line breaks stay in the job's text and are escaped in the log line.
    EXPECT_EQ(log.last(), QStringLiteral("[Orchestrator] Exception: ") + oneLine(text));
    // Three log lines: started, fetching and the exception, with no fetched line.
    EXPECT_EQ(log.size(), 3);
    EXPECT_TRUE(prints.empty());
}

TEST_F(OrchestratorTest, EveryKindOfFailureEndsAsAFailedJob)
{
    struct Case {
        const char* name;
        std::function<void(OrchestratorTest&)> arrange;
        std::vector<PrintJobStatus> statuses;
        QString error;
        QString lastLog;
    };
    const Case cases[] = {
        {"a parser type error",
         [](OrchestratorTest& t) {
             t.source.answer = [](const QString&, qint64) -> InvoiceData {
                 // A TypeError's text is kept as it stands, without the "Exception: " prefix that
                 // AppException failures get.
                 throw TypeError("Type error: \"vendor\" is string, expected an object");
             };
         },
         {S::queued, S::fetching, S::failed},
         QStringLiteral("Type error: \"vendor\" is string, expected an object"),
         QStringLiteral("[Orchestrator] Exception: Type error: \"vendor\" is string, expected an object")},
        {"no printer at lookup",
         [](OrchestratorTest& t) { t.printer.reset(); },
         {S::queued, S::fetching, S::failed},
         QStringLiteral("Exception: No printer configured"),
         QStringLiteral("[Orchestrator] Exception: Exception: No printer configured")},
        {"the printer reports a failure with a text",
         [](OrchestratorTest& t) { t.printOutcome = [] { return PrintResult::failure(QStringLiteral("Paper out")); }; },
         {S::queued, S::fetching, S::printing, S::failed},
         QStringLiteral("Paper out"),
         QStringLiteral("[Orchestrator] Print FAILED: Paper out")},
        {"the printer reports a failure without a text",
         [](OrchestratorTest& t) { t.printOutcome = [] {
                                       // A failure with no text gets the default "Print failed".
                                       return PrintResult{false, std::nullopt};
                                   }; },
         {S::queued, S::fetching, S::printing, S::failed},
         QStringLiteral("Print failed"),
         QStringLiteral("[Orchestrator] Print FAILED: Print failed")},
        {"the printer bridge itself fails",
         [](OrchestratorTest& t) {
             t.printOutcome = []() -> PrintResult { throw AppException(QStringLiteral("Printer channel closed")); };
         },
         {S::queued, S::fetching, S::printing, S::failed},
         QStringLiteral("Exception: Printer channel closed"),
         QStringLiteral("[Orchestrator] Exception: Exception: Printer channel closed")},
    };
    // SetUp restores the answer, printer and outcome before each case changes them, and seen is
    // cleared here. log is never cleared, which is why only its last line is checked.
    for (const Case& c : cases) {
        SetUp();
        seen.clear();
        c.arrange(*this);
        const PrintJobPtr job = process(R"({"type":"invoice","id":5})");
        EXPECT_EQ(statusesSeen(), c.statuses) << c.name;
        EXPECT_EQ(job->status, S::failed) << c.name;
        EXPECT_EQ(job->error, c.error) << c.name;
        EXPECT_EQ(log.last(), c.lastLog) << c.name;
        // With no printer the lookup fails after the fetch, so the status list has three entries
        // yet the fetched customer and total remain. The four-status cases failed at the print.
        if (c.statuses.size() == 4 || std::string_view(c.name) == "no printer at lookup") {
            // fetched before the failure: customer and total stay
            EXPECT_EQ(job->customerName, QStringLiteral("Asha Rao")) << c.name;
            EXPECT_EQ(job->total, 70.88) << c.name;
        }
        TearDown();
    }
}

TEST_F(OrchestratorTest, ThePaperWidthFollowsThePrinter)
{
    for (const auto& [paper, width] : {std::pair{PaperWidth::mm58, 58}, std::pair{PaperWidth::mm80, 80}}) {
        log.clear();
        prints.clear();
        printer->paperWidth = paper;
        process(R"({"type":"invoice","id":1})");
        ASSERT_EQ(prints.size(), 1u);
        EXPECT_EQ(prints[0].width, width);
        EXPECT_EQ(log.value(3), QStringLiteral("[Orchestrator] Printing to \"Till printer\" (") +
                                    QString::number(width) + QStringLiteral("mm)\u2026"));
    }
}

TEST_F(OrchestratorTest, TheLoggedTotalIsTheShortestRoundTripForm)
{
    const struct {
        double total;
        const char* text;
    } cases[] = {{250, "250.0"}, {70.88, "70.88"}, {0.1 + 0.2, "0.30000000000000004"}, {0, "0.0"}, {-5.5, "-5.5"}};
    for (const auto& c : cases) {
        log.clear();
        // Captures c by reference, which is valid because the lambda is used only within this pass
        // of the loop.
        source.answer = [&c](const QString&, qint64) {
            return record(QStringLiteral("N"), QStringLiteral("C"), c.total);
        };
        process(R"({"id":1})");
        EXPECT_EQ(log.value(2),
                  QStringLiteral("[Orchestrator] Fetched: N \u2014 C \u2014 total ") + QString::fromUtf8(c.text));
    }
}

TEST_F(OrchestratorTest, AMissingClientFailsTheJob)
{
    // The factory returns null; the job must end failed with some error text, after the fetching
    // notification, rather than crash.
    PrintOrchestrator orchestrator(
        []() -> std::unique_ptr<InvoiceSource> { return nullptr; }, [this](const QString&) { return *printer; },
        [this](const PrintJobPtr& job) {
            seen.push_back({job->status, {}, {}, {}});
        },
        [](PrinterConfig, InvoiceData) -> QCoro::Task<PrintResult> { co_return PrintResult::ok(); });
    const PrintJobPtr job = test::run(orchestrator.process(Json::parse(R"({"id":1})")));
    EXPECT_EQ(job->status, S::failed);
    EXPECT_TRUE(job->error.has_value());
    EXPECT_EQ(statusesSeen(), (std::vector{S::queued, S::fetching, S::failed}));
}

TEST_F(OrchestratorTest, AJobOutlivesTheOrchestratorThatStartedIt)
{
    auto orchestrator = make();
    QCoro::Task<PrintJobPtr> running = orchestrator->process(Json::parse(R"({"type":"order","id":8})"));
    // Destroys the orchestrator while the task has not yet run; the task must still reach done
    // with the full four statuses.
    orchestrator.reset(); // settings changed while the job waits for the backend
    const PrintJobPtr job = test::run(std::move(running));
    EXPECT_EQ(job->status, S::done);
    EXPECT_EQ(statusesSeen(), (std::vector{S::queued, S::fetching, S::printing, S::done}));
}

TEST_F(OrchestratorTest, JobsInProgressAtOnceDoNotShareState)
{
    source.answer = [](const QString& kind, qint64 id) {
        return record(kind + QString::number(id), QStringLiteral("C") + QString::number(id), static_cast<double>(id));
    };
    auto orchestrator = make();
    // Both tasks are created before either runs, so they overlap. Each must get its own job and
    // its own source.
    QCoro::Task<PrintJobPtr> first = orchestrator->process(Json::parse(R"({"type":"order","id":1})"));
    QCoro::Task<PrintJobPtr> second = orchestrator->process(Json::parse(R"({"type":"invoice","id":2})"));
    const PrintJobPtr a = test::run(std::move(first));
    const PrintJobPtr b = test::run(std::move(second));
    EXPECT_NE(a, b);
    EXPECT_EQ(a->status, S::done);
    EXPECT_EQ(b->status, S::done);
    EXPECT_EQ(a->customerName, QStringLiteral("C1"));
    EXPECT_EQ(b->customerName, QStringLiteral("C2"));
    // Four notifications for each job, eight in all.
    EXPECT_EQ(seen.size(), 8u);
    // One source made for each job.
    EXPECT_EQ(clientsMade, 2);
}

// The request's "printer" names a role; the job fails with the lookup's words when none has it.
TEST_F(OrchestratorTest, ARequestNamesThePrintersRole)
{
    struct Case {
        const char* request;
        const char* role;
    };
    // A missing or null printer gives the empty role. A string is trimmed, so " bar " gives "bar".
    // A number becomes its text, so 7 gives "7".
    for (const Case& c :
         {Case{R"({"type":"invoice","id":1})", ""}, Case{R"({"type":"invoice","id":1,"printer":null})", ""},
          Case{R"({"type":"invoice","id":1,"printer":" bar "})", "bar"},
          Case{R"({"type":"invoice","id":1,"printer":7})", "7"}}) {
        SCOPED_TRACE(c.request);
        rolesAsked.clear();
        prints.clear();
        const PrintJobPtr job = process(c.request);
        // The lookup is asked exactly once, with that role.
        ASSERT_EQ(rolesAsked, QStringList{QString::fromLatin1(c.role)});
        if (QByteArray(c.role).isEmpty()) {
            EXPECT_EQ(job->status, PrintJobStatus::done);
        } else {
            EXPECT_EQ(job->status, PrintJobStatus::failed);
            // The lookup's exception text gets the "Exception: " prefix, and nothing is printed.
            EXPECT_EQ(job->error, QStringLiteral("Exception: No printer for role ") + QString::fromLatin1(c.role));
            EXPECT_TRUE(prints.empty());
        }
    }
}

} // namespace
} // namespace korvel
