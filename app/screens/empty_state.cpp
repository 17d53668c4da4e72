// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/empty_state.h"

#include "app/screens/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvel {

// Stretches above and below keep the icon and message vertically centred at any height; message_
// keeps the raw text for message(), while the label shows an escaped copy.
EmptyState::EmptyState(const QIcon& icon, const QString& message, QWidget* parent)
    : QWidget(parent)
    , message_(message)
{
    setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(theme::iconLabel(icon, 48, this), 0, Qt::AlignHCenter);
    // Rich text only for the line height; the message itself is escaped.
    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("emptyMessage"));
    text->setTextFormat(Qt::RichText);
    // Escaping comes before the newline replacement, so "<" or "&" in the message shows literally
    // while "\n" still becomes a real line break, as in "No jobs\nyet" on two lines.
    text->setText(QStringLiteral("<div style=\"line-height: 150%;\">") +
                  message.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                  QStringLiteral("</div>"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    theme::setPointSize(text, 14);
    theme::setTextColor(text, theme::grey);
    column->addWidget(text);
    column->addStretch(1);
}

} // namespace korvel
