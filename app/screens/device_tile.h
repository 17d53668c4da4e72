// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/print_result.h"

#include <QFrame>

namespace korvel {

// One installed printer in the list; the selected one is drawn in the primary colour with a
// check mark.
class DeviceTile : public QFrame {
    Q_OBJECT
public:
    // problem: what keeps the printer from printing, shown under its name; empty for none.
    DeviceTile(PrinterDevice device, bool selected, const QString& problem = {}, QWidget* parent = nullptr);

    const PrinterDevice& device() const { return device_; }
    bool isSelected() const { return selected_; }
    // The printer's description when it has one, else its name.
    QString nameText() const;
    // The queue's name beneath the description; empty when the name is all there is.
    QString queueText() const;
    QString problemText() const { return problem_; }

Q_SIGNALS:
    void tapped(const korvel::PrinterDevice& device);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PrinterDevice device_;
    bool selected_;
    QString problem_;
};

} // namespace korvel
