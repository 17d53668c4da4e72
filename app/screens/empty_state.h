// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QWidget>

namespace korvel {

// A large grey icon over a centred grey message.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QIcon& icon, const QString& message, QWidget* parent = nullptr);

    QString message() const { return message_; }

private:
    QString message_;
};

} // namespace korvel
