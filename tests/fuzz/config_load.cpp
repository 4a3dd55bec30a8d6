// SPDX-License-Identifier: MIT
// The load path: whatever the file holds, loading writes nothing and gives a document that saves
// without error; once the store has taken a key found in the file, the file holds no NOTAM key;
// and loading it again (with the stored key read) gives the same document.
#include "core/config_store.h"
#include "core/credential_store.h"
#include "fuzz_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The store answers from the event loop.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Dashboard"));
    QDir(folder).removeRecursively();
    FUZZ_CHECK(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/dashboard_config.json");
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(fuzzBytes(data, size)) == qint64(size));
    }

    MemoryCredentialStore credentials;
    const auto fixedClock = [] { return QDateTime(QDate(2024, 5, 17), QTime(9, 30)); };
    ConfigStore store(path, credentials);
    store.setClock(fixedClock);
    const Json loaded = store.load_config();
    FUZZ_CHECK(loaded.is_object() && loaded.contains("settings"));
    {
        // Until a store has taken a key found in the file, the file is its only copy.
        QFile unchanged(path);
        FUZZ_CHECK(unchanged.open(QIODevice::ReadOnly) && unchanged.readAll() == fuzzBytes(data, size));
    }
    int rewrites = 0;
    store.setKeyPlaceChanged([&] { ++rewrites; });
    const bool keyInFile = store.notamKeyInFile();
    FUZZ_CHECK(keyInFile == !loaded.at("settings").at("notam_api_key").get_ref<const std::string&>().empty());
    QCoreApplication::processEvents();
    // This store takes every key: the file is to be written without it.
    FUZZ_CHECK(!store.notamKeyInFile() && rewrites == (keyInFile ? 1 : 0));
    const QString error = store.save_config(loaded);
    FUZZ_CHECK_WITH(error.isEmpty(), error);

    QFile written(path);
    FUZZ_CHECK(written.open(QIODevice::ReadOnly));
    const std::optional<Json> onDisk = parseConfigText(written.readAll());
    FUZZ_CHECK(onDisk.has_value());
    FUZZ_CHECK(onDisk->at("settings").value("notam_api_key", Json()) == "");

    ConfigStore again(path, credentials);
    Json reloaded = again.load_config();
    FUZZ_CHECK(again.brokenFile().isEmpty());
    // The key moved into the store comes back with the read that follows the load.
    again.load_notam_key(reloaded);
    const QByteArray first = serialize_config(loaded);
    const QByteArray second = serialize_config(reloaded);
    FUZZ_CHECK_WITH(reloaded == loaded && second == first,
                    QStringLiteral("first load:\n%1\nsecond load:\n%2")
                        .arg(QString::fromUtf8(first.left(2000)), QString::fromUtf8(second.left(2000))));
    return 0;
}
