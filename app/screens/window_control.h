// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace korvel {

// What the screens may do with the main window. The desktop shell implements it; screens never
// reach the window or the tray themselves.
class WindowControl {
public:
    virtual ~WindowControl() = default;

    // Restores a minimised window first, then shows it activated.
    virtual void showWindow() = 0;
    // Hides the window to the tray (minimises it where there is no tray to come back from).
    virtual void hideWindow() = 0;
    virtual void focusWindow() = 0;
    virtual bool isWindowVisible() const = 0;
    // Whether there is a tray to hide to. Without one the window must offer Exit itself.
    virtual bool hasTray() const = 0;
    // Ends the program, the way the tray's "Exit" does.
    virtual void exitApp() = 0;
};

} // namespace korvel
