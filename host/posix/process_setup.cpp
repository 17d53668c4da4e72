// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/process_setup.h"

namespace korvel::win32 {

// Outside Windows these do nothing, so callers need no platform checks.
void attachConsole() {}

ComApartment::ComApartment() = default;
ComApartment::~ComApartment() = default;

void followSystemTheme(QWidget&) {}

} // namespace korvel::win32
