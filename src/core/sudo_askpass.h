// SPDX-License-Identifier: MIT
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

// The program doubles as sudo's password helper. sudo runs the helper named in SUDO_ASKPASS with
// its prompt as the only argument, so the sudo process also carries a marker that tells this
// program, started that way, that it is the helper and not the dashboard.
namespace sudo_askpass {

inline constexpr char MARKER_VARIABLE[] = "DASHBOARD_ASKPASS";

// The prompt to show when the arguments (without the program name) ask for the helper:
// "--askpass <prompt>", or sudo's single prompt argument while the marker is set. nullopt: the
// dashboard itself is meant.
std::optional<QString> promptFromArguments(const QStringList& arguments, bool marked);

// Makes a sudo started with this environment ask for its password through program.
void prepareEnvironment(QProcessEnvironment& environment, const QString& program);

} // namespace sudo_askpass
