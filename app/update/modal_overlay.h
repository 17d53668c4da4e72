// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QFrame;
class QVBoxLayout;

namespace korvel {

// A dialog drawn inside the application window: a dimmed barrier over the whole window and a
// card in its middle. Unlike a separate modal window, a click on the barrier reaches us, so a
// dialog can choose to close on a click outside it (or on Escape) or to ignore both.
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    // Covers `window` (its top-level widget) and follows its size.
    explicit ModalOverlay(QWidget* window);

    void setBarrierDismissible(bool dismissible) { barrierDismissible_ = dismissible; }
    bool isBarrierDismissible() const { return barrierDismissible_; }

    QFrame* card() const { return card_; }
    QVBoxLayout* cardLayout() const { return cardLayout_; }

    // Shows the overlay above everything else in the window and gives it the focus.
    void present();

Q_SIGNALS:
    // A click outside the card or Escape while the barrier is dismissible.
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QFrame* card_;
    QVBoxLayout* cardLayout_;
    bool barrierDismissible_ = false;
};

} // namespace korvel
