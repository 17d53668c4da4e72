// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/process_setup.h"

#include "host/win32/console.h"
#include "host/win32/title_bar_theme.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <objbase.h>
#include <windows.h>

namespace korvel::win32 {
namespace {

// Re-applies the title-bar theme when Windows reports a colourisation change.
class ThemeFollower : public QAbstractNativeEventFilter {
public:
    // Holds the window in a QPointer, so a window destroyed before the application quits reads as
    // null and the filter stops acting on it.
    explicit ThemeFollower(QWidget& window)
        : window_(&window)
    {
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        // Only "windows_generic_MSG" events carry a Win32 MSG; other event types, and a window
        // that is already gone, pass through untouched.
        if (eventType != "windows_generic_MSG" || !window_) {
            return false;
        }
        const MSG* msg = static_cast<const MSG*>(message);
        // Only the colourisation message sent to this one window's native handle is acted on;
        // other top-level windows are left alone.
        if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED && msg->hwnd == reinterpret_cast<HWND>(window_->winId())) {
            applySystemTheme(msg->hwnd);
        }
        // Returns false even after reapplying, so Qt still handles the message as usual.
        return false;
    }

private:
    QPointer<QWidget> window_;
};

} // namespace

void attachConsole()
{
    attachParentConsole();
}

ComApartment::ComApartment()
{
    // Only a successful call must be balanced by CoUninitialize. S_FALSE (already initialised in
    // this mode) counts as success; a failure such as a different apartment mode already set on
    // the thread does not.
    initialized_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ComApartment::~ComApartment()
{
    if (initialized_) {
        ::CoUninitialize();
    }
}

void followSystemTheme(QWidget& window)
{
    // Applies the theme once now; the filter then keeps it current on later colourisation changes.
    applySystemTheme(reinterpret_cast<HWND>(window.winId()));
    // Lives as long as the application; removed with it.
    auto* follower = new ThemeFollower(window);
    QCoreApplication::instance()->installNativeEventFilter(follower);
    // Removing the filter before deleting it keeps Qt from calling into a freed filter during
    // shutdown.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [follower] {
        QCoreApplication::instance()->removeNativeEventFilter(follower);
        delete follower;
    });
}

} // namespace korvel::win32
