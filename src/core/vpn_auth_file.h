// SPDX-License-Identifier: MIT
#pragma once

#include "core/result.h"

#include <QString>

// The temporary credentials file handed to OpenVPN ("--auth-user-pass"): user name and password,
// one per line. Created exclusively and readable by its owner only from its first byte; removed at
// every end of a connection and, should the program end while it exists, on the way out (normal
// exit, SIGTERM, SIGINT).
namespace vpn_auth_file {

// Writes a new file "dashboard_openvpn_<random>.txt" in folder; its path.
Result<QString> create(const QString& folder, const QString& userName, const QString& password);
// Deletes the file (if it exists) and forgets it; a failure when it could not be deleted.
Result<> remove(const QString& path);
// Deletes every file created and not removed yet, as the exit handlers do; for an end that skips them.
void removeAllPendingNow();
// The files created and not removed yet, as the exit handlers see them (for tests).
int pendingCount();

} // namespace vpn_auth_file
