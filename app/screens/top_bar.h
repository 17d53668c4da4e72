// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace korvel {

// The bar at the top of every screen: an optional back arrow, the title and the actions.
class TopBar : public QWidget {
    Q_OBJECT
public:
    TopBar(const QString& title, bool withBack, QWidget* parent = nullptr);

    void addAction(QWidget* action);
    QToolButton* backButton() const { return back_; }
    QString title() const;

Q_SIGNALS:
    void backRequested();

private:
    QLabel* title_;
    QToolButton* back_ = nullptr;
    QHBoxLayout* actions_;
};

// A round icon button with a tooltip, the kind the top bar and the cards use.
QToolButton* makeIconButton(const QIcon& icon, const QString& tooltip, QWidget* parent = nullptr);

} // namespace korvel
