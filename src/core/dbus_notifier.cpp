// SPDX-License-Identifier: MIT
// Linux only; the Windows syntax check reaches this file too.
#ifdef DASHBOARD_HAVE_DBUS
#include "core/dbus_notifier.h"

#include "core/console_log.h"
#include "core/off_ui_thread.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>
#include <QVariantMap>

namespace {
const QString SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString PATH = QStringLiteral("/org/freedesktop/Notifications");
const QString INTERFACE = QStringLiteral("org.freedesktop.Notifications");
const QString DEFAULT_ACTION = QStringLiteral("default");

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, method);
}
} // namespace

DbusNotifier::DbusNotifier(Connect connect, QObject* parent)
    : Notifier(parent), m_connect(std::move(connect)) {
    if (!m_connect)
        m_connect = [] { return QDBusConnection::sessionBus(); };
}

void DbusNotifier::show(const DesktopNotice& notice) {
    switch (m_state) {
    case State::Ready:
        send(notice);
        return;
    case State::Missing:
        emit unavailable(notice);
        return;
    case State::Asking:
        m_waiting << notice;
        return;
    case State::Unasked:
        m_waiting << notice;
        ask();
        return;
    }
}

// What the service can do, asked once; the answer also says whether there is a service at all
// (one started on demand by the bus starts with this call).
void DbusNotifier::ask() {
    m_state = State::Asking;
    // Reaching the bus waits for its answer: not on the UI thread.
    runOffUiThread(
        this, [connect = m_connect] { return std::optional<QDBusConnection>(connect()); },
        [this](std::optional<QDBusConnection> bus) { connected(std::move(*bus)); });
}

void DbusNotifier::connected(QDBusConnection bus) {
    m_bus = std::move(bus);
    if (!m_bus->isConnected()) {
        giveUp(m_bus->lastError().message());
        return;
    }
    m_bus->connect(SERVICE, PATH, INTERFACE, QStringLiteral("ActionInvoked"), this,
                   SLOT(actionInvoked(uint, QString)));
    m_bus->connect(SERVICE, PATH, INTERFACE, QStringLiteral("NotificationClosed"), this,
                   SLOT(notificationClosed(uint, uint)));
    auto* watcher =
        new QDBusPendingCallWatcher(m_bus->asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> reply = *watcher;
        if (reply.isError()) {
            giveUp(reply.error().message());
            return;
        }
        m_markup = reply.value().contains(QStringLiteral("body-markup"));
        m_state = State::Ready;
        for (const DesktopNotice& notice : std::exchange(m_waiting, {}))
            send(notice);
    });
}

void DbusNotifier::giveUp(const QString& reason) {
    m_state = State::Missing;
    consoleLine(QStringLiteral("Benachrichtigungsdienst"), reason);
    for (const DesktopNotice& notice : std::exchange(m_waiting, {}))
        emit unavailable(notice);
}

void DbusNotifier::send(const DesktopNotice& notice) {
    QDBusMessage message = call(QStringLiteral("Notify"));
    const QString icon =
        notice.iconPath.isEmpty() ? QString() : QUrl::fromLocalFile(notice.iconPath).toString();
    QVariantMap hints;
    // The desktop groups the notice under the program's menu entry.
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("com.orvantis.dashboard"));
    // A profile name is plain text, also where the service reads markup.
    const QString body = m_markup ? notice.text.toHtmlEscaped() : notice.text;
    message << QStringLiteral("Dashboard") << uint(0) << icon << notice.title << body
            << QStringList{DEFAULT_ACTION, QStringLiteral("Anzeigen")} << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, notice] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            consoleLine(QStringLiteral("Benachrichtigungsdienst"), reply.error().message());
            emit unavailable(notice);
            return;
        }
        m_shown.insert(reply.value());
    });
}

void DbusNotifier::actionInvoked(uint id, const QString& action) {
    // Other programs' notices come through the same service.
    if (!m_shown.contains(id) || action != DEFAULT_ACTION)
        return;
    emit clicked();
}

void DbusNotifier::notificationClosed(uint id, uint) {
    m_shown.remove(id);
}

#endif
