// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/navigator.h"

namespace korvel {

Navigator::Navigator(QWidget* parent)
    : QStackedWidget(parent)
{
}

void Navigator::setHome(QWidget* home)
{
    // Home goes to index 0, beneath every pushed screen. The current index moves to the last
    // widget, which is home only while nothing is pushed.
    insertWidget(0, home);
    setCurrentIndex(count() - 1);
}

void Navigator::addRoute(const QString& name, Factory factory)
{
    routes_.insert(name, std::move(factory));
}

QWidget* Navigator::pushNamed(const QString& name, std::function<void()> onClosed)
{
    const auto route = routes_.constFind(name);
    if (route == routes_.constEnd()) {
        return nullptr;
    }
    // The factory runs on every push, so pushing a route twice gives two separate screens.
    QWidget* screen = (*route)();
    entries_.append(Entry{name, screen, std::move(onClosed)});
    addWidget(screen);
    setCurrentWidget(screen);
    screen->setFocus();
    Q_EMIT routeChanged(name);
    return screen;
}

QWidget* Navigator::raiseRoute(const QString& name)
{
    // Searches from the top, so the most recent screen of the route is the one raised. Entries
    // whose screen is already gone (null QPointer) are skipped.
    for (qsizetype i = entries_.size() - 1; i >= 0; --i) {
        if (entries_.at(i).route != name || !entries_.at(i).screen) {
            continue;
        }
        entries_.move(i, entries_.size() - 1);
        QWidget* screen = entries_.last().screen;
        // The stack shows its last widget; keep the widget order the same as the entries'.
        removeWidget(screen);
        addWidget(screen);
        setCurrentWidget(screen);
        Q_EMIT routeChanged(name);
        return screen;
    }
    return nullptr;
}

void Navigator::pop()
{
    if (!entries_.isEmpty()) {
        // With no entries only home is showing, so there is nothing to close.
        close(entries_.last().screen);
    }
}

void Navigator::back()
{
    QWidget* screen = entries_.isEmpty() ? nullptr : entries_.last().screen.data();
    // The slot is looked up by its signature at run time and called by name, so any screen class
    // can opt in just by declaring a requestClose() slot.
    if (screen != nullptr && screen->metaObject()->indexOfSlot("requestClose()") >= 0) {
        QMetaObject::invokeMethod(screen, "requestClose");
        return;
    }
    pop();
}

void Navigator::close(QWidget* screen)
{
    for (qsizetype i = entries_.size() - 1; i >= 0; --i) {
        if (entries_.at(i).screen != screen) {
            continue;
        }
        // The entry leaves the list before onClosed runs, so the continuation sees the new top and
        // may push another screen.
        Entry entry = entries_.takeAt(i);
        if (entry.screen) {
            removeWidget(entry.screen);
            // Later, so a screen may close itself from inside one of its own handlers.
            entry.screen->deleteLater();
        }
        // Shows whatever is now last: the screen below, or home.
        setCurrentIndex(count() - 1);
        // When the stack is empty this reports "/".
        Q_EMIT routeChanged(topRoute());
        if (entry.onClosed) {
            entry.onClosed();
        }
        return;
    }
}

QWidget* Navigator::top() const
{
    return currentWidget();
}

QString Navigator::topRoute() const
{
    return entries_.isEmpty() ? QStringLiteral("/") : entries_.last().route;
}

} // namespace korvel
