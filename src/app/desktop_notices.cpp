// SPDX-License-Identifier: MIT
#include "app/desktop_notices.h"

#include "app/config_document.h"
#include "core/constants.h"
#include "core/helpers.h"
#include "core/notice_settings.h"
#include "core/notifier.h"

#include <QFile>
#include <QWidget>

namespace {
// A key other than the two below comes back unchanged, so its notice starts with the raw key.
QString serviceName(const QString& service) {
    if (service == QLatin1String("nfon"))
        return QStringLiteral("NFON");
    if (service == QLatin1String("aruba"))
        return QStringLiteral("Aruba Central");
    return service;
}
} // namespace

DesktopNotices::DesktopNotices(ConfigDocument& config, Notifier& notifier, QWidget* window, QObject* parent)
    : QObject(parent), m_config(config), m_notifier(notifier), m_window(window) {
    connect(&m_notifier, &Notifier::clicked, this, &DesktopNotices::bringWindowToFront);
}

// Readings of true, false, false, true, false for one service send a notice at the second and the
// fifth: only the step from operational to not operational counts.
void DesktopNotices::serviceStateChanged(const QString& service, const QString& text, bool operational) {
    const auto last = m_operational.constFind(service);
    // A state that was bad already at the start is no news.
    const bool worsened = last != m_operational.constEnd() && *last && !operational;
    // Must follow the comparison, since it overwrites the value that last points to. It runs
    // whether or not a notice goes out, so the baseline stays current even while notices are
    // switched off.
    m_operational.insert(service, operational);
    if (worsened)
        send(serviceName(service) + QStringLiteral(": ") + text);
}

void DesktopNotices::vpnConnectionLost(const QString& profileName) {
    send(QStringLiteral("VPN-Verbindung „%1“ getrennt").arg(profileName));
}

void DesktopNotices::newerVersionFound(const QString& version) {
    if (m_versionsSeen.contains(version))
        return;
    // Recorded before the setting is checked in send, so a version found while notices are off is
    // not announced later in the run.
    m_versionsSeen.insert(version);
    send(QStringLiteral("Neue Version %1 verfügbar").arg(version));
}

void DesktopNotices::autoBackupFailed(const QString& reason) {
    send(QStringLiteral("Automatisches Backup fehlgeschlagen: %1").arg(reason));
}

void DesktopNotices::send(const QString& text) {
    // Read anew for each notice, so a changed setting counts from the next one.
    if (!desktopNoticesEnabled(m_config.config_data()))
        return;
    const QString icon = get_bundled_asset_path(DEFAULT_APP_LOGO_FILE);
    m_notifier.show({QStringLiteral("Dashboard"), text, QFile::exists(icon) ? icon : QString()});
}

void DesktopNotices::bringWindowToFront() {
    // The QPointer turns null once the window is destroyed; a late click then does nothing.
    if (!m_window)
        return;
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    if (m_window->isMinimized())
        m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
