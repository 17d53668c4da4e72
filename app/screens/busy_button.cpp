// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/busy_button.h"

#include "app/screens/spinner.h"
#include "app/screens/theme.h"

#include <QFontMetrics>

namespace korvel {

// The spinner is 18 px, white on a "filled" button and the theme's primary colour otherwise; the
// idle text and icon are kept so setBusy(false) can put them back.
BusyButton::BusyButton(const QString& kind, const QString& text, const QIcon& icon, QWidget* parent)
    : QPushButton(icon, text, parent)
    , idleText_(text)
    , idleIcon_(icon)
    , spinner_(new Spinner(18, kind == QLatin1String("filled") ? QColor(Qt::white) : theme::primary, this))
{
    setProperty("kind", kind);
    setCursor(Qt::PointingHandCursor);
    spinner_->hide();
}

void BusyButton::setBusy(bool busy, const QString& busyText)
{
    busy_ = busy;
    if (busy) {
        setIcon({});
        // Room on the left for the circle when a label goes with it.
        setText(busyText.isEmpty() ? QString() : QStringLiteral("      ") + busyText);
        spinner_->show();
    } else {
        setText(idleText_);
        setIcon(idleIcon_);
        spinner_->hide();
    }
    // The spinner's place depends on the text just set.
    placeSpinner_();
}

void BusyButton::setSpinnerColor(QColor color)
{
    spinner_->setColor(color);
}

void BusyButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    placeSpinner_();
}

void BusyButton::placeSpinner_()
{
    // Centred when there is no text; otherwise 4 px left of the centred, trimmed text, e.g. width
    // 200, text 60, spinner 18 gives x = 70 − 18 − 4 = 48, and never below 0.
    int x = (width() - spinner_->width()) / 2;
    if (!text().isEmpty()) {
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text().trimmed());
        x = (width() - textWidth) / 2 - spinner_->width() - 4;
    }
    spinner_->move(qMax(0, x), (height() - spinner_->height()) / 2);
}

} // namespace korvel
