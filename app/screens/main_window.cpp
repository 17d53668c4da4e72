// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/main_window.h"

#include <QCloseEvent>

namespace korvel {

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(title());
}

QString MainWindow::title()
{
    return QStringLiteral("Korvel Print");
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open; what happens next is left to whatever is connected
    // to closeRequested.
    event->ignore();
    Q_EMIT closeRequested();
}

} // namespace korvel
