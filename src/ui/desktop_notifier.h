// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

class Notifier;

// The program's way to desktop notices: the desktop's notification service on the session bus where
// the build has D-Bus (Linux), falling back to the tray when the service is not there; the tray
// elsewhere.
std::unique_ptr<Notifier> makeDesktopNotifier();
