// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app.h"

#include "app/base/app_exception.h"
#include "app/base/log.h"
#include "app/screens/home_screen.h"
#include "app/screens/message_bar.h"
#include "app/screens/navigator.h"
#include "app/screens/printer_settings_screen.h"
#include "app/screens/server_settings_screen.h"
#include "app/screens/theme.h"
#include "app/services/auth_api_service.h"
#include "app/services/login_start.h"

#include <QApplication>
#include <QShortcut>
#include <QVBoxLayout>

namespace korvel {

// Fills any empty dependency before it is used, then builds in an order the pointers need:
// manager_ and messages_ exist before the first context() call, since context() dereferences them,
// and the route factories call context() only when a route is opened.
VelmoraApp::VelmoraApp(std::unique_ptr<SettingsService> settings, Dependencies dependencies, WindowControl& window,
                       QWidget* parent)
    : QWidget(parent)
    , settings_(std::move(settings))
    , deps_(std::move(dependencies))
    , window_(window)
{
    // The light scheme whatever the desktop uses, as the whole application's theme.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // qobject_cast gives null when the running instance is only a QCoreApplication or
        // QGuiApplication, so such a program starts with no widget theme applied.
        applyTheme(*application);
    }
    if (!deps_.loginStart) {
        deps_.loginStart = createPlatformLoginStart();
    }
    if (!deps_.makeAuth) {
        deps_.makeAuth = [](QString baseUrl) { return std::make_unique<AuthApiService>(std::move(baseUrl)); };
    }
    // Loading runs in the background and is not awaited; a failure is logged instead of escaping
    // the constructor.
    detach(settings_->load(), QStringLiteral("Loading the settings"));
    // settings_ is declared before manager_, so it is destroyed after it and the reference held
    // here stays valid for the manager's whole life.
    manager_ = std::make_unique<ServiceManager>(*settings_, deps_.service);

    setObjectName(QStringLiteral("velmoraApp"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    navigator_ = new Navigator(this);
    layout->addWidget(navigator_);
    // The bar is a child widget but is not added to the layout, so the navigator does not take up
    // its space.
    messages_ = new MessageBar(this);
    navigator_->addRoute(kPrinterSettingsRoute, [this] { return new PrinterSettingsScreen(context()); });
    navigator_->addRoute(kServerSettingsRoute, [this] { return new ServerSettingsScreen(context()); });
    // Unlike the settings routes, the home screen is built at once and shown as the navigator's
    // home.
    home_ = new HomeScreen(context(), navigator_);
    navigator_->setHome(home_);
    // The usual back navigation of a desktop program.
    auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(back, &QShortcut::activated, navigator_, &Navigator::back);
    // After each route change the bar is raised above its siblings again.
    connect(navigator_, &Navigator::routeChanged, messages_, [this] { messages_->raise(); });
}

// These deletes run in the body, before the members are destroyed; left to QWidget's own
// destructor, the children would be deleted only after settings_ and manager_ were already gone.
VelmoraApp::~VelmoraApp()
{
    // The screens observe the state objects: they go first.
    delete navigator_;
    delete messages_;
}

void VelmoraApp::applyTheme(QApplication& app)
{
    theme::applyLightTheme(app);
}

ScreenContext VelmoraApp::context()
{
    // Holds references only, so a context is valid only while this object lives and only once the
    // constructor has set manager_, navigator_ and messages_.
    return ScreenContext{*settings_,     *manager_,      *navigator_,           *messages_,      window_,
                         deps_.printers, deps_.makeAuth, deps_.makeUpdateOffer, deps_.loginStart};
}

} // namespace korvel
