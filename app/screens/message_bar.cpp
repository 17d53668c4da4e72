// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/message_bar.h"

#include "app/screens/theme.h"

#include <QEvent>
#include <QTimer>

namespace korvel {

MessageBar::MessageBar(QWidget* parent)
    : QLabel(parent)
    , timer_(new QTimer(this))
{
    setObjectName(QStringLiteral("messageBar"));
    setWordWrap(true);
    setMargin(14);
    setAttribute(Qt::WA_StyledBackground, true);
    theme::setPointSize(this, 14);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &QLabel::hide);
    // Watches the parent's resizes to keep the bar at the bottom. The parent must not be null,
    // because it is dereferenced here.
    parent->installEventFilter(this);
    hide();
}

void MessageBar::showMessage(const QString& text, std::chrono::milliseconds duration, std::optional<QColor> background)
{
    // With no colour given, the theme's snackbar colour is used, and that is what background()
    // then reports.
    background_ = background.value_or(theme::snackbar);
    duration_ = duration;
    setStyleSheet(QStringLiteral("#messageBar { background: %1; color: white; border-radius: 4px; }")
                      .arg(theme::css(background_)));
    setText(text);
    // The bar is placed before it is shown and raised over its siblings, so it first appears in
    // the right spot.
    place_();
    show();
    raise();
    // Restarting the single-shot timer gives a replacing message its full duration instead of the
    // rest of the old one's.
    timer_->start(duration);
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        place_();
    }
    // The base result is returned, so the filter never swallows the parent's resize.
    return QLabel::eventFilter(watched, event);
}

void MessageBar::place_()
{
    auto* host = parentWidget();
    const int margin = 12;
    const int width = host->width() - 2 * margin;
    setFixedWidth(qMax(0, width));
    adjustSize();
    // For a 400×300 host the width is 376 and x is 12. y is 300 minus the bar's adjusted height
    // minus 12, so the bar sits 12 px above the bottom.
    move(margin, host->height() - height() - margin);
}

} // namespace korvel
