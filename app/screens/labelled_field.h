// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace korvel {

// A text field under its label (the label names the field for screen readers and takes the
// focus to it with its mnemonic), with an optional widget at its end and an error text under it.
QWidget* labelledField(const QString& label, QLineEdit* field, QWidget* trailing = nullptr, QLabel* error = nullptr);

} // namespace korvel
