// SPDX-License-Identifier: MIT
// What the VPN reads from outside: profiles, OpenVPN GUI logs and PowerShell output. No input
// crashes a reader, and a reported missing file is always named by a path.
#include "core/vpn_detection.h"
#include "core/vpn_profiles.h"
#include "fuzz_check.h"
#include "support/fake_platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir folder;
    const QByteArray bytes = fuzzBytes(data, size);
    const QString profile = folder.filePath(QStringLiteral("profil.ovpn"));
    {
        QFile file(profile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    FakePlatform platform;
    platform.home = folder.path();
    for (const bool windows : {false, true}) {
        platform.windows = windows;
        for (const MissingProfileFile& missing : check_vpn_profile_files(profile, platform))
            FUZZ_CHECK(!missing.directive.isEmpty() && !missing.fullPath.isEmpty());
    }
    vpn_profile_needs_credentials(profile);

    const QString text = QString::fromUtf8(bytes);
    logTextIndicatesActive(text);
    judgeGuiConnectLog(text, 10.0, 5.0);
    const QStringList lines = lastNonBlankLines(text, 8);
    FUZZ_CHECK(lines.size() <= 8);
    decodePowerShellOutput(bytes);
    return 0;
}
