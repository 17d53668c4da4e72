// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/printer_settings_screen.h"

#include "app/base/app_exception.h"
#include "app/screens/busy_button.h"
#include "app/screens/current_printer_banner.h"
#include "app/screens/device_tile.h"
#include "app/screens/empty_state.h"
#include "app/screens/head_profile_card.h"
#include "app/screens/icons.h"
#include "app/screens/inline_question.h"
#include "app/screens/message_bar.h"
#include "app/screens/navigator.h"
#include "app/screens/printer_role_bar.h"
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
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace korvel {
namespace {

// A 15-point bold label for section headings.
QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    theme::setPointSize(label, 15, true);
    return label;
}

// Adds a radio button with a grey subtitle, indented 24 px under it, to the row as a stretching
// column. It returns the button, and the caller groups it with the others.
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

// The same printer as far as printing goes: the kind of connection is not the user's to set
// here (saving makes it a system printer), and a head left at its default is the default head.
bool samePrinter(const PrinterConfig& a, const PrinterConfig& b)
{
    // The type is left out because draft_ always sets it. a.head() == b.head() lets a stored head
    // equal the default compare equal to a draft with no head of its own.
    return a.name == b.name && a.address == b.address && a.paperWidth == b.paperWidth && a.role == b.role &&
           a.head() == b.head();
}

// How long a status line stays before showStatus_'s timer hides it.
constexpr auto kStatusTime = std::chrono::seconds(4);
const QColor kUnsavedColour{0xB2, 0x6A, 0x00};

const QString kDiscard = QStringLiteral("Discard");
const QString kKeepEditing = QStringLiteral("Keep editing");

} // namespace

// The same text is used to ask and to match the answer, so both come from here.
QString PrinterSettingsScreen::saveAnswer()
{
    return QStringLiteral("Save");
}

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

// Builds the top bar with its unsaved mark and Save button, the notice area and the scrolling
// page, then wires everything. It starts by editing the default printer and only then scans, so
// the role and selection are in place before the scan's first rebuild.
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
    unsaved_ = new QLabel(QStringLiteral("Unsaved changes"), topBar_);
    unsaved_->setObjectName(QStringLiteral("unsavedMark"));
    theme::setPointSize(unsaved_, 13, true);
    theme::setTextColor(unsaved_, kUnsavedColour);
    // The mark is added before Save, so it sits to the left of the button.
    topBar_->addAction(unsaved_);
    topBar_->addAction(saveButton_);
    column->addWidget(topBar_);
    banner_ = new CurrentPrinterBanner(this);
    column->addWidget(banner_);
    // Questions and what became of a save show here, above the content: never over a button.
    auto* notices = new QVBoxLayout;
    notices->setContentsMargins(16, 8, 16, 0);
    question_ = new InlineQuestion(this);
    notices->addWidget(question_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("statusText"));
    status_->setWordWrap(true);
    status_->hide();
    notices->addWidget(status_);
    column->addLayout(notices);
    statusTimer_ = new QTimer(this);
    statusTimer_->setSingleShot(true);
    // A single-shot timer, so each showStatus_ call restarts the countdown for the newest text.
    connect(statusTimer_, &QTimer::timeout, status_, &QWidget::hide);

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
    roleBar_ = new PrinterRoleBar(page);
    content->addWidget(roleBar_);
    // makePaperCard_ fills radio58_ and radio80_, which rebuild_ uses; it must run before the
    // first rebuild.
    content->addWidget(makePaperCard_());
    headCard_ = new HeadProfileCard(page);
    content->addWidget(headCard_);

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

    // Kept as a member so rebuild_ can put the test result banner above the buttons.
    bottom_ = new QVBoxLayout;
    bottom_->setSpacing(8);
    test_ = new BusyButton(QStringLiteral("outlined"), QStringLiteral("Test Print"),
                           icons::make(Icon::receiptLong, theme::primary), page);
    test_->setObjectName(QStringLiteral("testPrintButton"));
    align_ = new BusyButton(QStringLiteral("outlined"), QStringLiteral("Alignment Page"),
                            icons::make(Icon::straighten, theme::primary), page);
    align_->setObjectName(QStringLiteral("alignmentButton"));
    align_->setToolTip(QStringLiteral("Rulers and numbered dot columns: shows which head the printer has"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(test_, 1);
    buttons->addWidget(align_, 1);
    bottom_->addLayout(buttons);
    content->addLayout(bottom_);

    // Back goes through requestClose, so unsaved changes are asked about before the screen closes.
    connect(topBar_, &TopBar::backRequested, this, &PrinterSettingsScreen::requestClose);
    connect(saveButton_, &QPushButton::clicked, this, [this] { startSave_(); });
    connect(align_, &QPushButton::clicked, this,
            [this] { detach(alignmentPrint_(this), QStringLiteral("The alignment page")); });
    connect(headCard_, &HeadProfileCard::edited, this, [this] {
        // The card's edited head becomes the draft's head; rebuild_ then updates the unsaved mark.
        profile_ = headCard_->profile();
        rebuild_();
    });
    connect(roleBar_, &PrinterRoleBar::chosen, this, [this](const QString& role) {
        // The role bar already shows the new choice. If the user keeps editing, rebuild_ turns it
        // back to role_.
        unlessUnsaved_(QStringLiteral("This printer has changes that are not saved."), [this, role] { edit_(role); });
    });
    connect(roleBar_, &PrinterRoleBar::addRequested, this, [this](const QString& role) {
        // Refused when a stored printer has the role, or when it was added this session under any
        // capitalisation. The red status says so.
        if (ctx_.settings.printerFor(role) || newRoles_.contains(role, Qt::CaseInsensitive)) {
            showStatus_(QStringLiteral("There is a printer for \"%1\" already").arg(role), theme::red);
            return;
        }
        unlessUnsaved_(QStringLiteral("This printer has changes that are not saved."), [this, role] {
            // newRoles_ keeps added but unsaved roles, so the role bar can list them before a
            // printer is stored for them.
            newRoles_.append(role);
            edit_(role);
        });
    });
    connect(roleBar_, &PrinterRoleBar::removeRequested, this, [this](const QString& role) {
        question_->ask(
            QStringLiteral("Remove the printer for \"%1\"? Receipts for it will fail until one is set.").arg(role),
            {QStringLiteral("Remove"), kKeepEditing});
        // SingleShotConnection ends the handler after the first answer, so an earlier question's
        // handler does not act on a later answer.
        connect(
            question_, &InlineQuestion::answered, this,
            [this, role](const QString& answer) {
                if (answer == QLatin1String("Remove")) {
                    detach(removeRole_(this, role), QStringLiteral("Removing a printer"));
                }
            },
            Qt::SingleShotConnection);
    });
    connect(rescan_, &QToolButton::clicked, this,
            [this] { detach(startScan_(this), QStringLiteral("The printer scan")); });
    connect(test_, &QPushButton::clicked, this, [this] { detach(testPrint_(this), QStringLiteral("The test print")); });
    // Any change to stored settings refreshes the screen, e.g. after a save or a removal.
    connect(&ctx_.settings, &SettingsService::changed, this, &PrinterSettingsScreen::rebuild_);

    // Loads the default printer first, then lists the installed printers.
    edit_(QString());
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
    // 58 mm fits 32 characters per line and 80 mm fits 48, as the subtitles say.
    radio80_ = widthChoice(QStringLiteral("80 mm"), QStringLiteral("48 chars/line"), card, row);
    radio58_->setObjectName(QStringLiteral("radio58"));
    radio80_->setObjectName(QStringLiteral("radio80"));
    auto* group = new QButtonGroup(card);
    group->addButton(radio58_);
    group->addButton(radio80_);
    column->addLayout(row);
    connect(radio58_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            // Only the button turning on acts, so one switch between widths calls setPaper_ once,
            // not twice.
            setPaper_(PaperWidth::mm58);
        }
    });
    connect(radio80_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            setPaper_(PaperWidth::mm80);
        }
    });
    return card;
}

void PrinterSettingsScreen::setPaper_(PaperWidth width)
{
    const PaperWidth before = width_;
    width_ = width;
    // A head chosen from the old paper's list becomes the new paper's common head; one typed in
    // by dots and dpi is the shop's own and stays.
    if (profile_ && before != width) {
        for (const HeadProfileCard::CommonHead& head : HeadProfileCard::commonHeads(before)) {
            if (head.dots == profile_->dotsPerLine && head.dpi == profile_->dpi) {
                const PrinterProfile common = PrinterProfile::defaultFor(width);
                profile_->dotsPerLine = common.dotsPerLine;
                profile_->dpi = common.dpi;
                break;
            }
        }
    }
    // The head card shows the head for the new width before rebuild_ compares it with the stored
    // printer.
    headCard_->setProfile(draft_().head(), width_);
    rebuild_();
}

std::optional<PrinterConfig> PrinterSettingsScreen::stored_(const QString& role) const
{
    // An empty role means the default printer.
    return role.isEmpty() ? ctx_.settings.printer() : ctx_.settings.printerFor(role);
}

// Shows the stored printer of a role ("" for the default printer), or nothing chosen yet.
void PrinterSettingsScreen::edit_(const QString& role)
{
    role_ = role;
    selectedAddress_.reset();
    selectedName_.reset();
    selectedProblem_.clear();
    testResult_.reset();
    // All per-printer state is reset before loading. With nothing stored, nothing is selected and
    // the paper is 80 mm.
    width_ = PaperWidth::mm80;
    profile_.reset();
    if (const std::optional<PrinterConfig> printer = stored_(role)) {
        selectedAddress_ = printer->address;
        selectedName_ = printer->name;
        width_ = printer->paperWidth;
        profile_ = printer->profile;
    }
    // The head card is set before rebuild_, so the draft and the card agree.
    headCard_->setProfile(draft_().head(), width_);
    // A question left over from the previous printer no longer applies.
    question_->dismiss();
    rebuild_();
    detach(checkPrinter_(this), QStringLiteral("Reading the printer's state"));
}

bool PrinterSettingsScreen::hasUnsavedChanges() const
{
    // With no printer selected there is nothing to save.
    if (!selectedAddress_) {
        return false;
    }
    const std::optional<PrinterConfig> stored = stored_(role_);
    // A selection with no stored printer, such as a newly added role, always counts as unsaved.
    return !stored || !samePrinter(*stored, draft_());
}

void PrinterSettingsScreen::unlessUnsaved_(const QString& text, std::function<void()> then)
{
    // When nothing is unsaved, then runs at once and no question is asked.
    if (!hasUnsavedChanges()) {
        then();
        return;
    }
    question_->ask(text, {saveAnswer(), kDiscard, kKeepEditing});
    connect(
        question_, &InlineQuestion::answered, this,
        [this, then = std::move(then)](const QString& answer) {
            if (answer == kDiscard) {
                then();
            } else if (answer == saveAnswer()) {
                // Save hands the continuation to startSave_ instead of running it here.
                startSave_(then);
            } else {
                // Kept: the role bar shows the printer being edited again.
                rebuild_();
            }
        },
        Qt::SingleShotConnection);
}

void PrinterSettingsScreen::requestClose()
{
    // The screen closes through the navigator only once the question allows it, or at once when
    // nothing is unsaved.
    unlessUnsaved_(QStringLiteral("This printer has changes that are not saved. Leave without saving them?"),
                   [this] { ctx_.navigator.close(this); });
}

void PrinterSettingsScreen::showStatus_(const QString& text, const QColor& colour)
{
    status_->setText(text);
    theme::setTextColor(status_, colour);
    status_->show();
    statusTimer_->start(kStatusTime);
}

QList<DeviceTile*> PrinterSettingsScreen::tiles() const
{
    // Tiles waiting for deletion were unparented in rebuildList_, so only the current list's tiles
    // are found.
    return list_->findChildren<DeviceTile*>(QString(), Qt::FindDirectChildrenOnly);
}

QCoro::Task<void> PrinterSettingsScreen::startScan_(QPointer<PrinterSettingsScreen> self)
{
    // The list is cleared before the await, so rebuild_ shows the scanning view while devices are
    // read.
    self->scanning_ = true;
    self->scanMessage_.reset();
    self->devices_.clear();
    self->rebuild_();
    QList<PrinterDevice> found;
    try {
        // A failed listing leaves found empty, and it then reads as "no printers found".
        QList<PrinterDevice> devices = co_await self->ctx_.printers.getDevices();
        found = std::move(devices);
    } catch (const std::exception&) {
        // The listing reports no failure of its own; an empty list says it all.
    }
    // The screen may have closed while the await was pending; in that case it must not be touched.
    if (!self) {
        co_return;
    }
    self->devices_ = std::move(found);
    self->scanning_ = false;
    if (self->devices_.isEmpty()) {
        // An empty result puts the help text in place of the list.
        self->scanMessage_ = noPrintersText();
    }
    self->rebuild_();
    Q_EMIT self->scanEnded();
    // Checks the selected printer again now that its tile exists to show the problem.
    detach(checkPrinter_(self), QStringLiteral("Reading the printer's state"));
}

// The chosen printer's state, read when the list shows, when a printer is chosen and after a
// test print, so an offline or paperless printer is seen before a receipt is lost on it.
QCoro::Task<void> PrinterSettingsScreen::checkPrinter_(QPointer<PrinterSettingsScreen> self)
{
    // Does nothing when no printer is selected or when printerProblem is not set.
    if (!self->selectedAddress_ || !self->ctx_.printers.printerProblem) {
        co_return;
    }
    const QString address = *self->selectedAddress_;
    const QString problem = co_await self->ctx_.printers.printerProblem(address);
    // The address is copied before the await. If another printer was chosen meanwhile, the old
    // answer is dropped.
    if (!self || self->selectedAddress_ != address) {
        co_return;
    }
    // Rebuilds only when the problem changed, but printerChecked is emitted for every completed
    // check.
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
    // The previous printer's problem and test result do not belong to the newly chosen one.
    selectedProblem_.clear();
    testResult_.reset();
    rebuild_();
    detach(checkPrinter_(this), QStringLiteral("Reading the printer's state"));
}

PrinterConfig PrinterSettingsScreen::draft_() const
{
    PrinterConfig config;
    config.address = selectedAddress_.value_or(QString());
    // The name falls back to the address when no name is known.
    config.name = selectedName_.value_or(config.address);
    config.type = PrinterType::windowsPrinter;
    config.paperWidth = width_;
    config.profile = profile_;
    config.role = role_;
    return config;
}

void PrinterSettingsScreen::rebuild_()
{
    // Rebuilds every visible part from the screen's state; each change calls it instead of
    // updating single widgets.
    const bool selected = selectedAddress_.has_value();
    saveButton_->setVisible(selected);
    unsaved_->setVisible(hasUnsavedChanges());
    QStringList roles;
    for (const PrinterConfig& printer : ctx_.settings.printers()) {
        roles.append(printer.role);
    }
    for (const QString& role : newRoles_) {
        if (!roles.contains(role, Qt::CaseInsensitive)) {
            roles.append(role);
        }
    }
    // The roles are the stored printers' roles plus unsaved new ones, skipping a new role that
    // matches a stored one in any capitalisation.
    roleBar_->setRoles(roles, role_);
    const auto stored = stored_(role_);
    banner_->setVisible(stored.has_value());
    if (stored) {
        banner_->setPrinter(*stored);
    }
    {
        // Blocked, so setting the buttons here does not call setPaper_, which would call rebuild_
        // again.
        const QSignalBlocker block58(radio58_);
        const QSignalBlocker block80(radio80_);
        radio58_->setChecked(width_ == PaperWidth::mm58);
        radio80_->setChecked(width_ == PaperWidth::mm80);
    }
    scanSpinner_->setVisible(scanning_);
    rescan_->setVisible(!scanning_);

    // The empty state is made anew each time, with the current message; deleting a null pointer
    // does nothing.
    delete empty_;
    empty_ = nullptr;
    scanningView_->setVisible(scanning_);
    // Exactly one of the scanning view, the message and the list is visible.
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
        // Inserted at index 0 of bottom_, above the buttons, only when a printer is selected and
        // has a test result.
        result_ = new TestResultBanner(*testResult_, test_->parentWidget());
        bottom_->insertWidget(0, result_);
    }
    test_->setVisible(selected);
    test_->setBusy(testing_, QStringLiteral("Printing test…"));
    test_->setEnabled(!testing_ && !aligning_);
    // The alignment button shows only when a printer is selected and printAlignment is set.
    align_->setVisible(selected && static_cast<bool>(ctx_.printers.printAlignment));
    align_->setBusy(aligning_, QStringLiteral("Printing…"));
    align_->setEnabled(!testing_ && !aligning_);
}

void PrinterSettingsScreen::rebuildList_()
{
    // Empties the layout, including the stretch added last time; an item without a widget is just
    // deleted.
    while (QLayoutItem* item = listColumn_->takeAt(0)) {
        if (QWidget* tile = item->widget()) {
            // Later: the tap that led here may still be on the stack of this very tile.
            tile->hide();
            // Hiding and unparenting take the tile out of the list right away, while deletion
            // waits.
            tile->setParent(nullptr);
            tile->deleteLater();
        }
        delete item;
    }
    for (const PrinterDevice& device : devices_) {
        const bool selected = selectedAddress_ == device.address;
        // Only the selected printer's tile carries the problem text.
        auto* tile = new DeviceTile(device, selected, selected ? selectedProblem_ : QString(), list_);
        connect(tile, &DeviceTile::tapped, this, &PrinterSettingsScreen::select_);
        listColumn_->addWidget(tile);
    }
    // The trailing stretch keeps the tiles packed at the top of the list.
    listColumn_->addStretch(1);
}

} // namespace korvel
