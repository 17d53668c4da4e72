// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/device_tile.h"

#include "app/screens/icons.h"
#include "app/screens/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace korvel {

// The tile is built once from its arguments, and the shown members have no setters, so a different
// selection or problem means building a new tile.
DeviceTile::DeviceTile(PrinterDevice device, bool selected, const QString& problem, QWidget* parent)
    : QFrame(parent)
    , device_(std::move(device))
    , selected_(selected)
    , problem_(problem)
{
    setObjectName(QStringLiteral("deviceTile"));
    setProperty("selected", selected);
    setAccessibleName(nameText());
    // Without this attribute the style sheet's background and hover colour would not be painted on
    // this QFrame subclass.
    setAttribute(Qt::WA_StyledBackground, true);
    // A selected tile gets the primary colour at 8% opacity behind it, and an unselected one stays
    // transparent; either turns light blue under the mouse.
    setStyleSheet(QStringLiteral("#deviceTile { background: %1; border-radius: 8px; }"
                                 "#deviceTile:hover { background: #EEF2FA; }")
                      .arg(selected ? theme::cssAlpha(theme::primary, 0.08) : QStringLiteral("transparent")));
    setCursor(Qt::PointingHandCursor);
    // StrongFocus lets both Tab and a click give the tile focus, which keyPressEvent needs before
    // Return, Enter or Space can tap it.
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(16);
    auto* icon =
        theme::iconLabel(icons::make(Icon::print, selected ? theme::primary : theme::onSurfaceVariant), 22, this);
    row->addWidget(icon);
    auto* name = new QLabel(nameText(), this);
    name->setObjectName(QStringLiteral("deviceName"));
    name->setWordWrap(true);
    theme::setPointSize(name, 15, selected);
    if (selected) {
        theme::setTextColor(name, theme::primary);
    }
    // The name fills the row alone when nothing goes under it; otherwise a column stacks the name,
    // the queue name and the problem, each only when non-empty.
    if (problem_.isEmpty() && queueText().isEmpty()) {
        row->addWidget(name, 1);
    } else {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(name);
        if (!queueText().isEmpty()) {
            // The queue's own name, which the spooler's settings and its messages use.
            auto* queue = new QLabel(queueText(), this);
            queue->setObjectName(QStringLiteral("deviceQueue"));
            theme::setPointSize(queue, 12);
            theme::setTextColor(queue, theme::grey);
            column->addWidget(queue);
        }
        if (!problem_.isEmpty()) {
            auto* state = new QLabel(problem_, this);
            state->setObjectName(QStringLiteral("deviceProblem"));
            state->setWordWrap(true);
            theme::setPointSize(state, 13);
            theme::setTextColor(state, theme::error);
            column->addWidget(state);
        }
        row->addLayout(column, 1);
    }
    // The trailing check mark is added only for the selected tile.
    if (selected) {
        row->addWidget(theme::iconLabel(icons::make(Icon::checkCircle, theme::primary), 20, this));
    }
}

QString DeviceTile::nameText() const
{
    // The description is trimmed both for the test and for display, so one made only of spaces
    // counts as none: "  Kitchen " shows as "Kitchen", and "   " falls back to the queue name.
    return device_.description.trimmed().isEmpty() ? device_.name : device_.description.trimmed();
}

QString DeviceTile::queueText() const
{
    // Empty whenever the shown text already equals the queue name, so the same words never appear
    // twice: description "Bar" with name "Bar", or no description at all, gives no queue line.
    return nameText() == device_.name ? QString() : device_.name;
}

void DeviceTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release that is still inside the tile counts, so pressing and then
    // dragging off the tile cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT tapped(device_);
    }
}

void DeviceTile::keyPressEvent(QKeyEvent* event)
{
    // These keys are consumed as a tap and not passed on; every other key goes to QFrame, so focus
    // movement and other default handling keep working.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT tapped(device_);
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace korvel
