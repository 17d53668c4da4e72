// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QStringList>

class QLabel;
class QPushButton;

namespace korvel {

// A question asked in the screen itself, above the content, with its answers as buttons: it
// neither blocks the window nor covers the screen's own buttons.
class InlineQuestion : public QFrame {
    Q_OBJECT
public:
    explicit InlineQuestion(QWidget* parent = nullptr);

    // Shows the question; each answer becomes a button, the first one the default.
    void ask(const QString& text, const QStringList& answers);
    void dismiss();

    QString text() const;
    QList<QPushButton*> buttons() const { return buttons_; }
    // The button of an answer, or null.
    QPushButton* button(const QString& answer) const;

Q_SIGNALS:
    void answered(const QString& answer);

private:
    QLabel* text_;
    QWidget* row_;
    QList<QPushButton*> buttons_;
};

} // namespace korvel
