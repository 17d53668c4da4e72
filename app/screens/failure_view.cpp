// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/failure_view.h"

#include "app/screens/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvel {

// Each child is created in the initializer list with this view as its parent, so Qt deletes them
// together with the view.
FailureView::FailureView(QWidget* parent)
    : QWidget(parent)
    , line_(new QLabel(this))
    , details_(new QToolButton(this))
    , technical_(new QLabel(this))
{
    setObjectName(QStringLiteral("failureView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    line_->setObjectName(QStringLiteral("failureLine"));
    line_->setWordWrap(true);
    // Plain text, so characters in a failure message that look like markup are shown exactly as
    // written.
    line_->setTextFormat(Qt::PlainText);
    line_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    theme::setPointSize(line_, 13);
    theme::setTextColor(line_, theme::error);
    row->addWidget(line_, 1);
    details_->setObjectName(QStringLiteral("detailsButton"));
    details_->setText(QStringLiteral("Details"));
    details_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    details_->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: 600; padding: 2px 8px; }")
                                .arg(theme::css(theme::primary)));
    details_->setCursor(Qt::PointingHandCursor);
    // Because the button is checkable, its toggled signal drives setDetailsShown through the
    // connection at the end of the constructor, which updates both the button text and the
    // technical label.
    details_->setCheckable(true);
    details_->setToolTip(QStringLiteral("Show the technical text"));
    row->addWidget(details_, 0, Qt::AlignTop);
    column->addLayout(row);
    technical_->setObjectName(QStringLiteral("failureDetails"));
    technical_->setWordWrap(true);
    technical_->setTextFormat(Qt::PlainText);
    technical_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    technical_->setFont(theme::monospaceFont(11));
    theme::setTextColor(technical_, theme::onSurfaceVariant);
    // The technical text starts hidden, so detailsShown() is false until the button or
    // setDetailsShown opens it.
    technical_->hide();
    column->addWidget(technical_);
    connect(details_, &QToolButton::toggled, this, &FailureView::setDetailsShown);
}

// Both texts are replaced while the open or closed state of the details is left as it was; the
// button is shown only when there is technical text to open.
void FailureView::setFailure(const CashierText& text, const QString& technical)
{
    line_->setText(text.line());
    technical_->setText(technical);
    details_->setVisible(!technical.isEmpty());
}

void FailureView::setDetailsShown(bool shown)
{
    // setChecked emits toggled only when the state actually changes, so a call made from the
    // button's own toggled signal does not loop back here.
    details_->setChecked(shown);
    details_->setText(shown ? QStringLiteral("Hide details") : QStringLiteral("Details"));
    technical_->setVisible(shown);
}

bool FailureView::detailsShown() const
{
    // isVisibleTo(this) reports whether the details are open even while the view itself is hidden
    // or not yet shown, where isVisible() would return false.
    return technical_->isVisibleTo(this);
}

} // namespace korvel
