// SPDX-License-Identifier: MIT
#include "core/sudo_askpass.h"

namespace sudo_askpass {

std::optional<QString> promptFromArguments(const QStringList& arguments, bool marked) {
    if (arguments.size() == 2 && arguments.first() == QLatin1String("--askpass"))
        return arguments.at(1);
    // Tested before the marker, so a lone "--askpass" gives an empty prompt even when marked is
    // set, not a prompt reading "--askpass". An empty prompt still means the helper; only nullopt
    // means the dashboard.
    if (arguments.size() == 1 && arguments.first() == QLatin1String("--askpass"))
        return QString();
    if (marked && arguments.size() == 1)
        return arguments.first();
    return std::nullopt;
}

void prepareEnvironment(QProcessEnvironment& environment, const QString& program) {
    environment.insert(QStringLiteral("SUDO_ASKPASS"), program);
    environment.insert(QString::fromLatin1(MARKER_VARIABLE), QStringLiteral("1"));
}

} // namespace sudo_askpass
