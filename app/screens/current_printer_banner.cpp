// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/current_printer_banner.h"

#include "app/screens/theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvel {

CurrentPrinterBanner::CurrentPrinterBanner(QWidget* parent)
    : QWidget(parent)
    , icon_(new QLabel(this))
    , text_(new QLabel(this))
{
    setObjectName(QStringLiteral("currentPrinterBanner"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#currentPrinterBanner { background: %1; }").arg(theme::css(theme::primaryContainer)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    icon_->setFixedSize(20, 20);
    row->addWidget(icon_);
    text_->setObjectName(QStringLiteral("currentPrinterText"));
    theme::setPointSize(text_, 14, false, QFont::Medium);
    row->addWidget(text_, 1);
}

void CurrentPrinterBanner::setPrinter(const PrinterConfig& printer)
{
    // Bluetooth printers get their own symbol; the standard set has none, so a drive icon
    // stands in for the connected-device look.
    const QIcon icon =
        theme::standardIcon(printer.type == PrinterType::bluetooth ? QStyle::SP_DriveNetIcon : QStyle::SP_ComputerIcon);
    icon_->setPixmap(icon.pixmap(20, 20));
    icon_->setProperty("bluetooth", printer.type == PrinterType::bluetooth);
    text_->setText(QStringLiteral("Current: ") + printer.name + QStringLiteral("  •  ") +
                   QString::number(paperWidthMm(printer.paperWidth)) + QStringLiteral("mm"));
}

QString CurrentPrinterBanner::text() const
{
    return text_->text();
}

} // namespace korvel
