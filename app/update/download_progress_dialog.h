// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/update/modal_overlay.h"

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace korvel {

// Shows the download: a bar with the fraction (or moving without one while the size is
// unknown), the percentage, and "Cancel". Neither a click outside nor Escape closes it.
class DownloadProgressDialog : public ModalOverlay {
    Q_OBJECT
public:
    explicit DownloadProgressDialog(QWidget* window);

    // None: still connecting, or the server gave no size.
    void setProgress(std::optional<double> fraction);

    static QString statusFor(std::optional<double> fraction);

    QString status() const;
    QProgressBar* bar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }

Q_SIGNALS:
    // "Cancel" was pressed; the dialog has already closed.
    void cancelled();

private:
    QProgressBar* bar_;
    QLabel* status_;
    QPushButton* cancel_;
};

} // namespace korvel
