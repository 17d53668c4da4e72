// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/modal_overlay.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace korvel {

// The overlay is parented to the top-level widget, not to the one passed in, so it covers the
// whole window. The card is a child of the overlay, so its geometry() is in the overlay's own
// coordinates.
ModalOverlay::ModalOverlay(QWidget* window)
    : QWidget(window->window())
    , card_(new QFrame(this))
    , cardLayout_(new QVBoxLayout(card_))
{
    // Closing only hides the overlay; whoever created it deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    card_->setObjectName(QStringLiteral("overlayCard"));
    card_->setStyleSheet(QStringLiteral("#overlayCard { background: white; border-radius: 12px; }"));
    card_->setMinimumWidth(360);
    card_->setMaximumWidth(520);
    cardLayout_->setContentsMargins(24, 20, 24, 16);
    cardLayout_->setSpacing(14);
    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addWidget(card_, 0, Qt::AlignHCenter);
    outer->addStretch();
    // Watching the parent lets eventFilter follow its later resizes. The first size is set here
    // because no Resize event comes for the current size.
    parentWidget()->installEventFilter(this);
    setGeometry(parentWidget()->rect());
    // Keys typed while the dialog is up must not reach the screen under it.
    qApp->installEventFilter(this);
}

void ModalOverlay::present()
{
    setGeometry(parentWidget()->rect());
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

// This filter sees the parent's events and every event in the application. Resize tracking runs
// first, then the Escape override, then the general key block.
bool ModalOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    if (isVisible() && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto* target = qobject_cast<QWidget*>(watched);
        // Escape answers the dialog; the window's own Escape shortcut (back) must not see it.
        if (target != nullptr && (target == this || isAncestorOf(target))) {
            event->accept();
            return true;
        }
    }
    // While visible, a key aimed at a widget under the overlay is handed to the overlay's own
    // keyPressEvent, so Escape can still dismiss it. The event is then consumed. Widgets outside
    // the parent window, such as other top-level windows, are left alone.
    if (isVisible() && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* target = qobject_cast<QWidget*>(watched);
        if (target != nullptr && target != this && !isAncestorOf(target) && parentWidget()->isAncestorOf(target)) {
            if (event->type() == QEvent::KeyPress) {
                keyPressEvent(static_cast<QKeyEvent*>(event));
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Every click is accepted so it never reaches the window beneath. For example, a click at (10, 10)
// while the card sits at (300, 200, 400, 250) dismisses the dialog only when it is dismissible.
void ModalOverlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (barrierDismissible_ && !card_->geometry().contains(event->position().toPoint())) {
        Q_EMIT dismissed();
    }
}

// Every key is accepted here, so none of them propagates to the parent window.
void ModalOverlay::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (event->key() == Qt::Key_Escape && barrierDismissible_) {
        Q_EMIT dismissed();
    }
}

void ModalOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An alpha of 138 out of 255 dims the window at a little over half strength.
    painter.fillRect(rect(), QColor(0, 0, 0, 138));
}

} // namespace korvel
