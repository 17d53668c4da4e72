// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace korvel {

class SettingsService;

// The web sites the person at the till allowed to use the service (besides the backend's own
// site, which needs no approval), each removable; follows the settings as they change.
class ApprovedSitesList : public QWidget {
    Q_OBJECT
public:
    explicit ApprovedSitesList(SettingsService& settings, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QPushButton* removeButton() const { return remove_; }

private:
    void refresh_();
    void removeSelected_();

    SettingsService& settings_;
    QLabel* empty_;
    QListWidget* list_;
    QPushButton* remove_;
};

} // namespace korvel
