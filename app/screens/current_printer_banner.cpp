// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/current_printer_banner.h"

#include "app/screens/icon_view.h"
#include "app/screens/icons.h"
#include "app/screens/theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvel {

CurrentPrinterBanner::CurrentPrinterBanner(QWidget* parent)
    : QWidget(parent)
    , icon_(new IconView(QIcon(), 20, this))
    , text_(new QLabel(this))
{
    setObjectName(QStringLiteral("currentPrinterBanner"));
    // Without this attribute a plain QWidget does not paint the style sheet's background.
    setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the banner's own object name, so the background applies to the banner and
    // not to its child widgets.
    setStyleSheet(QStringLiteral("#currentPrinterBanner { background: %1; }").arg(theme::css(theme::primaryContainer)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    row->addWidget(icon_);
    text_->setObjectName(QStringLiteral("currentPrinterText"));
    theme::setPointSize(text_, 14, false, QFont::Medium);
    row->addWidget(text_, 1);
}

void CurrentPrinterBanner::setPrinter(const PrinterConfig& printer)
{
    // Bluetooth printers get the bluetooth icon and every other type gets the print icon. The
    // property lets style sheets and tests tell the two apart.
    icon_->setIcon(icons::make(printer.type == PrinterType::bluetooth ? Icon::bluetooth : Icon::print, theme::primary));
    icon_->setProperty("bluetooth", printer.type == PrinterType::bluetooth);
    // With a printer named "Till 1" whose paper width maps to 80, this reads "Current: Till 1  •
    // 80mm".
    text_->setText(QStringLiteral("Current: ") + printer.name + QStringLiteral("  •  ") +
                   QString::number(paperWidthMm(printer.paperWidth)) + QStringLiteral("mm"));
}

QString CurrentPrinterBanner::text() const
{
    return text_->text();
}

} // namespace korvel
