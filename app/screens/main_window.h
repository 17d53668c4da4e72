// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace korvel {

// The top-level window. Its close button does not close it: the click becomes a close
// request that the desktop shell answers (by hiding the window to the tray).
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    static QString title();

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace korvel
