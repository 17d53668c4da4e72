// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/update_dialog.h"

#include "app/screens/icons.h"
#include "app/screens/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvel {

// body_ starts without a parent; the scroll area takes it over through setWidget. The title and
// the button belong to the card.
UpdateDialog::UpdateDialog(QWidget* window, const UpdateInfo& update)
    : ModalOverlay(window)
    , title_(new QLabel(titleFor(update), card()))
    , body_(new QLabel(bodyFor(update)))
    , updateNow_(new QPushButton(icons::make(Icon::systemUpdate, Qt::white), QStringLiteral("Update Now"), card()))
{
    setObjectName(QStringLiteral("updateDialog"));
    // For a mandatory update the overlay never emits dismissed, so clicks outside and Escape do
    // nothing.
    setBarrierDismissible(!update.isMandatory);
    title_->setObjectName(QStringLiteral("updateDialogTitle"));
    theme::setPointSize(title_, 20, false, QFont::DemiBold);
    cardLayout()->addWidget(title_);

    // Long release notes scroll inside the card rather than stretching it past the window.
    body_->setObjectName(QStringLiteral("updateDialogBody"));
    body_->setWordWrap(true);
    // Release notes come from the version reply and are shown as text as they stand, never as rich
    // text.
    body_->setTextFormat(Qt::PlainText);
    body_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    theme::setPointSize(body_, 14);
    auto* scroll = new QScrollArea(card());
    scroll->setWidget(body_);
    // A resizable widget makes the label follow the viewport's width, so word wrap works. Beyond
    // 280 pixels the notes scroll instead.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(280);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: white; }"));
    cardLayout()->addWidget(scroll);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    // Without "Later", later_ stays null, and laterButton() returns nullptr for mandatory updates.
    if (!update.isMandatory) {
        later_ = new QPushButton(QStringLiteral("Later"), card());
        later_->setProperty("kind", QStringLiteral("text"));
        later_->setCursor(Qt::PointingHandCursor);
        actions->addWidget(later_);
        connect(later_, &QPushButton::clicked, this, [this] { close_(false); });
    }
    updateNow_->setProperty("kind", QStringLiteral("filled"));
    updateNow_->setCursor(Qt::PointingHandCursor);
    updateNow_->setDefault(true);
    actions->addWidget(updateNow_);
    cardLayout()->addLayout(actions);
    connect(updateNow_, &QPushButton::clicked, this, [this] { close_(true); });
    // Dismissing by a click outside or Escape counts as "Later".
    connect(this, &ModalOverlay::dismissed, this, [this] { close_(false); });
}

// closed_ keeps closed() to a single emission: after close_ has run, the destructor stays silent.
UpdateDialog::~UpdateDialog()
{
    // The window went away with the dialog open: whoever waits for it must not wait forever.
    if (!closed_) {
        closed_ = true;
        Q_EMIT closed(false);
    }
}

QString UpdateDialog::titleFor(const UpdateInfo& update)
{
    return QStringLiteral("Update Available \u2014 v") + update.version;
}

QString UpdateDialog::bodyFor(const UpdateInfo& update)
{
    // Empty release notes fall back to a general message.
    if (!update.releaseNotes.isEmpty()) {
        return update.releaseNotes;
    }
    return QStringLiteral(
        "A new version of Korvel Print is available. Update now to get the latest features and fixes.");
}

QString UpdateDialog::title() const
{
    return title_->text();
}

QString UpdateDialog::body() const
{
    return body_->text();
}

// A second call is ignored, so clicking "Update Now" and then dismissing still emits only once.
// The dialog is only hidden; its owner deletes it.
void UpdateDialog::close_(bool updateNow)
{
    if (closed_) {
        return;
    }
    closed_ = true;
    hide();
    Q_EMIT closed(updateNow);
}

} // namespace korvel
