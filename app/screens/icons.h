// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QIcon>

namespace korvel {

// The icons the screens show, from the Material icon font compiled into the program (Apache
// License 2.0, see THIRD-PARTY.md). Each value is the glyph's code point in that font.
enum class Icon : char16_t {
    arrowBack = 0xe5c4,
    bluetooth = 0xe1a7,
    checkCircle = 0xe86c,
    chevronRight = 0xe5cc,
    contentCopy = 0xe14d,
    download = 0xf090,
    error = 0xe000,
    info = 0xe88e,
    lan = 0xeb2f,
    link = 0xe157,
    lock = 0xe897,
    minimize = 0xe931,
    person = 0xe7fd,
    playArrow = 0xe037,
    powerSettings = 0xe8ac,
    print = 0xe8ad,
    printDisabled = 0xe9cf,
    receiptLong = 0xef6e,
    refresh = 0xe5d5,
    settings = 0xe8b8,
    store = 0xe8d1,
    straighten = 0xe41c,
    systemUpdate = 0xe62a,
    usb = 0xe1e0,
    visibility = 0xe8f4,
    visibilityOff = 0xe8f5,
    wifi = 0xe63e,
};

namespace icons {

// The icon drawn in the given colour, sharp at every size and pixel density.
QIcon make(Icon icon, const QColor& color);
// In the colour icons have on the light surfaces of the screens.
QIcon make(Icon icon);

// The font's family once it is loaded from the resources; empty if it could not be.
QString fontFamily();

} // namespace icons
} // namespace korvel
