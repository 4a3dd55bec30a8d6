// SPDX-License-Identifier: MIT
#pragma once

#include "core/notifier.h"

#include <QDBusConnection>
#include <QList>
#include <QSet>
#include <functional>
#include <optional>

// Notices through the desktop's notification service (org.freedesktop.Notifications) on the session
// bus. The bus is reached at the first notice, not at start; a bus or service that is not there
// hands every notice back as unavailable. A click on a notice (its default action) is clicked().
class DbusNotifier final : public Notifier {
    Q_OBJECT
public:
    using Connect = std::function<QDBusConnection()>;
    // connect: the bus to use, asked for once; the session bus by default.
    explicit DbusNotifier(Connect connect = {}, QObject* parent = nullptr);

    void show(const DesktopNotice& notice) override;

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    enum class State { Unasked, Asking, Ready, Missing };
    void ask();
    void connected(QDBusConnection bus);
    void send(const DesktopNotice& notice);
    void giveUp(const QString& reason);

    Connect m_connect;
    std::optional<QDBusConnection> m_bus;
    State m_state = State::Unasked;
    bool m_markup = false; // the service reads the body as markup
    QList<DesktopNotice> m_waiting;
    QSet<uint> m_shown; // our notices still on screen
};
