// SPDX-License-Identifier: MIT
// The service overrides file: whatever it holds, every service keeps an http or https base with a
// host and no trailing slash, addresses built on it keep that host, and every name the file gives
// is either taken, or reported as unknown or unusable, never both and never silently dropped.
#include "core/service_addresses.h"
#include "fuzz_check.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dienste.json"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                   file.write(fuzzBytes(data, size)) == qint64(size));
    }
    ServiceAddresses addresses;
    const ServiceAddresses::OverridesResult result = addresses.applyOverridesFile(path);
    if (!result.error.isEmpty())
        FUZZ_CHECK(result.unknownNames.isEmpty() && result.badAddresses.isEmpty());

    const QSet<QString> unknown(result.unknownNames.begin(), result.unknownNames.end());
    for (const QString& name : result.unknownNames)
        FUZZ_CHECK_WITH(!ServiceAddresses::serviceNamed(name), name);
    for (const QString& name : result.badAddresses)
        FUZZ_CHECK_WITH(ServiceAddresses::serviceNamed(name) && !unknown.contains(name), name);

    for (const Service service : ServiceAddresses::allServices()) {
        const QUrl base = addresses.base(service);
        const QString scheme = base.scheme().toLower();
        FUZZ_CHECK_WITH((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                            !base.host().isEmpty() && base.isValid(),
                        base.toString());
        FUZZ_CHECK_WITH(!base.path().endsWith(QLatin1Char('/')), base.toString());
        const QUrl built = addresses.url(service, QStringLiteral("/json/"));
        FUZZ_CHECK_WITH(built.isValid() && built.host() == base.host() && built.scheme().toLower() == scheme,
                        built.toString());
    }
    return 0;
}
