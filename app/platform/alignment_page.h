// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/utils/layout_tree.h"

namespace korvel {

// A page that shows which head a printer has: a frame whose side lines sit on the first and the
// last dot column, a dot ruler numbered from both edges, and a millimetre ruler. When the right
// line or the last number is missing the head is narrower than the profile; when 10 mm on the
// ruler is not 10 mm on the paper, its resolution is not the profile's. Laid out for a head of
// dotsPerLine dots at dpi: every mark sits on whole dot columns.
receipt::PageLayout alignmentPage(int dotsPerLine, int dpi);

} // namespace korvel
