// SPDX-License-Identifier: MIT
#include "ui/desktop_notifier.h"

#include "ui/tray_notifier.h"

#ifdef DASHBOARD_HAVE_DBUS
#include "core/dbus_notifier.h"
#include "core/fallback_notifier.h"
#endif

// Chooses the notifier at build time. With D-Bus the tray notifier is handed over as a factory
// function, not as a finished object.
std::unique_ptr<Notifier> makeDesktopNotifier() {
#ifdef DASHBOARD_HAVE_DBUS
    return std::make_unique<FallbackNotifier>(std::make_unique<DbusNotifier>(),
                                              [] { return std::make_unique<TrayNotifier>(); });
#else
    return std::make_unique<TrayNotifier>();
#endif
}
