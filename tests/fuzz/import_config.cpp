// SPDX-License-Identifier: MIT
// The configuration inside an imported backup, through the import up to its check: whatever
// "config.json" holds, the import either refuses it with a reason or accepts a document that the
// running program can use, that saves without error and that loads again unchanged.
#include "backup_module.h"
#include "core/backup_rules.h"
#include "core/config_normalize.h"
#include "core/config_store.h"
#include "core/credential_store.h"
#include "fuzz_check.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <array>

namespace {

// Wraps the fuzz input as the configuration member of a hand-built zip and writes it to a
// temporary file. That file then goes through the import's steps, once for each value of the
// windows flag: reading, normalising, key handling and path remapping. A refusal ends the pass and
// must carry a reason. An accepted document must come out of a second normalisation unchanged,
// then survive a save and a reload through a second store.
quint32 crc32(const QByteArray& bytes) {
    // Built on the first call and kept for the life of the process, so later inputs only pay for
    // the lookups.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    // Empty input skips the loop, so the two inversions cancel and the result is 0.
    return crc ^ 0xFFFFFFFFu;
}

void put16(QByteArray& out, quint16 value) {
    char bytes[2];
    // Fixes the byte order whatever the host uses; the archive's number fields all go through
    // these two helpers.
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}
void put32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// A backup as the export writes it, reduced to its configuration: one stored member.
QByteArray backupHolding(const QByteArray& configText) {
    const QByteArray name = BACKUP_CONFIG_MEMBER.toUtf8();
    const quint32 crc = crc32(configText);
    const auto size = quint32(configText.size());
    QByteArray zip;
    put32(zip, 0x04034b50);
    for (const quint16 v : {quint16(20), quint16(0x0800), quint16(0), quint16(0), quint16(0x5821)})
        put16(zip, v);
    put32(zip, crc);
    // Written twice because a stored member takes as many bytes packed as unpacked.
    put32(zip, size);
    put32(zip, size);
    put16(zip, quint16(name.size()));
    put16(zip, 0);
    zip += name + configText;
    // Taken before the directory record's first byte, as the end record needs this offset. The
    // fixed part before the name is 30 bytes, so an 11-byte name and 100 bytes of configuration
    // give 141.
    const auto central = quint32(zip.size());
    put32(zip, 0x02014b50);
    for (const quint16 v :
         {quint16(20), quint16(20), quint16(0x0800), quint16(0), quint16(0), quint16(0x5821)})
        put16(zip, v);
    put32(zip, crc);
    put32(zip, size);
    put32(zip, size);
    put16(zip, quint16(name.size()));
    for (int i = 0; i < 4; ++i)
        put16(zip, 0);
    put32(zip, 0);
    put32(zip, 0);
    zip += name;
    // What the archive grew by since central: 46 fixed bytes plus the name, so 57 for an 11-byte
    // name.
    const auto centralSize = quint32(zip.size()) - central;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 1);
    put16(zip, 1);
    put32(zip, centralSize);
    put32(zip, central);
    put16(zip, 0);
    return zip;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return initialiseWithBackupModule(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Shared by all runs in this process; each run truncates the backup file and clears the folder
    // below.
    static QTemporaryDir home;
    const QString backup = home.filePath(QStringLiteral("import.dash"));
    {
        // The block closes the file, so its bytes are on disk before readImportFile opens it by
        // path.
        QFile file(backup);
        const QByteArray bytes = backupHolding(fuzzBytes(data, size));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                   file.write(bytes) == bytes.size());
    }
    const QString folder = home.filePath(QStringLiteral("Dashboard"));
    for (const bool windows : {false, true}) {
        // Without this, the configuration saved by the first pass would still be there for the
        // second pass to load.
        QDir(folder).removeRecursively();
        FUZZ_CHECK(QDir().mkpath(folder + QStringLiteral("/Dokumente")));
        // Lives for one pass and is removed at its end, also when a refusal continues the loop.
        QTemporaryDir staging(folder + QStringLiteral("/.import-XXXXXX"));
        Result<ImportSource> source = readImportFile(backup, staging.path(), windows);
        if (!source.ok()) {
            FUZZ_CHECK(!source.error().isEmpty());
            continue;
        }
        FUZZ_CHECK(!source->cancelled && source->document.is_object());
        // Moves the document out, so source must not be read for it after this line.
        Result<Json> imported = normalize_imported_config(std::move(source.value().document), windows);
        if (!imported.ok()) {
            FUZZ_CHECK(!imported.error().isEmpty());
            continue;
        }
        Json document = normalize_config(std::move(imported).value(), windows);
        applyImportedNotamKey(document, std::nullopt);
        remap_document_paths_after_import(document, folder + QStringLiteral("/Dokumente"),
                                          [](const QString&) { return false; });
        FUZZ_CHECK(document.is_object() && document.contains("settings") &&
                   document.at("settings").is_object());
        // What the import accepted is what the next start loads.
        FUZZ_CHECK(normalize_config(document, windows) == document);
        MemoryCredentialStore credentials;
        const QString path = folder + QStringLiteral("/dashboard_config.json");
        ConfigStore store(path, credentials);
        // As in the running program: the store is read before the import saves over it.
        Json current = store.load_config();
        store.load_notam_key(current);
        const QString error = store.save_config(document);
        FUZZ_CHECK_WITH(error.isEmpty(), error);
        // A fresh store on the same path has to get its content from the file, not from what the
        // first store holds in memory. It shares the credentials, so whatever the first one put
        // there can be found again.
        ConfigStore again(path, credentials);
        Json loaded = again.load_config();
        again.load_notam_key(loaded);
        FUZZ_CHECK(again.brokenFile().isEmpty());
        // The key is compared as the program reads it: every reader trims it.
        for (Json* config : {&document, &loaded})
            (*config)["settings"]["notam_api_key"] = get_notam_api_key(*config, {}).toStdString();
        if (!windows)
            FUZZ_CHECK_WITH(loaded == document,
                            QStringLiteral("accepted:\n%1\nloaded:\n%2")
                                .arg(QString::fromUtf8(serialize_config(document).left(2000)),
                                     QString::fromUtf8(serialize_config(loaded).left(2000))));
    }
    return 0;
}
