// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/printer_role_bar.h"

#include "app/screens/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel {

PrinterRoleBar::PrinterRoleBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("printerRoleBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Printer for"), this);
    theme::setPointSize(label, 14, true);
    top->addWidget(label);
    // Item 0 is always the default printer with empty data; each later item carries its role as
    // data, which current() returns.
    choice_ = new QComboBox(this);
    choice_->setObjectName(QStringLiteral("roleChoice"));
    choice_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    choice_->setMinimumContentsLength(12);
    top->addWidget(choice_, 1);
    remove_ = new QPushButton(QStringLiteral("Remove"), this);
    remove_->setObjectName(QStringLiteral("removeRoleButton"));
    remove_->setProperty("kind", QStringLiteral("text"));
    top->addWidget(remove_);
    column->addLayout(top);

    auto* bottom = new QHBoxLayout;
    newRole_ = new QLineEdit(this);
    newRole_->setObjectName(QStringLiteral("newRoleField"));
    newRole_->setPlaceholderText(QStringLiteral("Another printer for… (kitchen, bar)"));
    // Role names are capped at 40 characters.
    newRole_->setMaxLength(40);
    bottom->addWidget(newRole_, 1);
    add_ = new QPushButton(QStringLiteral("Add printer"), this);
    add_->setObjectName(QStringLiteral("addRoleButton"));
    add_->setProperty("kind", QStringLiteral("outlined"));
    // Disabled until the field holds something other than spaces.
    add_->setEnabled(false);
    bottom->addWidget(add_);
    column->addLayout(bottom);

    connect(choice_, &QComboBox::currentIndexChanged, this, [this] {
        // While setRoles refills the list, the index changes it makes must not look like a user's
        // choice.
        if (!filling_) {
            Q_EMIT chosen(current());
        }
    });
    connect(newRole_, &QLineEdit::textChanged, this,
            [this](const QString& text) { add_->setEnabled(!text.trimmed().isEmpty()); });
    // Shared by the button and Enter. The text is trimmed, so "  bar " adds "bar" and a field of
    // spaces adds nothing. The field is cleared before the signal, which also disables the button
    // again.
    const auto add = [this] {
        const QString role = newRole_->text().trimmed();
        if (!role.isEmpty()) {
            newRole_->clear();
            Q_EMIT addRequested(role);
        }
    };
    connect(add_, &QPushButton::clicked, this, add);
    connect(newRole_, &QLineEdit::returnPressed, this, add);
    // Emits the role shown; the button is hidden while the default printer is shown.
    connect(remove_, &QPushButton::clicked, this, [this] { Q_EMIT removeRequested(current()); });
}

void PrinterRoleBar::setRoles(const QStringList& roles, const QString& current)
{
    // Raised for the whole refill, so clear, addItem and setCurrentIndex emit no chosen.
    filling_ = true;
    QStringList shown;
    // Starts at 1 to skip the default entry, so shown holds only the roles, in list order.
    for (int i = 1; i < choice_->count(); ++i) {
        shown.append(choice_->itemData(i).toString());
    }
    // Filled again only when the roles changed: this runs inside the list's own signals too.
    if (choice_->count() == 0 || shown != roles) {
        choice_->clear();
        choice_->addItem(QStringLiteral("Receipts (default printer)"), QString());
        for (const QString& role : roles) {
            choice_->addItem(role, role);
        }
    }
    const int at = choice_->findData(current);
    // A role not in the list falls back to index 0, the default printer.
    choice_->setCurrentIndex(at >= 0 ? at : 0);
    // Remove is shown only for a role, never for the default printer.
    remove_->setVisible(!this->current().isEmpty());
    filling_ = false;
}

QString PrinterRoleBar::current() const
{
    return choice_->currentData().toString();
}

} // namespace korvel
