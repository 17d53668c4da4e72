// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/inline_question.h"

#include "app/screens/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel {

InlineQuestion::InlineQuestion(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("inlineQuestion"));
    // Lets the style sheet's background, border and radius paint for this object name.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#inlineQuestion { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(theme::cssAlpha(theme::primary, 0.08), theme::cssAlpha(theme::primary, 0.4)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    column->addWidget(text_);
    row_ = new QWidget(this);
    auto* row = new QHBoxLayout(row_);
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch goes in first, so the answer buttons added after it sit at the row's right end.
    row->addStretch(1);
    column->addWidget(row_);
    // Stays hidden until ask() shows it.
    hide();
}

void InlineQuestion::ask(const QString& text, const QStringList& answers)
{
    // Later: an answer's own click may be what asks the next question.
    for (QPushButton* button : buttons_) {
        // Hidden at once, so the old answers vanish before their deferred deletion runs.
        button->hide();
        button->deleteLater();
    }
    buttons_.clear();
    text_->setText(text);
    for (const QString& answer : answers) {
        auto* button = new QPushButton(answer, row_);
        // Only the first answer is filled and default; the rest are text buttons. For example,
        // answers "Keep" and "Discard" make Keep the filled default.
        button->setProperty("kind", buttons_.isEmpty() ? QStringLiteral("filled") : QStringLiteral("text"));
        button->setAutoDefault(true);
        button->setDefault(buttons_.isEmpty());
        connect(button, &QPushButton::clicked, this, [this, answer] {
            // Hidden before the signal, so a handler that asks another question leaves that new
            // question shown rather than hidden.
            dismiss();
            Q_EMIT answered(answer);
        });
        row_->layout()->addWidget(button);
        buttons_.append(button);
    }
    show();
    if (!buttons_.isEmpty()) {
        buttons_.front()->setFocus();
    }
}

void InlineQuestion::dismiss()
{
    hide();
}

QString InlineQuestion::text() const
{
    return text_->text();
}

QPushButton* InlineQuestion::button(const QString& answer) const
{
    for (QPushButton* button : buttons_) {
        // Matched on the button's text; with duplicate answers the first such button is returned.
        if (button->text() == answer) {
            return button;
        }
    }
    return nullptr;
}

} // namespace korvel
