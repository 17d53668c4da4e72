// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/head_profile_card.h"

#include "app/screens/icons.h"
#include "app/screens/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvel {
namespace {

// Printable width is dots × 25.4 ÷ dpi rounded to whole millimetres: 384 dots at 203 dpi gives 48
// mm, and 576 dots at 203 dpi gives 72 mm.
QString headLabel(int dots, int dpi)
{
    return QStringLiteral("%1 dots, %2 dpi (%3 mm)").arg(dots).arg(dpi).arg(dots * 25.4 / dpi, 0, 'f', 0);
}

} // namespace

QList<HeadProfileCard::CommonHead> HeadProfileCard::commonHeads(PaperWidth paper)
{
    // mm58 paper gets the first three heads; every other paper width gets the wider three.
    const QList<std::pair<int, int>> sizes = paper == PaperWidth::mm58
                                                 ? QList<std::pair<int, int>>{{384, 203}, {360, 180}, {432, 203}}
                                                 : QList<std::pair<int, int>>{{576, 203}, {512, 180}, {640, 203}};
    QList<CommonHead> heads;
    for (const auto& [dots, dpi] : sizes) {
        heads.append(CommonHead{headLabel(dots, dpi), dots, dpi});
    }
    return heads;
}

HeadProfileCard::HeadProfileCard(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("headProfileCard"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(
        QStringLiteral("#headProfileCard { background: white; border: 1px solid #E1E3EA; border-radius: 12px; }"));
    // As tall as its rows need: the page scrolls rather than squeeze the form.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(theme::iconLabel(icons::make(Icon::print, theme::primary), 20, this));
    auto* title = new QLabel(QStringLiteral("Print Head"), this);
    theme::setPointSize(title, 15, true);
    header->addWidget(title, 1);
    column->addLayout(header);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    head_ = new QComboBox(this);
    head_->setObjectName(QStringLiteral("headChoice"));
    form->addRow(QStringLiteral("Head"), head_);

    // The dots and dpi fields share one unlabelled row inside ownSize_, so showOwnSize_ can hide
    // or show both with a single call.
    ownSize_ = new QWidget(this);
    auto* own = new QHBoxLayout(ownSize_);
    own->setContentsMargins(0, 0, 0, 0);
    dots_ = new QSpinBox(ownSize_);
    dots_->setObjectName(QStringLiteral("dotsField"));
    // The spin boxes clamp any value to PrinterProfile's limits, including values loaded by
    // setProfile, so profile() returns the clamped numbers.
    dots_->setRange(PrinterProfile::kMinDots, PrinterProfile::kMaxDots);
    dots_->setSuffix(QStringLiteral(" dots"));
    dpi_ = new QSpinBox(ownSize_);
    dpi_->setObjectName(QStringLiteral("dpiField"));
    dpi_->setRange(PrinterProfile::kMinDpi, PrinterProfile::kMaxDpi);
    dpi_->setSuffix(QStringLiteral(" dpi"));
    own->addWidget(dots_, 1);
    own->addWidget(dpi_, 1);
    form->addRow(QString(), ownSize_);

    cut_ = new QComboBox(this);
    cut_->setObjectName(QStringLiteral("cutChoice"));
    // Each cut item carries its CutMode as an int; setProfile finds an item by that value, and
    // profile() casts it back.
    cut_->addItem(QStringLiteral("Full cut"), static_cast<int>(CutMode::full));
    cut_->addItem(QStringLiteral("Partial cut"), static_cast<int>(CutMode::partial));
    cut_->addItem(QStringLiteral("No cutter (tear off)"), static_cast<int>(CutMode::none));
    form->addRow(QStringLiteral("End"), cut_);
    feed_ = new QSpinBox(this);
    feed_->setObjectName(QStringLiteral("feedField"));
    feed_->setRange(0, PrinterProfile::kMaxFeedLines);
    feed_->setSuffix(QStringLiteral(" lines fed before the cut"));
    form->addRow(QStringLiteral("Feed"), feed_);
    bitImage_ = new QCheckBox(QStringLiteral("Older printer: send bit-image bands (ESC *)"), this);
    bitImage_->setObjectName(QStringLiteral("bitImageBox"));
    form->addRow(QString(), bitImage_);

    auto* drawerRow = new QHBoxLayout;
    drawer_ = new QCheckBox(QStringLiteral("Open the cash drawer after an invoice"), this);
    drawer_->setObjectName(QStringLiteral("drawerBox"));
    pin_ = new QComboBox(this);
    pin_->setObjectName(QStringLiteral("drawerPinChoice"));
    // The item data is the pin number itself, which profile() copies into the drawer kick.
    pin_->addItem(QStringLiteral("pin 2"), 2);
    pin_->addItem(QStringLiteral("pin 5"), 5);
    drawerRow->addWidget(drawer_, 1);
    drawerRow->addWidget(pin_);
    form->addRow(QStringLiteral("Drawer"), drawerRow);
    column->addLayout(form);

    // One handler serves every field: while setProfile is filling it does nothing, so loading a
    // profile emits no edited(); otherwise it updates which rows show and reports the change.
    const auto edited = [this] {
        if (!filling_) {
            showOwnSize_();
            Q_EMIT this->edited();
        }
    };
    // A listed head carries its dots and dpi as a QPoint (x, y), copied into the spin boxes with
    // their signals blocked so one choice emits edited() once, not three times; "Other" has no
    // data and keeps the last numbers for typing.
    connect(head_, &QComboBox::currentIndexChanged, this, [this, edited] {
        const QVariant size = head_->currentData();
        if (!filling_ && size.isValid()) {
            const QSignalBlocker blockDots(dots_);
            const QSignalBlocker blockDpi(dpi_);
            dots_->setValue(size.toPoint().x());
            dpi_->setValue(size.toPoint().y());
        }
        edited();
    });
    connect(dots_, &QSpinBox::valueChanged, this, edited);
    connect(dpi_, &QSpinBox::valueChanged, this, edited);
    connect(cut_, &QComboBox::currentIndexChanged, this, edited);
    connect(feed_, &QSpinBox::valueChanged, this, edited);
    connect(bitImage_, &QCheckBox::toggled, this, edited);
    connect(drawer_, &QCheckBox::toggled, this, edited);
    connect(pin_, &QComboBox::currentIndexChanged, this, edited);
}

void HeadProfileCard::setProfile(const PrinterProfile& profile, PaperWidth paper)
{
    // filling_ stays set until the last line, so clearing the list and every value set below emit
    // nothing.
    filling_ = true;
    paper_ = paper;
    // shown_ keeps the loaded profile so profile() can carry over the fields this card has no
    // control for.
    shown_ = profile;
    head_->clear();
    int chosen = -1;
    for (const CommonHead& head : commonHeads(paper)) {
        // chosen is read before the item is added, so it is that item's index: a 512-dot, 180-dpi
        // profile on wide paper picks index 1, and no match falls to the final "Other" item.
        if (head.dots == profile.dotsPerLine && head.dpi == profile.dpi) {
            chosen = head_->count();
        }
        head_->addItem(head.label, QPoint(head.dots, head.dpi));
    }
    head_->addItem(QStringLiteral("Other: dots and dpi"));
    head_->setCurrentIndex(chosen >= 0 ? chosen : head_->count() - 1);
    // Dots and dpi are set whichever head is chosen, so choosing "Other" starts from the profile's
    // own numbers.
    dots_->setValue(profile.dotsPerLine);
    dpi_->setValue(profile.dpi);
    cut_->setCurrentIndex(cut_->findData(static_cast<int>(profile.cut)));
    feed_->setValue(profile.feedLines);
    bitImage_->setChecked(profile.rasterCommand == RasterCommand::escstar);
    drawer_->setChecked(profile.drawer.has_value());
    // Pin 5 selects the second item; any other pin, or no drawer, selects pin 2.
    pin_->setCurrentIndex(profile.drawer && profile.drawer->pin == 5 ? 1 : 0);
    showOwnSize_();
    filling_ = false;
}

PrinterProfile HeadProfileCard::profile() const
{
    // Starting from shown_ means fields this card does not edit come back unchanged.
    PrinterProfile profile = shown_;
    profile.dotsPerLine = dots_->value();
    profile.dpi = dpi_->value();
    profile.cut = static_cast<CutMode>(cut_->currentData().toInt());
    profile.feedLines = feed_->value();
    // An unchecked box means GS v 0.
    profile.rasterCommand = bitImage_->isChecked() ? RasterCommand::escstar : RasterCommand::gsv0;
    if (drawer_->isChecked()) {
        // An existing drawer kick keeps its other settings and only its pin changes; a new one
        // starts from DrawerKick's defaults.
        DrawerKick kick = shown_.drawer.value_or(DrawerKick{});
        kick.pin = pin_->currentData().toInt();
        profile.drawer = kick;
    } else {
        profile.drawer.reset();
    }
    return profile;
}

void HeadProfileCard::showOwnSize_()
{
    // Dots and dpi are typed only for a head not in the list.
    ownSize_->setVisible(!head_->currentData().isValid());
    // The pin choice is enabled only while the drawer box is checked.
    pin_->setEnabled(drawer_->isChecked());
}

} // namespace korvel
