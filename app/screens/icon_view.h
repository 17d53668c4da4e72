// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QWidget>

namespace korvel {

// Shows one icon at a fixed size. It paints the icon on every repaint rather than keeping a
// pixmap, so it stays sharp when the window moves to a screen of another pixel density.
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(QIcon icon, int size, QWidget* parent = nullptr);

    void setIcon(const QIcon& icon);
    const QIcon& icon() const { return icon_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon icon_;
};

} // namespace korvel
