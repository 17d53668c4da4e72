// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/top_bar.h"

#include "app/screens/icons.h"
#include "app/screens/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace korvel {

// actions_ is made without a parent and passes to the bar's layout through addLayout at the end.
// back_ stays null when withBack is false.
TopBar::TopBar(const QString& title, bool withBack, QWidget* parent)
    : QWidget(parent)
    , title_(new QLabel(title, this))
    , actions_(new QHBoxLayout)
{
    setObjectName(QStringLiteral("topBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#topBar { background: %1; border-bottom: 1px solid #E1E3EA; }")
                      .arg(theme::css(theme::surface)));
    // Fixed height, so the bar never grows with its contents.
    setFixedHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    if (withBack) {
        back_ = makeIconButton(icons::make(Icon::arrowBack), QStringLiteral("Back"), this);
        connect(back_, &QToolButton::clicked, this, &TopBar::backRequested);
        row->addWidget(back_);
    } else {
        // Without a back arrow the title is indented by 8 px instead.
        row->addSpacing(8);
    }
    theme::setPointSize(title_, 20, false, QFont::Medium);
    title_->setObjectName(QStringLiteral("title"));
    // A stretch of 1 makes the title take the free width, pushing the actions to the right edge.
    row->addWidget(title_, 1);
    actions_->setSpacing(4);
    row->addLayout(actions_);
}

// Actions appear left to right in call order, and the layout reparents each widget to the bar.
void TopBar::addAction(QWidget* action)
{
    actions_->addWidget(action);
}

QString TopBar::title() const
{
    return title_->text();
}

QToolButton* makeIconButton(const QIcon& icon, const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(icon);
    button->setIconSize(QSize(20, 20));
    // Round: the style sheet's radius is half of this.
    button->setFixedSize(36, 36);
    button->setToolTip(tooltip);
    // The tooltip doubles as the accessible name, so icon-only buttons still have a name for
    // assistive tools.
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace korvel
