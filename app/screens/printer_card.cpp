// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/printer_card.h"

#include "app/screens/icons.h"
#include "app/screens/theme.h"
#include "app/services/settings_service.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace korvel {

// The settings object is held by reference and must outlive the card; refresh reads it at the end
// of construction and again on each call.
PrinterCard::PrinterCard(SettingsService& settings, QWidget* parent)
    : QFrame(parent)
    , settings_(settings)
    , title_(new QLabel(this))
    , subtitle_(new QLabel(this))
    , problem_(new QLabel(this))
{
    setObjectName(QStringLiteral("printerCard"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#printerCard { background: white; border: 1px solid #E1E3EA; border-radius: 12px; }"
                                 "#printerCard:hover { background: #F2F5FC; }"));
    setCursor(Qt::PointingHandCursor);
    // StrongFocus lets the card take Tab and click focus, which keyPressEvent needs.
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    row->addWidget(theme::iconLabel(icons::make(Icon::print, theme::primary), 24, this));
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    title_->setObjectName(QStringLiteral("printerTitle"));
    theme::setPointSize(title_, 15);
    subtitle_->setObjectName(QStringLiteral("printerSubtitle"));
    theme::setPointSize(subtitle_, 13);
    theme::setTextColor(subtitle_, theme::grey);
    problem_->setObjectName(QStringLiteral("printerProblem"));
    theme::setPointSize(problem_, 13);
    theme::setTextColor(problem_, theme::error);
    problem_->setWordWrap(true);
    // Hidden until setProblem gives it text.
    problem_->hide();
    column->addWidget(title_);
    column->addWidget(subtitle_);
    column->addWidget(problem_);
    row->addLayout(column, 1);
    row->addWidget(theme::iconLabel(icons::make(Icon::chevronRight), 18, this));
    refresh();
}

// With no printer stored, the title and subtitle become prompts and the problem line is left as it
// was. Otherwise the subtitle reads, for example, "80mm paper · " followed by the type's name.
void PrinterCard::refresh()
{
    const auto& printer = settings_.printer();
    if (!printer) {
        title_->setText(QStringLiteral("No printer configured"));
        subtitle_->setText(QStringLiteral("Tap to configure"));
        return;
    }
    title_->setText(printer->name);
    subtitle_->setText(QString::number(paperWidthMm(printer->paperWidth)) + QStringLiteral("mm paper · ") +
                       printerTypeName(printer->type));
}

QString PrinterCard::titleText() const
{
    return title_->text();
}

QString PrinterCard::subtitleText() const
{
    return subtitle_->text();
}

void PrinterCard::setProblem(const QString& problem)
{
    problem_->setText(problem);
    // An empty string hides the line, so clearing the problem also removes its space.
    problem_->setVisible(!problem.isEmpty());
}

QString PrinterCard::problemText() const
{
    return problem_->text();
}

void PrinterCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Counts only a left-button release inside the card, so pressing and dragging off the card
    // cancels the tap. The base handler is not called.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT tapped();
    }
}

void PrinterCard::keyPressEvent(QKeyEvent* event)
{
    // Return, keypad Enter and Space act as a tap. Every other key goes to QFrame.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT tapped();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace korvel
