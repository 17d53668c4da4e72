// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvel {

// Which printer the screen edits: the default printer (receipts the web page sends without a
// role), or one of the printers with a role ("kitchen"); a new role is added by name, and the
// role being edited can be removed.
class PrinterRoleBar : public QWidget {
    Q_OBJECT
public:
    explicit PrinterRoleBar(QWidget* parent = nullptr);

    // The roles to offer and the one shown ("" for the default printer); emits nothing.
    void setRoles(const QStringList& roles, const QString& current);
    QString current() const;

    QComboBox* choice() const { return choice_; }
    QLineEdit* newRoleField() const { return newRole_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* removeButton() const { return remove_; }

Q_SIGNALS:
    // The user picked another printer to edit ("" for the default one).
    void chosen(const QString& role);
    // The user asked for a printer with a new role.
    void addRequested(const QString& role);
    void removeRequested(const QString& role);

private:
    QComboBox* choice_;
    QLineEdit* newRole_;
    QPushButton* add_;
    QPushButton* remove_;
    bool filling_ = false;
};

} // namespace korvel
