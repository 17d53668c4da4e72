// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/utils/layout_tree.h"

#include <QByteArray>

namespace korvel::receipt {

// Paints a laid-out page into a one-page PDF with libharu. Courier and Courier-Bold are
// referenced by name with WinAnsiEncoding and never embedded; runs the standard fonts cannot
// encode are written with embedded subsets of the faces compiled into the program. Throws AppException when
// libharu reports an error.
QByteArray writePdf(const PageLayout& page);

} // namespace korvel::receipt
