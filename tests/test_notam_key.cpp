// SPDX-License-Identifier: MIT
// When the stored NOTAM key is read: after the first frame, or earlier by whoever shows or uses it,
// and never written or removed by a save that comes before that read.
#include "app/notam_key.h"
#include "dialogs/dashboard_settings_dialog.h"
#include "support/app_fixture.h"
#include "support/dialog_driver.h"
#include "support/file_size_limit.h"
#include "support/slow_secret_backend.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QByteArray kTwoTabs =
    R"({"tabs": {"Start": [], "Zweit": []}, "settings": {"dashboard_name_v21_migrated": true}})";

// A keyring that answers after a while and already holds a key.
struct SlowKeyring {
    SlowSecretBackend backend;
    std::unique_ptr<KeychainCredentialStore> store;

    explicit SlowKeyring(int delayMs) {
        backend.delayMs = delayMs;
        backend.stored.insert(QStringLiteral("notam_api_key"), QStringLiteral("gespeichert-42"));
        store =
            std::make_unique<KeychainCredentialStore>(std::make_unique<BorrowedSecretBackend>(backend), 3000);
    }
};

} // namespace

class TestNotamKey : public QObject {
    Q_OBJECT
private slots:
    void saveBeforeTheReadLeavesTheStoredKey() {
        SlowKeyring keyring(100);
        AppFixture fixture;
        fixture.credentialStore = keyring.store.get();
        fixture.writeConfig(kTwoTabs);
        DashboardApp& app = fixture.start();
        // The start reads nothing from the store.
        QCOMPARE(keyring.backend.started, QStringList());
        QVERIFY(!app.notamKey().loaded());

        // A click on a tab saves; the key field is still empty, which must not remove the key.
        app.select_tab(QStringLiteral("Zweit"));
        QCOMPARE(jtext(fixture.configOnDisk()["settings"]["last_active_tab"]), QStringLiteral("Zweit"));
        QCOMPARE(keyring.backend.started, QStringList());

        // After the first frame the key arrives by itself, read once, and nothing was written.
        QTRY_VERIFY(app.notamKey().loaded());
        QCOMPARE(jtext(app.config_data["settings"]["notam_api_key"]), QStringLiteral("gespeichert-42"));
        QCOMPARE(keyring.backend.started, QStringList{QStringLiteral("read notam_api_key")});
        QCOMPARE(keyring.backend.stored.value("notam_api_key"), QStringLiteral("gespeichert-42"));
        QCOMPARE(jtext(fixture.configOnDisk()["settings"]["notam_api_key"]), QString());

        // From now on a save does bring the store up to date.
        app.config_data["settings"]["notam_api_key"] = "neu-7";
        app.save_config();
        QTRY_COMPARE(keyring.backend.stored.value("notam_api_key"), QStringLiteral("neu-7"));
    }

    // Opened at once after the start, long before the store has answered the read of its own.
    void settingsDialogShowsTheStoredKey() {
        SlowKeyring keyring(250);
        AppFixture fixture;
        fixture.credentialStore = keyring.store.get();
        fixture.writeConfig(kTwoTabs);
        DashboardApp& app = fixture.start();
        QVERIFY(!app.notamKey().loaded());
        QString shownKey;
        bool shown = false;
        whenShown<QDialog>([&](QDialog* dialog) {
            shown = true;
            shownKey = dialog->findChild<QLineEdit*>(QStringLiteral("notam_key_edit"))->text();
            dialog->findChild<QPushButton*>(QStringLiteral("close_button"))->click();
        });
        app.open_settings();
        QVERIFY(shown);
        QCOMPARE(shownKey, QStringLiteral("gespeichert-42"));
        QVERIFY(app.notamKey().loaded());
        // The read the dialog waited for is the only one, also once the deferred read is due.
        QTest::qWait(400);
        QCOMPARE(keyring.backend.started, QStringList{QStringLiteral("read notam_api_key")});
        QCOMPARE(keyring.backend.stored.value("notam_api_key"), QStringLiteral("gespeichert-42"));
    }

    // A key still in the file in clear moves at load, without waiting for the first frame.
    void plainTextKeyMovesAtLoad() {
        SlowKeyring keyring(100);
        AppFixture fixture;
        fixture.credentialStore = keyring.store.get();
        fixture.writeConfig(R"({"tabs": {"Start": []}, "settings": {"notam_api_key": "aus-der-datei"}})");
        DashboardApp& app = fixture.start();
        QVERIFY(app.notamKey().loaded());
        QCOMPARE(jtext(app.config_data["settings"]["notam_api_key"]), QStringLiteral("aus-der-datei"));
        QCOMPARE(jtext(fixture.configOnDisk()["settings"]["notam_api_key"]), QString());
        QFile file(fixture.configPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("aus-der-datei"));
        QTRY_COMPARE(keyring.backend.stored.value("notam_api_key"), QStringLiteral("aus-der-datei"));
        QVERIFY(!keyring.backend.started.contains(QStringLiteral("read notam_api_key")));
    }

    // When the file cannot be rewritten without the key, the user is told, as for every save.
    void plainTextKeyThatCannotBeMovedIsReported() {
#ifdef Q_OS_UNIX
        AppFixture fixture;
        const QByteArray content =
            R"({"tabs": {"Start": []}, "settings": {"notam_api_key": "aus-der-datei"}})";
        fixture.writeConfig(content);
        // The rewrite fails part-way, like on a full disk.
        withFileSizeLimit(100, [&] { fixture.start(); });
        DashboardApp& app = *fixture.app;

        QCOMPARE(fixture.prompts.asked.size(), 1);
        const ScriptedPrompts::Asked& asked = fixture.prompts.asked.first();
        QCOMPARE(asked.kind, QStringLiteral("error"));
        QCOMPARE(asked.title, QStringLiteral("Speichern fehlgeschlagen"));
        QVERIFY2(asked.text.contains(fixture.configPath()), qPrintable(asked.text));
        QCOMPARE(asked.parent, app.root);
        // The old file stays as it was; the key is usable and in the store.
        QFile file(fixture.configPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        QCOMPARE(jtext(app.config_data["settings"]["notam_api_key"]), QStringLiteral("aus-der-datei"));
        QCOMPARE(fixture.credentials.read(QStringLiteral("notam_api_key")),
                 std::optional<QString>(QStringLiteral("aus-der-datei")));
#else
        QSKIP("needs a file size limit");
#endif
    }
};

QTEST_MAIN(TestNotamKey)
#include "test_notam_key.moc"
