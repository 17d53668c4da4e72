// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QIcon>
#include <QPushButton>

namespace korvel {

class Spinner;

// A push button in one of the theme's kinds ("filled", "tonal", "outlined", "text") that can
// trade its label for a progress circle, optionally with a label beside it, while busy.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    BusyButton(const QString& kind, const QString& text, const QIcon& icon = {}, QWidget* parent = nullptr);

    // While busy the button shows the spinner and `busyText` (none: the spinner alone).
    void setBusy(bool busy, const QString& busyText = {});
    bool isBusy() const { return busy_; }
    void setSpinnerColor(QColor color);
    const QString& idleText() const { return idleText_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSpinner_();

    QString idleText_;
    QIcon idleIcon_;
    Spinner* spinner_;
    bool busy_ = false;
};

} // namespace korvel
