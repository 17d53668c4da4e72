// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStackedWidget>

#include <functional>

namespace korvel {

// The named routes over the home screen: a stack of screens, each pushed by name and closed by
// pop, with a continuation that runs when that screen has closed.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*()>;

    explicit Navigator(QWidget* parent = nullptr);

    void setHome(QWidget* home);
    void addRoute(const QString& name, Factory factory);

    // Opens the named screen on top; `onClosed` runs once it has been closed. Returns the new
    // screen (null for an unknown route, in which case nothing happens).
    QWidget* pushNamed(const QString& name, std::function<void()> onClosed = {});
    // Brings an open screen of the named route to the top instead of opening a second one.
    // Returns it, or null when none is open.
    QWidget* raiseRoute(const QString& name);
    // Closes the top screen; the home screen never closes.
    void pop();
    // Goes back as the top screen's own Back button does: a screen with a requestClose() slot
    // decides (it may ask before dropping unsaved work); any other closes.
    void back();
    // Closes this screen if it is open.
    void close(QWidget* screen);

    QWidget* top() const;
    QString topRoute() const;
    int depth() const { return static_cast<int>(entries_.size()); }

Q_SIGNALS:
    void routeChanged(const QString& route);

private:
    struct Entry {
        QString route;
        QPointer<QWidget> screen;
        std::function<void()> onClosed;
    };

    QHash<QString, Factory> routes_;
    QList<Entry> entries_;
};

} // namespace korvel
