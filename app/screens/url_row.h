// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace korvel {

class MessageBar;

// "<label>: <url>" with a copy button that puts the URL on the clipboard.
class UrlRow : public QWidget {
    Q_OBJECT
public:
    UrlRow(const QString& label, MessageBar& messages, QWidget* parent = nullptr);

    void setUrl(const QString& url);
    QString url() const { return url_; }
    QString labelText() const;
    QToolButton* copyButton() const { return copy_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide_();

    MessageBar& messages_;
    QLabel* label_;
    QLabel* urlLabel_;
    QToolButton* copy_;
    QString url_;
};

} // namespace korvel
