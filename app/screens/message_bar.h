// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QLabel>

#include <chrono>
#include <optional>

class QTimer;

namespace korvel {

// The transient message at the bottom of the window. It belongs to the root, not to a screen,
// so a message shown by a screen that closes right after stays up for its whole time. A new
// message replaces the one showing.
class MessageBar : public QLabel {
    Q_OBJECT
public:
    explicit MessageBar(QWidget* parent);

    void showMessage(const QString& text, std::chrono::milliseconds duration,
                     std::optional<QColor> background = std::nullopt);
    // The background of the message showing (the default dark one when none was given).
    QColor background() const { return background_; }
    std::chrono::milliseconds duration() const { return duration_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place_();

    QTimer* timer_;
    QColor background_;
    std::chrono::milliseconds duration_{0};
};

} // namespace korvel
