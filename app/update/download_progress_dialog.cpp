// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/download_progress_dialog.h"

#include "app/screens/icons.h"
#include "app/screens/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvel {

// The bar, the status label and the button are children of card(), which owns them.
DownloadProgressDialog::DownloadProgressDialog(QWidget* window)
    : ModalOverlay(window)
    , bar_(new QProgressBar(card()))
    , status_(new QLabel(card()))
    , cancel_(new QPushButton(QStringLiteral("Cancel"), card()))
{
    setObjectName(QStringLiteral("downloadProgressDialog"));
    setBarrierDismissible(false);

    // The icon and the title sit in one row; stretch factor 1 lets the title take the spare width.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(theme::iconLabel(icons::make(Icon::download, theme::primary), 22, card()));
    auto* title = new QLabel(QStringLiteral("Downloading Update"), card());
    title->setObjectName(QStringLiteral("downloadTitle"));
    theme::setPointSize(title, 20, false, QFont::DemiBold);
    titleRow->addWidget(title, 1);
    cardLayout()->addLayout(titleRow);

    // A thin bar with no text on it; the percentage is shown in the status label below.
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    bar_->setMinimumWidth(320);
    cardLayout()->addWidget(bar_);
    status_->setObjectName(QStringLiteral("downloadStatus"));
    theme::setPointSize(status_, 14);
    cardLayout()->addWidget(status_);
    auto* note = new QLabel(QStringLiteral("App will restart automatically after update."), card());
    note->setObjectName(QStringLiteral("downloadNote"));
    theme::setPointSize(note, 12);
    theme::setTextColor(note, theme::grey);
    cardLayout()->addWidget(note);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    cancel_->setProperty("kind", QStringLiteral("text"));
    cancel_->setCursor(Qt::PointingHandCursor);
    actions->addWidget(cancel_);
    cardLayout()->addLayout(actions);
    // The dialog hides before it emits cancelled, so handlers already find it closed.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        hide();
        Q_EMIT cancelled();
    });
    // The dialog opens in the unknown state: a moving bar and "Connecting to server...".
    setProgress(std::nullopt);
}

void DownloadProgressDialog::setProgress(std::optional<double> fraction)
{
    if (fraction) {
        // A range of 0 to 1000 gives steps of 0.1%, e.g. 0.4567 becomes lround(456.7) = 457.
        bar_->setRange(0, 1000);
        // The clamp keeps a value outside 0 to 1, such as 1.2, at the ends of the bar.
        bar_->setValue(static_cast<int>(std::lround(std::clamp(*fraction, 0.0, 1.0) * 1000.0)));
    } else {
        // A zero range makes the bar move without a value.
        bar_->setRange(0, 0);
    }
    status_->setText(statusFor(fraction));
}

// Static, so the text can be computed without a dialog. E.g. 0.995 gives lround(99.5) = 100 and
// "100% — please wait...".
QString DownloadProgressDialog::statusFor(std::optional<double> fraction)
{
    if (!fraction) {
        return QStringLiteral("Connecting to server...");
    }
    const long percent = std::lround(std::clamp(*fraction, 0.0, 1.0) * 100.0);
    return QString::number(percent) + QStringLiteral("% \u2014 please wait...");
}

// Reads back what setProgress last put in the label.
QString DownloadProgressDialog::status() const
{
    return status_->text();
}

} // namespace korvel
