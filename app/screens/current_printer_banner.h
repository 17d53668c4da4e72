// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/printer_config.h"

#include <QWidget>

class QLabel;

namespace korvel {

class IconView;

// "Current: <name>  •  <width>mm", the stored printer.
class CurrentPrinterBanner : public QWidget {
    Q_OBJECT
public:
    explicit CurrentPrinterBanner(QWidget* parent = nullptr);

    void setPrinter(const PrinterConfig& printer);
    QString text() const;

private:
    IconView* icon_;
    QLabel* text_;
};

} // namespace korvel
