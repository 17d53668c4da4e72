#pragma once

#include "app/models/print_result.h"

#include <QFrame>

namespace korvel {

// One installed printer in the list; the selected one is drawn in the primary colour with a
// check mark.
class DeviceTile : public QFrame {
    Q_OBJECT
public:
    DeviceTile(PrinterDevice device, bool selected, QWidget* parent = nullptr);

    const PrinterDevice& device() const { return device_; }
    bool isSelected() const { return selected_; }
    QString nameText() const;

Q_SIGNALS:
    void tapped(const korvel::PrinterDevice& device);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PrinterDevice device_;
    bool selected_;
};

} // namespace korvel
