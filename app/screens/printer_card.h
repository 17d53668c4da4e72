// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>

class QLabel;

namespace korvel {

class SettingsService;

// The chosen printer, as a list entry that opens the printer settings.
class PrinterCard : public QFrame {
    Q_OBJECT
public:
    explicit PrinterCard(SettingsService& settings, QWidget* parent = nullptr);

    void refresh();
    QString titleText() const;
    QString subtitleText() const;
    // A line in the error colour saying what keeps the printer from printing; hidden when empty.
    void setProblem(const QString& problem);
    QString problemText() const;

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SettingsService& settings_;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* problem_;
};

} // namespace korvel
