// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/job_history_card.h"
#include "app/screens/logged_in_card.h"
#include "app/screens/login_card.h"
#include "app/screens/printer_settings_screen.h"
#include "app/screens/server_settings_screen.h"
#include "app/screens/top_bar.h"
#include "tests/fixtures/fake_backend/standard_fixture.h"
#include "tests/unit/screens/screen_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace korvel::test {
namespace {

// The smallest window the program is made for. The same tests run at scale factors 1, 1.5
// and 2 (QT_SCALE_FACTOR, see CMakeLists.txt): the window's logical size stays the same while
// everything is drawn larger.
const QSize kSmallest(480, 400);

// Nothing of `root` lies off its sides, and nothing scrolls sideways: every control and text
// shown is inside the window's width, or inside the visible width of the scroll area it is in.
void expectFitsSideways(QWidget* root, const char* what)
{
    SCOPED_TRACE(what);
    QCoreApplication::processEvents();
    for (QScrollArea* area : root->findChildren<QScrollArea*>()) {
        if (!area->isVisible() || area->widget() == nullptr) {
            continue;
        }
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        EXPECT_LE(area->widget()->width(), area->viewport()->width());
        EXPECT_LE(area->widget()->minimumSizeHint().width(), area->viewport()->width());
    }
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        const bool shows = qobject_cast<QAbstractButton*>(widget) != nullptr ||
                           qobject_cast<QLineEdit*>(widget) != nullptr || qobject_cast<QLabel*>(widget) != nullptr;
        if (!shows || !widget->isVisible() || widget->width() == 0) {
            continue;
        }
        const QRect at(widget->mapTo(root, QPoint(0, 0)), widget->size());
        const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                            : widget->objectName();
        EXPECT_GE(at.left(), 0) << name.toStdString();
        EXPECT_LE(at.right(), root->width() - 1) << name.toStdString() << " " << at.right();
    }
}

class FitTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        ASSERT_TRUE(backend.listen());
        loadStandardFixture(backend);
    }

    void makeSmallApp(const QString& token)
    {
        Setup setup;
        setup.apiUrl = backend.baseUrl();
        setup.token = token;
        setup.vendorName = QStringLiteral("The Corner Shop of Many Things and Even More Things Besides");
        setup.printer = PrinterConfig{QStringLiteral("Counter printer by the door"), QStringLiteral("counter"),
                                      PrinterType::windowsPrinter, PaperWidth::mm80};
        makeApp(setup);
        app->resize(kSmallest);
        showAndWaitReady();
    }

    // Shots at 480 x 400, named by the scale factor they were taken at.
    void picture(const QString& name) { screenshot(app.get(), name + QStringLiteral("_480x400")); }

    FakeBillingBackend backend;
};

TEST_F(FitTest, EveryScreenFitsTheSmallestWindow)
{
    devices = {{QStringLiteral("Counter printer by the door"), QStringLiteral("counter")},
               {QStringLiteral("Kitchen printer with a rather long description"), QStringLiteral("kitchen")}};
    makeSmallApp(QStringLiteral("tok"));
    ASSERT_TRUE(app->manager().isRunning());
    // A failed job with its cashier text, and one printed.
    for (const qint64 id : {1001, 999999}) {
        auto earlier = std::make_shared<PrintJob>();
        earlier->type = QStringLiteral("invoice");
        earlier->recordId = id;
        run(app->manager().reprint(earlier));
    }
    expectFitsSideways(app.get(), "home");
    picture(QStringLiteral("home"));

    app->navigator().pushNamed(QStringLiteral("/server-settings"));
    expectFitsSideways(app.get(), "server settings, logged in");
    picture(QStringLiteral("server_settings"));
    app->navigator().pop();

    app->navigator().pushNamed(QStringLiteral("/printer-settings"));
    ASSERT_TRUE(waitUntil([&] { return scans > 0; }));
    expectFitsSideways(app.get(), "printer settings");
    picture(QStringLiteral("printer_settings"));
    app->navigator().pop();
}

TEST_F(FitTest, TheLoginFitsTheSmallestWindowAndWorksFromTheKeyboard)
{
    makeSmallApp(QString());
    expectFitsSideways(app.get(), "home, not logged in");
    auto* screen = qobject_cast<ServerSettingsScreen*>(app->navigator().pushNamed(QStringLiteral("/server-settings")));
    ASSERT_NE(screen, nullptr);
    expectFitsSideways(app.get(), "server settings, login");
    picture(QStringLiteral("server_login"));

    // Typing begins in the login field; Tab moves on, Enter logs in.
    app->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
    ASSERT_TRUE(waitUntil([&] { return screen->loginCard()->loginField()->hasFocus(); }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("owner@shop.test"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), screen->loginCard()->passwordField());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("pw"));
    QSignalSpy ended(screen, &ServerSettingsScreen::loginEnded);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(ended.count() > 0 || ended.wait(20000));
    EXPECT_FALSE(screen->showsLoginCard());
    EXPECT_TRUE(app->manager().isRunning());

    // Escape goes back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(app->navigator().topRoute(), QStringLiteral("/"));
}

} // namespace
} // namespace korvel::test
