// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/printer_settings_screen.h"

#include "app/base/app_exception.h"
#include "app/screens/busy_button.h"
#include "app/screens/current_printer_banner.h"
#include "app/screens/device_tile.h"
#include "app/screens/empty_state.h"
#include "app/screens/icons.h"
#include "app/screens/message_bar.h"
#include "app/screens/navigator.h"
#include "app/screens/spinner.h"
#include "app/screens/test_result_banner.h"
#include "app/screens/theme.h"
#include "app/screens/top_bar.h"
#include "app/services/settings_service.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace korvel {
namespace {

QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    theme::setPointSize(label, 15, true);
    return label;
}

QRadioButton* widthChoice(const QString& text, const QString& subtitle, QWidget* parent, QHBoxLayout* row)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    auto* radio = new QRadioButton(text, parent);
    theme::setPointSize(radio, 15);
    column->addWidget(radio);
    auto* sub = new QLabel(subtitle, parent);
    sub->setContentsMargins(24, 0, 0, 0);
    theme::setPointSize(sub, 12);
    theme::setTextColor(sub, theme::grey);
    column->addWidget(sub);
    row->addLayout(column, 1);
    return radio;
}

} // namespace

QString PrinterSettingsScreen::noPrintersText()
{
    return QStringList{
        QStringLiteral("No printers found."),
        QStringLiteral("Make sure your printer is installed:"),
        QStringLiteral("• USB: connect the printer and install a Generic/Text-Only driver"),
        QStringLiteral("• Bluetooth: pair it in Windows Settings → Bluetooth & devices, then \"Add a printer\" "
                       "using Generic/Text-Only driver"),
    }
        .join(QLatin1Char('\n'));
}

PrinterSettingsScreen::PrinterSettingsScreen(ScreenContext context, QWidget* parent)
    : QWidget(parent)
    , ctx_(std::move(context))
{
    setObjectName(QStringLiteral("printerSettingsScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    topBar_ = new TopBar(QStringLiteral("Printer Settings"), true, this);
    saveButton_ = new QPushButton(QStringLiteral("SAVE"), topBar_);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    saveButton_->setProperty("kind", QStringLiteral("text"));
    saveButton_->setCursor(Qt::PointingHandCursor);
    topBar_->addAction(saveButton_);
    column->addWidget(topBar_);
    banner_ = new CurrentPrinterBanner(this);
    column->addWidget(banner_);

    // The whole screen scrolls, so a small display neither cuts it nor is made to grow for it.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll, 1);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    auto* content = new QVBoxLayout(page);
    content->setContentsMargins(16, 12, 16, 16);
    content->setSpacing(12);
    content->addWidget(makePaperCard_());

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(theme::iconLabel(icons::make(Icon::print, theme::primary), 20, this));
    header->addWidget(boldLabel(QStringLiteral("Installed Printers"), this), 1);
    scanSpinner_ = new Spinner(20, theme::primary, this);
    header->addWidget(scanSpinner_);
    rescan_ = makeIconButton(icons::make(Icon::refresh), QStringLiteral("Rescan"), this);
    header->addWidget(rescan_);
    content->addLayout(header);

    // One of the three shows at a time; hidden ones take no room, and each is as tall as its
    // content (the page scrolls, not the list).
    scanningView_ = new QWidget(page);
    scanningView_->setMinimumHeight(120);
    auto* scanningColumn = new QVBoxLayout(scanningView_);
    scanningColumn->addStretch(1);
    scanningColumn->addWidget(new Spinner(32, theme::primary, scanningView_), 0, Qt::AlignHCenter);
    auto* scanningText = new QLabel(QStringLiteral("Scanning…"), scanningView_);
    scanningText->setObjectName(QStringLiteral("scanningText"));
    scanningText->setAlignment(Qt::AlignCenter);
    scanningColumn->addWidget(scanningText);
    scanningColumn->addStretch(1);
    content->addWidget(scanningView_);
    emptyHolder_ = new QWidget(page);
    auto* emptyColumn = new QVBoxLayout(emptyHolder_);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    content->addWidget(emptyHolder_);
    list_ = new QWidget(page);
    listColumn_ = new QVBoxLayout(list_);
    listColumn_->setContentsMargins(0, 0, 0, 0);
    listColumn_->setSpacing(2);
    content->addWidget(list_);
    content->addStretch(1);

    auto* info = theme::makeCard(page);
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(12, 10, 12, 10);
    infoRow->addWidget(theme::iconLabel(icons::make(Icon::info, theme::primary), 20, info), 0, Qt::AlignTop);
    auto* infoText = new QLabel(
        QStringList{
            QStringLiteral("Bluetooth printers appear here after you:"),
            QStringLiteral("1. Pair them in Windows Settings → Bluetooth & devices"),
            QStringLiteral("2. Install with Generic/Text-Only driver (or auto-install)"),
            QStringLiteral("USB thermal printers: just plug in and install the driver."),
        }
            .join(QLatin1Char('\n')),
        info);
    infoText->setObjectName(QStringLiteral("infoText"));
    infoText->setWordWrap(true);
    theme::setPointSize(infoText, 12);
    infoRow->addWidget(infoText, 1);
    content->addWidget(info);

    bottom_ = new QVBoxLayout;
    bottom_->setSpacing(8);
    test_ = new BusyButton(QStringLiteral("outlined"), QStringLiteral("Test Print"),
                           icons::make(Icon::receiptLong, theme::primary), page);
    test_->setObjectName(QStringLiteral("testPrintButton"));
    bottom_->addWidget(test_);
    content->addLayout(bottom_);

    connect(topBar_, &TopBar::backRequested, this, [this] { ctx_.navigator.close(this); });
    connect(saveButton_, &QPushButton::clicked, this,
            [this] { detach(save_(this), QStringLiteral("Saving the printer")); });
    connect(rescan_, &QToolButton::clicked, this,
            [this] { detach(startScan_(this), QStringLiteral("The printer scan")); });
    connect(test_, &QPushButton::clicked, this, [this] { detach(testPrint_(this), QStringLiteral("The test print")); });
    connect(&ctx_.settings, &SettingsService::changed, this, &PrinterSettingsScreen::rebuild_);

    if (const auto& printer = ctx_.settings.printer()) {
        selectedAddress_ = printer->address;
        selectedName_ = printer->name;
        width_ = printer->paperWidth;
    }
    rebuild_();
    detach(startScan_(this), QStringLiteral("The printer scan"));
}

QWidget* PrinterSettingsScreen::makePaperCard_()
{
    auto* card = theme::makeCard(this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(theme::iconLabel(icons::make(Icon::straighten, theme::primary), 20, card));
    header->addWidget(boldLabel(QStringLiteral("Paper Width"), card), 1);
    column->addLayout(header);
    auto* row = new QHBoxLayout;
    radio58_ = widthChoice(QStringLiteral("58 mm"), QStringLiteral("32 chars/line"), card, row);
    radio80_ = widthChoice(QStringLiteral("80 mm"), QStringLiteral("48 chars/line"), card, row);
    radio58_->setObjectName(QStringLiteral("radio58"));
    radio80_->setObjectName(QStringLiteral("radio80"));
    auto* group = new QButtonGroup(card);
    group->addButton(radio58_);
    group->addButton(radio80_);
    column->addLayout(row);
    connect(radio58_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            width_ = PaperWidth::mm58;
            rebuild_();
        }
    });
    connect(radio80_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            width_ = PaperWidth::mm80;
            rebuild_();
        }
    });
    return card;
}

QList<DeviceTile*> PrinterSettingsScreen::tiles() const
{
    return list_->findChildren<DeviceTile*>(QString(), Qt::FindDirectChildrenOnly);
}

QCoro::Task<void> PrinterSettingsScreen::startScan_(QPointer<PrinterSettingsScreen> self)
{
    self->scanning_ = true;
    self->scanMessage_.reset();
    self->devices_.clear();
    self->rebuild_();
    QList<PrinterDevice> found;
    try {
        QList<PrinterDevice> devices = co_await self->ctx_.printers.getDevices();
        found = std::move(devices);
    } catch (const std::exception&) {
        // The listing reports no failure of its own; an empty list says it all.
    }
    if (!self) {
        co_return;
    }
    self->devices_ = std::move(found);
    self->scanning_ = false;
    if (self->devices_.isEmpty()) {
        self->scanMessage_ = noPrintersText();
    }
    self->rebuild_();
    Q_EMIT self->scanEnded();
    detach(checkPrinter_(self), QStringLiteral("Reading the printer's state"));
}

// The chosen printer's state, read when the list shows, when a printer is chosen and after a
// test print, so an offline or paperless printer is seen before a receipt is lost on it.
QCoro::Task<void> PrinterSettingsScreen::checkPrinter_(QPointer<PrinterSettingsScreen> self)
{
    if (!self->selectedAddress_ || !self->ctx_.printers.printerProblem) {
        co_return;
    }
    const QString address = *self->selectedAddress_;
    const QString problem = co_await self->ctx_.printers.printerProblem(address);
    if (!self || self->selectedAddress_ != address) {
        co_return;
    }
    if (self->selectedProblem_ != problem) {
        self->selectedProblem_ = problem;
        self->rebuild_();
    }
    Q_EMIT self->printerChecked();
}

void PrinterSettingsScreen::select_(const PrinterDevice& device)
{
    selectedAddress_ = device.address;
    selectedName_ = device.name;
    selectedProblem_.clear();
    testResult_.reset();
    rebuild_();
    detach(checkPrinter_(this), QStringLiteral("Reading the printer's state"));
}

QCoro::Task<void> PrinterSettingsScreen::save_(QPointer<PrinterSettingsScreen> self)
{
    if (!self->selectedAddress_) {
        co_return;
    }
    PrinterConfig config;
    config.name = self->selectedName_.value_or(*self->selectedAddress_);
    config.address = *self->selectedAddress_;
    config.type = PrinterType::windowsPrinter;
    config.paperWidth = self->width_;
    ScreenContext& ctx = self->ctx_;
    MessageBar* messages = &ctx.messages;
    try {
        co_await ctx.settings.setPrinter(config);
    } catch (const std::exception& e) {
        // Nothing was stored: say so rather than let the user believe it was.
        messages->showMessage(QStringLiteral("Could not save the printer: ") + errorText(e), std::chrono::seconds(4),
                              theme::red);
        co_return;
    }
    if (!self) {
        co_return;
    }
    messages->showMessage(QStringLiteral("Printer saved"), std::chrono::seconds(4), theme::green);
    Q_EMIT self->saved();
}

QCoro::Task<void> PrinterSettingsScreen::testPrint_(QPointer<PrinterSettingsScreen> self)
{
    if (!self->selectedAddress_) {
        co_return;
    }
    const QString vendorName = self->ctx_.settings.vendorName();
    self->testing_ = true;
    self->testResult_.reset();
    self->rebuild_();
    const QString address = *self->selectedAddress_;
    const int widthMm = paperWidthMm(self->width_);
    try {
        PrintResult result = co_await self->ctx_.printers.printTest(address, vendorName, widthMm);
        if (self) {
            self->testResult_ = std::move(result);
            self->rebuild_();
        }
    } catch (const std::exception& e) {
        if (self) {
            self->testResult_ = PrintResult::failure(errorText(e));
            self->rebuild_();
        }
    }
    if (!self) {
        co_return;
    }
    self->testing_ = false;
    self->rebuild_();
    Q_EMIT self->testEnded();
    detach(checkPrinter_(self), QStringLiteral("Reading the printer's state"));
}

void PrinterSettingsScreen::rebuild_()
{
    const bool selected = selectedAddress_.has_value();
    saveButton_->setVisible(selected);
    const auto& stored = ctx_.settings.printer();
    banner_->setVisible(stored.has_value());
    if (stored) {
        banner_->setPrinter(*stored);
    }
    {
        const QSignalBlocker block58(radio58_);
        const QSignalBlocker block80(radio80_);
        radio58_->setChecked(width_ == PaperWidth::mm58);
        radio80_->setChecked(width_ == PaperWidth::mm80);
    }
    scanSpinner_->setVisible(scanning_);
    rescan_->setVisible(!scanning_);

    delete empty_;
    empty_ = nullptr;
    scanningView_->setVisible(scanning_);
    emptyHolder_->setVisible(!scanning_ && scanMessage_.has_value());
    list_->setVisible(!scanning_ && !scanMessage_.has_value());
    if (!scanning_ && scanMessage_) {
        empty_ = new EmptyState(icons::make(Icon::printDisabled, theme::grey), *scanMessage_, emptyHolder_);
        emptyHolder_->layout()->addWidget(empty_);
        empty_->show();
    }
    rebuildList_();

    delete result_;
    result_ = nullptr;
    if (selected && testResult_) {
        result_ = new TestResultBanner(*testResult_, test_->parentWidget());
        bottom_->insertWidget(0, result_);
    }
    test_->setVisible(selected);
    test_->setBusy(testing_, QStringLiteral("Printing test…"));
    test_->setEnabled(!testing_);
}

void PrinterSettingsScreen::rebuildList_()
{
    while (QLayoutItem* item = listColumn_->takeAt(0)) {
        if (QWidget* tile = item->widget()) {
            // Later: the tap that led here may still be on the stack of this very tile.
            tile->hide();
            tile->setParent(nullptr);
            tile->deleteLater();
        }
        delete item;
    }
    for (const PrinterDevice& device : devices_) {
        const bool selected = selectedAddress_ == device.address;
        auto* tile = new DeviceTile(device, selected, selected ? selectedProblem_ : QString(), list_);
        connect(tile, &DeviceTile::tapped, this, &PrinterSettingsScreen::select_);
        listColumn_->addWidget(tile);
    }
    listColumn_->addStretch(1);
}

} // namespace korvel
