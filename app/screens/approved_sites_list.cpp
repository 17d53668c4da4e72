// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/approved_sites_list.h"

#include "app/base/detached.h"
#include "app/screens/theme.h"
#include "app/services/settings_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel {

// The empty-list note, the list and a right-aligned Remove button stack in one margin-free column,
// and the closing refresh_() fills them from the settings before the widget is first shown.
ApprovedSitesList::ApprovedSitesList(SettingsService& settings, QWidget* parent)
    : QWidget(parent)
    , settings_(settings)
    , empty_(new QLabel(QStringLiteral("None yet. A web site asks once, in a window, before it may print."), this))
    , list_(new QListWidget(this))
    , remove_(new QPushButton(QStringLiteral("Remove"), this))
{
    setObjectName(QStringLiteral("approvedSites"));
    list_->setObjectName(QStringLiteral("approvedSitesList"));
    remove_->setObjectName(QStringLiteral("removeSiteButton"));
    remove_->setProperty("kind", QStringLiteral("text"));
    empty_->setWordWrap(true);
    theme::setPointSize(empty_, 12);
    list_->setMaximumHeight(120);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(empty_);
    column->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(remove_);
    column->addLayout(buttons);
    // Every settings change rebuilds the list from allowedOrigins, so removals and approvals made
    // anywhere show up here.
    connect(&settings_, &SettingsService::changed, this, &ApprovedSitesList::refresh_);
    // Remove is enabled only while at least one site is selected.
    connect(list_, &QListWidget::itemSelectionChanged, this,
            [this] { remove_->setEnabled(!list_->selectedItems().isEmpty()); });
    connect(remove_, &QPushButton::clicked, this, &ApprovedSitesList::removeSelected_);
    refresh_();
}

void ApprovedSitesList::refresh_()
{
    // Either the list with its button or the empty note is visible, never both; Remove starts
    // disabled because the refilled list has no selection.
    const QStringList& origins = settings_.allowedOrigins();
    list_->clear();
    list_->addItems(origins);
    list_->setVisible(!origins.isEmpty());
    remove_->setVisible(!origins.isEmpty());
    remove_->setEnabled(false);
    empty_->setVisible(origins.isEmpty());
}

void ApprovedSitesList::removeSelected_()
{
    // Starts from the stored origins rather than the list's items; removeAll drops every copy of
    // each selected origin. The list itself is untouched here and only changes when refresh_ runs
    // again.
    QStringList origins = settings_.allowedOrigins();
    for (const QListWidgetItem* item : list_->selectedItems()) {
        origins.removeAll(item->text());
    }
    // The save is detached, so the click returns at once without waiting for it.
    detach(settings_.setAllowedOrigins(origins), QStringLiteral("[Settings] "), QStringLiteral("remove a site"));
}

} // namespace korvel
