// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class ConfigDocument;
class Notifier;
class QWidget;

// Decides which events become desktop notices and sends them: a status light that turns from
// operational to a worse state (the first reading of each light is only the baseline), a VPN
// connection lost, a newer version (once per version and run), a failed automatic backup. Nothing is sent
// while the setting "Benachrichtigungen anzeigen" is off. A click on a notice brings window to the front.
class DesktopNotices : public QObject {
    Q_OBJECT
public:
    DesktopNotices(ConfigDocument& config, Notifier& notifier, QWidget* window, QObject* parent = nullptr);

    // service: "nfon" or "aruba"; text: what its box now shows.
    void serviceStateChanged(const QString& service, const QString& text, bool operational);
    void vpnConnectionLost(const QString& profileName);
    void newerVersionFound(const QString& version);
    void autoBackupFailed(const QString& reason);

private:
    void send(const QString& text);
    void bringWindowToFront();

    ConfigDocument& m_config;
    Notifier& m_notifier;
    QPointer<QWidget> m_window;
    QHash<QString, bool> m_operational; // by service, from its last reading
    QSet<QString> m_versionsSeen;
};
