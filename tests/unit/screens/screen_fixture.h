// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/app.h"
#include "app/base/app_exception.h"
#include "app/screens/home_screen.h"
#include "app/screens/message_bar.h"
#include "app/screens/navigator.h"
#include "app/screens/window_control.h"
#include "app/services/posix/xdg_autostart.h"
#include "tests/support/raw_http_client.h"
#include "tests/support/run_task.h"

#include <QCoroSignal>
#include <QDir>
#include <QHostAddress>
#include <QMap>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace korvel::test {

// The window facility as the screens see it, without a real window.
class FakeWindow : public WindowControl {
public:
    void showWindow() override
    {
        visible = true;
        ++shows;
    }
    void hideWindow() override
    {
        visible = false;
        ++hides;
    }
    void focusWindow() override { ++focuses; }
    bool isWindowVisible() const override { return visible; }
    bool hasTray() const override { return tray; }
    void exitApp() override { ++exits; }

    bool visible = true;
    bool tray = true;
    int exits = 0;
    int shows = 0;
    int hides = 0;
    int focuses = 0;
};

// Something a fake can wait on until the test lets it go.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// An update offer whose answers the test sets.
class FakeUpdateOffer : public UpdateOffer {
public:
    struct Record {
        int checks = 0;
        int dialogs = 0;
        int installs = 0;
        OfferedUpdate installed;
        // What an installation gives back.
        std::optional<QString> failure;
        // Said instead of offering updates.
        QString notice;
    };

    FakeUpdateOffer(std::optional<OfferedUpdate> answer, std::shared_ptr<Record> record)
        : answer_(std::move(answer))
        , record_(std::move(record))
    {
    }

    QString notice() const override { return record_->notice; }
    QCoro::Task<std::optional<OfferedUpdate>> checkForUpdate() override
    {
        ++record_->checks;
        co_return answer_;
    }
    QCoro::Task<std::optional<QString>> showUpdateDialog(QWidget*, OfferedUpdate) override
    {
        ++record_->dialogs;
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> downloadAndInstall(QWidget*, OfferedUpdate update) override
    {
        ++record_->installs;
        record_->installed = update;
        co_return record_->failure;
    }

private:
    std::optional<OfferedUpdate> answer_;
    std::shared_ptr<Record> record_;
};

// Keeps the token in memory but says it is where a desktop keeps it: the screens' pictures are
// published, and should show what a user of a desktop sees.
class DesktopKeyringVault : public MemoryTokenVault {
public:
    QString placeOf(const QString& stored) const override
    {
        return isProtected(stored) ? QStringLiteral("in the desktop keyring (Secret Service)")
                                   : MemoryTokenVault::placeOf(stored);
    }
};

// Writes what a widget looks like, for people to look at; a run with QT_SCALE_FACTOR=2 writes
// the same shots at twice the pixels beside them.
inline void screenshot(QWidget* widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(KORVEL_SCREENSHOT_DIR));
    // Widgets added to a shown layout appear on the next turn of the event loop.
    QCoreApplication::processEvents();
    const QPixmap shot = widget->grab();
    const QString scale = shot.devicePixelRatio() > 1 ? QStringLiteral("@%1x").arg(shot.devicePixelRatio()) : QString();
    shot.save(QStringLiteral(KORVEL_SCREENSHOT_DIR "/") + name + scale + QStringLiteral(".png"));
}

// Whether a widget painted in `fill` has rounded ends: its top edge is filled in the middle
// but not at the corner. A style-sheet radius that is too large for the height is dropped, and
// the widget comes out square.
inline bool hasRoundedCorners(QWidget* widget, const QColor& fill)
{
    QCoreApplication::processEvents();
    // Through the parent: a widget's own grab fills its whole rectangle with its background.
    const QImage image = widget->parentWidget()->grab(widget->geometry()).toImage();
    const auto near = [&](QPoint at) {
        const QColor c = image.pixelColor(at);
        return qAbs(c.red() - fill.red()) < 24 && qAbs(c.green() - fill.green()) < 24 &&
               qAbs(c.blue() - fill.blue()) < 24;
    };
    return near(QPoint(image.width() / 2, 1)) && !near(QPoint(0, 0)) && !near(QPoint(image.width() - 1, 0));
}

// Waits (spinning the event loop) until the condition holds; false if it never did.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// The whole root on settings in a temporary folder, with the printers, the backend and the
// update check under the test's control.
class ScreenTest : public ::testing::Test {
protected:
    struct Setup {
        QString apiUrl = QStringLiteral("http://127.0.0.1:9");
        QString token;
        quint16 port = 0; // a free one when 0
        QString vendorName;
        std::optional<PrinterConfig> printer;
        QList<QList<QHostAddress>> interfaces{{QHostAddress(QStringLiteral("192.168.1.20"))}};
    };

    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Makes the root with stored settings as given; the home screen is not shown yet.
    void makeApp(const Setup& setup)
    {
        port = setup.port != 0 ? setup.port : freePort();
        const QString path = dir.filePath(QStringLiteral("korvel-print.ini"));
        auto settings = std::make_unique<SettingsService>(
            [path] { return std::make_unique<IniPreferencesStore>(path); }, std::make_unique<DesktopKeyringVault>());
        run(settings->load());
        run(settings->setPort(port));
        run(settings->setVendorName(setup.vendorName));
        if (setup.printer) {
            run(settings->setPrinter(*setup.printer));
        }
        run(settings->setApiSettings(setup.apiUrl, setup.token));
        VelmoraApp::Dependencies deps;
        const auto interfaces = setup.interfaces;
        deps.service.listInterfaces = [interfaces] { return interfaces; };
        deps.service.makeApiClient = [](QString, QString) -> std::unique_ptr<InvoiceSource> { return nullptr; };
        // Kept in the test's folder, so a second root on the same folder is a restart.
        deps.service.jobsFile = dir.filePath(QStringLiteral("korvel-print-jobs.jsonl"));
        deps.printers.getDevices = [this]() { return getDevices(); };
        deps.printers.printTest = [this](PrinterConfig printer, QString display) {
            testPrinters.append(printer);
            return printTest(printer.address, std::move(display), paperWidthMm(printer.paperWidth));
        };
        deps.printers.printAlignment = [this](PrinterConfig printer) -> QCoro::Task<PrintResult> {
            alignmentPrinters.append(printer);
            co_return testResult;
        };
        deps.printers.printerProblem = [this](QString name) { return printerProblem(std::move(name)); };
        deps.makeUpdateOffer = [this](SettingsService&) -> std::unique_ptr<UpdateOffer> {
            return std::make_unique<FakeUpdateOffer>(updateAnswer, updates);
        };
        // Never the user's own autostart folder.
        autostart = std::make_shared<XdgAutostart>(dir.filePath(QStringLiteral("autostart")),
                                                   QStringLiteral("/usr/bin/korvel-print"));
        deps.loginStart = autostart;
        app = std::make_unique<VelmoraApp>(std::move(settings), std::move(deps), window);
        app->resize(900, 700);
    }

    // Shows the root and waits until the home screen has started the service.
    void showAndWaitReady()
    {
        QSignalSpy ready(&app->home(), &HomeScreen::ready);
        app->show();
        ASSERT_TRUE(ready.count() > 0 || ready.wait(10000));
    }

    virtual QCoro::Task<QList<PrinterDevice>> getDevices()
    {
        if (holdScan) {
            co_await qCoro(&scanGate, &Gate::opened);
        }
        ++scans;
        co_return devices;
    }

    QCoro::Task<QString> printerProblem(QString name)
    {
        problemChecks.append(name);
        co_return problems.value(name);
    }

    virtual QCoro::Task<PrintResult> printTest(QString name, QString display, int width)
    {
        testCalls.append({name, display, QString::number(width)});
        if (holdTest) {
            co_await qCoro(&testGate, &Gate::opened);
        }
        if (testThrows) {
            throw AppException(QStringLiteral("bad page"));
        }
        co_return testResult;
    }

    QTemporaryDir dir;
    quint16 port = 0;
    FakeWindow window;
    std::shared_ptr<XdgAutostart> autostart;
    std::unique_ptr<VelmoraApp> app;

    QList<PrinterDevice> devices;
    bool holdScan = false;
    Gate scanGate;
    int scans = 0;

    QList<QStringList> testCalls;
    QList<PrinterConfig> testPrinters;      // what each test print was asked to print on
    QList<PrinterConfig> alignmentPrinters; // the same for the alignment page
    bool holdTest = false;
    bool testThrows = false;
    Gate testGate;
    PrintResult testResult = PrintResult::ok();

    QMap<QString, QString> problems; // printer name -> what the spooler says stops it
    QStringList problemChecks;       // the printers whose state was read, in order

    std::optional<OfferedUpdate> updateAnswer;
    std::shared_ptr<FakeUpdateOffer::Record> updates = std::make_shared<FakeUpdateOffer::Record>();
};

} // namespace korvel::test
