// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/status_badge.h"

#include "app/screens/theme.h"

namespace korvel {

StatusBadge::StatusBadge(PrintJobStatus status, QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("statusBadge"));
    theme::setPointSize(this, 11);
    // On this first call the style sheet is still empty, which forces setStatus to apply a style
    // even if the colour equals colour_'s initial value.
    setStatus(status);
    // Twice the corner radius: a style sheet drops a radius above half the height, which
    // left the badge square.
    setFixedHeight(20);
    setAlignment(Qt::AlignCenter);
    // A fixed policy keeps the width at the size hint from the label text plus the 8px side
    // padding.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusBadge::setStatus(PrintJobStatus status)
{
    const QColor colour = colourFor(status);
    setText(labelFor(status));
    // The style sheet is rebuilt only when the colour changes, so going from fetching to printing
    // (both blue) changes only the text.
    if (colour != colour_ || styleSheet().isEmpty()) {
        colour_ = colour;
        setStyleSheet(
            QStringLiteral("#statusBadge { background: %1; color: white; border-radius: 10px; padding: 0px 8px; }")
                .arg(theme::css(colour_)));
    }
}

QString StatusBadge::labelFor(PrintJobStatus status)
{
    switch (status) {
    case PrintJobStatus::queued:
        return QStringLiteral("Queued");
    case PrintJobStatus::fetching:
        return QStringLiteral("Fetching");
    case PrintJobStatus::printing:
        return QStringLiteral("Printing");
    case PrintJobStatus::done:
        return QStringLiteral("Printed");
    case PrintJobStatus::failed:
        return QStringLiteral("Failed");
    }
    // Reached only for a value outside the listed cases, which then gets an empty label.
    return {};
}

QColor StatusBadge::colourFor(PrintJobStatus status)
{
    switch (status) {
    case PrintJobStatus::queued:
        return theme::grey;
    case PrintJobStatus::fetching:
    case PrintJobStatus::printing:
        return theme::blue;
    case PrintJobStatus::done:
        return theme::green;
    case PrintJobStatus::failed:
        return theme::red;
    }
    // A value outside the listed cases falls back to grey, the same as queued.
    return theme::grey;
}

} // namespace korvel
