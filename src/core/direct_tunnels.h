// SPDX-License-Identifier: MIT
#pragma once

#include "core/running_processes.h"
#include "core/vpn_profiles.h"

#include <QList>
#include <optional>

// A direct OpenVPN connection found running for a listed profile, for example one started before
// the program was last closed (outside Windows, where it runs through sudo).
struct DirectTunnel {
    int profileIndex = -1;
    RunningProcess openvpn;
    // The outermost sudo running it whose real user is ours: it passes a signal on to OpenVPN.
    std::optional<RunningProcess> owner;
};

// The running OpenVPN processes started with "--config <profile>" for one of the profiles (the
// first profile that names it wins). OpenVPN is a process named "openvpn" or like openvpnProgram
// (possibly a script under its interpreter); sudo's own command line, which names OpenVPN after
// "sudo", is not the tunnel.
QList<DirectTunnel> findDirectTunnels(const QList<VpnProfile>& profiles,
                                      const QList<RunningProcess>& processes, const QString& openvpnProgram,
                                      qint64 ourUid);
