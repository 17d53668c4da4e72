// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/printer_profile.h"

#include <QFrame>
#include <QList>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace korvel {

// The printer's head and mechanism: a short list of common heads (or dots and dpi of one's
// own), how the receipt ends (cut, feed), heads without GS v 0, and the cash drawer.
class HeadProfileCard : public QFrame {
    Q_OBJECT
public:
    struct CommonHead {
        QString label;
        int dots;
        int dpi;
    };
    // The heads shops have, for the paper: their labels say the printable width.
    static QList<CommonHead> commonHeads(PaperWidth paper);

    explicit HeadProfileCard(QWidget* parent = nullptr);

    // Shows a profile for a paper width; emits nothing.
    void setProfile(const PrinterProfile& profile, PaperWidth paper);
    PrinterProfile profile() const;

    QComboBox* headChoice() const { return head_; }
    QSpinBox* dotsField() const { return dots_; }
    QSpinBox* dpiField() const { return dpi_; }
    QComboBox* cutChoice() const { return cut_; }
    QSpinBox* feedField() const { return feed_; }
    QCheckBox* bitImageBox() const { return bitImage_; }
    QCheckBox* drawerBox() const { return drawer_; }
    QComboBox* drawerPinChoice() const { return pin_; }

Q_SIGNALS:
    // The user changed something.
    void edited();

private:
    void showOwnSize_();

    PaperWidth paper_ = PaperWidth::mm80;
    PrinterProfile shown_;
    QComboBox* head_;
    QWidget* ownSize_;
    QSpinBox* dots_;
    QSpinBox* dpi_;
    QComboBox* cut_;
    QSpinBox* feed_;
    QCheckBox* bitImage_;
    QCheckBox* drawer_;
    QComboBox* pin_;
    bool filling_ = false;
};

} // namespace korvel
