// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/labelled_field.h"

#include "app/screens/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvel {

QWidget* labelledField(const QString& label, QLineEdit* field, QWidget* trailing, QLabel* error)
{
    // The box takes the field's current parent, so a field with no parent gives a box with none.
    auto* box = new QWidget(field->parentWidget());
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* title = new QLabel(label, box);
    title->setObjectName(field->objectName() + QStringLiteral("Label"));
    // The buddy makes a mnemonic in the label text move the focus to the field.
    title->setBuddy(field);
    theme::setPointSize(title, 12);
    theme::setTextColor(title, theme::grey);
    column->addWidget(title);
    field->setParent(box);
    field->setAccessibleName(label);
    if (trailing == nullptr) {
        column->addWidget(field);
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        // Stretch 1 gives the field whatever width the trailing widget does not need.
        row->addWidget(field, 1);
        trailing->setParent(box);
        row->addWidget(trailing);
        column->addLayout(row);
    }
    if (error != nullptr) {
        // The error label is moved into the box and placed last, under the field.
        error->setParent(box);
        column->addWidget(error);
    }
    return box;
}

} // namespace korvel
