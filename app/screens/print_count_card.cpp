// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/print_count_card.h"

#include "app/screens/icons.h"
#include "app/screens/theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvel {

PrintCountCard::PrintCountCard(QWidget* parent)
    : QWidget(parent)
    , count_(new QLabel(QStringLiteral("0")))
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The outer layout has no margins, so the styled card fills the widget.
    auto* card = theme::makeCard(this);
    outer->addWidget(card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    row->addWidget(theme::iconLabel(icons::make(Icon::receiptLong, theme::primary), 24, card));
    auto* title = new QLabel(QStringLiteral("Total Prints This Session"), card);
    title->setObjectName(QStringLiteral("printCountTitle"));
    theme::setPointSize(title, 15);
    // Stretch 1 gives the title the free space and pushes the count to the right edge.
    row->addWidget(title, 1);
    count_->setParent(card);
    count_->setObjectName(QStringLiteral("printCount"));
    theme::setPointSize(count_, 26, true);
    row->addWidget(count_);
}

void PrintCountCard::setCount(qint64 count)
{
    // Plain digits with no grouping, e.g. 12345 shows as "12345".
    count_->setText(QString::number(count));
}

} // namespace korvel
