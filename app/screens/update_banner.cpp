// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/update_banner.h"

#include "app/screens/icons.h"
#include "app/screens/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace korvel {

// Both buttons start visible and the text starts empty. Callers are expected to call setUpdate or
// setNotice to choose what the strip shows.
UpdateBanner::UpdateBanner(QWidget* parent)
    : QWidget(parent)
    , text_(new QLabel(this))
    , later_(new QPushButton(QStringLiteral("Later"), this))
    , update_(new QPushButton(icons::make(Icon::download, Qt::white), QStringLiteral("Update"), this))
{
    setObjectName(QStringLiteral("updateBanner"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#updateBanner { background: %1; }").arg(theme::css(theme::primaryContainer)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    row->addWidget(theme::iconLabel(icons::make(Icon::systemUpdate, theme::primary), 20, this));
    text_->setObjectName(QStringLiteral("updateText"));
    theme::setPointSize(text_, 14, false, QFont::DemiBold);
    row->addWidget(text_, 1);
    // The "kind" property selects the matching QPushButton rule in the application style sheet set
    // by applyLightTheme. It is set here, before the button is first shown.
    later_->setProperty("kind", QStringLiteral("text"));
    later_->setCursor(Qt::PointingHandCursor);
    theme::setPointSize(later_, 12);
    row->addWidget(later_);
    update_->setProperty("kind", QStringLiteral("filled"));
    update_->setCursor(Qt::PointingHandCursor);
    row->addWidget(update_);
    // The banner only forwards the clicks and never hides itself. Whoever owns it decides what
    // dismissal and updating do.
    connect(later_, &QPushButton::clicked, this, &UpdateBanner::dismissed);
    connect(update_, &QPushButton::clicked, this, &UpdateBanner::updateRequested);
}

// For example, version "2.1.0" reads "Korvel Print v2.1.0 is available". A mandatory update hides
// "Later", leaving "Update" as the only choice. "Update" is shown again in case an earlier
// setNotice hid it.
void UpdateBanner::setUpdate(const OfferedUpdate& update)
{
    text_->setText(QStringLiteral("Korvel Print v") + update.version + QStringLiteral(" is available"));
    later_->setVisible(!update.isMandatory);
    update_->setVisible(true);
}

// Hides both buttons. A later setUpdate brings them back.
void UpdateBanner::setNotice(const QString& text)
{
    text_->setText(text);
    later_->setVisible(false);
    update_->setVisible(false);
}

QString UpdateBanner::text() const
{
    return text_->text();
}

} // namespace korvel
