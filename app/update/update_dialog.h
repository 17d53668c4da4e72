// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/update/modal_overlay.h"
#include "app/update/version_reply.h"

class QLabel;
class QPushButton;

namespace korvel {

// Offers an update: its version, the release notes and "Update Now"; "Later" and a click
// outside only when the update is not mandatory.
class UpdateDialog : public ModalOverlay {
    Q_OBJECT
public:
    UpdateDialog(QWidget* window, const UpdateInfo& update);
    ~UpdateDialog() override;

    static QString titleFor(const UpdateInfo& update);
    static QString bodyFor(const UpdateInfo& update);

    QString title() const;
    QString body() const;
    QPushButton* laterButton() const { return later_; }
    QPushButton* updateNowButton() const { return updateNow_; }

Q_SIGNALS:
    // Exactly once: when the dialog closes, whether "Update Now" closed it.
    void closed(bool updateNow);

private:
    void close_(bool updateNow);

    QLabel* title_;
    QLabel* body_;
    QPushButton* later_ = nullptr;
    QPushButton* updateNow_;
    bool closed_ = false;
};

} // namespace korvel
