// SPDX-License-Identifier: MIT
#pragma once

#include <QRegularExpression>
#include <QString>

// Names of the program's own temporary files and folders. The code that makes them, the next
// start that sweeps up what a killed copy left behind, and the export that leaves them out all
// go by these.
namespace temporary_names {

// A dropped file while it is copied into a tab folder.
inline QString dropCopy(quint32 random) {
    return QStringLiteral(".dashboard-import-%1.part").arg(random, 8, 16, QLatin1Char('0'));
}
inline bool isDropCopy(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^\\.dashboard-import-[0-9a-f]{8}\\.part$"));
    return pattern.match(name).hasMatch();
}

// The folder in the data folder a backup is unpacked into before it is taken over (a
// QTemporaryDir template).
inline const QString IMPORT_STAGING_TEMPLATE = QStringLiteral(".import-XXXXXX");
inline bool isImportStaging(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^\\.import-[A-Za-z0-9]{6}$"));
    return pattern.match(name).hasMatch();
}

// A backup while the ZIP library writes it: "<target>.XXXXXX" beside the target, renamed at the end.
inline bool isUnfinishedExport(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^.+\\.dash\\.[A-Za-z0-9]{6}$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

// The credentials file handed to OpenVPN.
inline QString vpnCredentials(const QString& random) {
    return QStringLiteral("dashboard_openvpn_") + random + QStringLiteral(".txt");
}
inline bool isVpnCredentials(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^dashboard_openvpn_[0-9a-z]+\\.txt$"));
    return pattern.match(name).hasMatch();
}

} // namespace temporary_names
