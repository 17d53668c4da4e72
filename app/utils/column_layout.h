// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/utils/layout_tree.h"

namespace korvel::receipt {

// Positions a column on a page: the column starts at the top margin and is stretched between
// the frame's left and right margins. Text is made printable and wrapped here. The page is
// pageHeight tall, or taller when the content needs it: a receipt is never cut.
PageLayout layoutPage(const Column& column, const PageFrame& frame, double pageHeight = kPageHeight);

// The width of the widest line of a text when nothing wraps.
double naturalWidth(const TextNode& node);

} // namespace korvel::receipt
