// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/screens/update_offer.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace korvel {

// The strip that offers the update found at start-up, or says how a build that does not update
// itself gets its updates.
class UpdateBanner : public QWidget {
    Q_OBJECT
public:
    explicit UpdateBanner(QWidget* parent = nullptr);

    void setUpdate(const OfferedUpdate& update);
    // Text alone, without the buttons.
    void setNotice(const QString& text);

    QString text() const;
    QPushButton* laterButton() const { return later_; }
    QPushButton* updateButton() const { return update_; }

Q_SIGNALS:
    void dismissed();
    void updateRequested();

private:
    QLabel* text_;
    QPushButton* later_;
    QPushButton* update_;
};

} // namespace korvel
