// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/desktop_shell.h"

#include "app/base/data_files.h"
#include "app/base/log.h"
#include "app/screens/consent_dialog.h"
#include "app/screens/home_screen.h"
#include "app/screens/main_window.h"
#include "app/services/service_manager.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace korvel {
namespace {

// Stands in for the icon file if an installation lost it, so the tray still has an icon.
QIcon drawnIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1E, 0x5E, 0xA8));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(9, 7, 14, 18));
    return QIcon(pixmap);
}

} // namespace

DesktopShell::DesktopShell(std::unique_ptr<SettingsService> settings, VelmoraApp::Dependencies dependencies,
                           Options options)
    : options_(std::move(options))
    , window_(std::make_unique<MainWindow>())
{
    if (!options_.exit) {
        options_.exit = [](int code) { QCoreApplication::exit(code); };
    }
    // Created hidden at its start size; shown by showWhenReady.
    window_->resize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    app_ = new VelmoraApp(std::move(settings), std::move(dependencies), *this, window_.get());
    layout->addWidget(app_);
    connect(window_.get(), &MainWindow::closeRequested, this, &DesktopShell::onWindowClose);
    app_->manager().setConsentCallback([](const ConsentQuestion& question) -> QCoro::Task<bool> {
        const ConsentDialog::Answer answer = co_await ConsentDialog::ask(question);
        co_return answer == ConsentDialog::Answer::allowed;
    });
    initTray_();
}

DesktopShell::~DesktopShell()
{
    app_->manager().setConsentCallback({});
    tray_.reset();
    window_.reset();
}

QString DesktopShell::defaultTrayIconPath()
{
    return dataFilePath(QStringLiteral("assets/tray_icon.ico"));
}

void DesktopShell::initTray_()
{
    QIcon icon(options_.trayIconPath);
    if (icon.isNull() || !QFileInfo::exists(options_.trayIconPath)) {
        logLine(QStringLiteral("[Tray] Icon file missing: ") + options_.trayIconPath);
        icon = drawnIcon();
    }
    window_->setWindowIcon(icon);
    // Windows without a parent, the consent dialog among them, show the program's icon too
    // rather than the window manager's stand-in.
    QGuiApplication::setWindowIcon(icon);
    if (!options_.trayAvailable) {
        logLine(QStringLiteral("[Tray] No system tray: closing the window minimises it"));
        return;
    }
    menu_ = std::make_unique<QMenu>();
    QAction* showHide = menu_->addAction(QStringLiteral("Show / Hide Window"));
    showHide->setData(QStringLiteral("show_hide"));
    menu_->addSeparator();
    QAction* exit = menu_->addAction(QStringLiteral("Exit"));
    exit->setData(QStringLiteral("exit"));
    connect(menu_.get(), &QMenu::triggered, this, &DesktopShell::onTrayMenuItemClick);

    tray_ = std::make_unique<QSystemTrayIcon>(icon);
    tray_->setToolTip(QStringLiteral("Korvel Print"));
    // Right button: the platform pops the menu up itself.
    tray_->setContextMenu(menu_.get());
    connect(tray_.get(), &QSystemTrayIcon::activated, this, &DesktopShell::onTrayActivated);
    tray_->show();
}

void DesktopShell::showWhenReady()
{
    placeWindow_();
    showWindow();
    focusWindow();
    logLine(QStringLiteral("[Window] Shown: %1 %2x%3")
                .arg(window_->windowTitle())
                .arg(window_->width())
                .arg(window_->height()));
}

void DesktopShell::startHidden()
{
    placeWindow_();
    hideWindow();
    logLine(tray_ ? QStringLiteral("[Window] Started hidden in the tray")
                  : QStringLiteral("[Window] Started minimised: no system tray"));
    app_->home().start();
}

void DesktopShell::placeWindow_()
{
    window_->setWindowState(Qt::WindowNoState);
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        // A smaller display gets a window that fits it.
        const QSize size = QSize(kWidth, kHeight).boundedTo(area.size());
        window_->resize(size);
        QRect frame(QPoint(0, 0), size);
        frame.moveCenter(area.center());
        window_->move(frame.topLeft());
    }
    window_->setWindowTitle(MainWindow::title());
}

void DesktopShell::showWindow()
{
    if (window_->isMinimized()) {
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void DesktopShell::hideWindow()
{
    if (tray_) {
        window_->hide();
    } else {
        window_->showMinimized();
    }
}

void DesktopShell::focusWindow()
{
    window_->raise();
    window_->activateWindow();
}

bool DesktopShell::isWindowVisible() const
{
    return window_->isVisible() && !window_->isMinimized();
}

void DesktopShell::onWindowClose()
{
    hideWindow();
}

void DesktopShell::toggleWindow()
{
    if (isWindowVisible()) {
        hideWindow();
    } else {
        showWindow();
        focusWindow();
    }
}

void DesktopShell::exitApp()
{
    logLine(QStringLiteral("[Tray] Exit"));
    if (tray_) {
        tray_->hide();
        tray_.reset();
    }
    // The window itself goes with the shell once the event loop has ended.
    window_->hide();
    options_.exit(0);
}

void DesktopShell::onTrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    // A double click also arrives as a single click first; toggling twice would undo it.
    if (reason == QSystemTrayIcon::Trigger) {
        toggleWindow();
    }
}

void DesktopShell::onTrayMenuItemClick(QAction* item)
{
    if (!menu_ || item == nullptr || !menu_->actions().contains(item)) {
        return;
    }
    const QString key = item->data().toString();
    if (key == QLatin1String("show_hide")) {
        toggleWindow();
    } else if (key == QLatin1String("exit")) {
        exitApp();
    }
}

} // namespace korvel
