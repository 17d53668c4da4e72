// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace korvel::win32 {

// Output goes to the console the program was started from; under a debugger without one, a
// new console is opened. Does nothing outside Windows.
void attachConsole();

// The main thread as a single-threaded COM apartment for as long as the object lives.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool initialized_ = false;
};

// A dark title bar exactly when the user's apps use the dark theme, re-applied when the
// colourisation changes. Does nothing outside Windows.
void followSystemTheme(QWidget& window);

} // namespace korvel::win32
