// SPDX-License-Identifier: MIT
// When the stored NOTAM key is read: after the first frame, or earlier by whoever shows or uses it,
// and never written or removed by a save that comes before that read.
#include "app/notam_key.h"
#include "app/tab_strip.h"
#include "dialogs/dashboard_settings_dialog.h"
#include "support/app_fixture.h"
#include "support/dialog_driver.h"
#include "support/file_size_limit.h"
#include "support/slow_secret_backend.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QByteArray kTwoTabs =
    R"({"tabs": {"Start": [], "Zweit": []}, "settings": {"dashboard_name_v21_migrated": true}})";

const QString kKeptInFileHint = QString::fromUtf8(
    "Der API-Key bleibt in der Konfigurationsdatei, weil kein Schlüsselbund geantwortet hat.");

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

// A keyring that turns every write down (failure set) or never answers (empty failure).
struct NoKeyring {
    SlowSecretBackend backend;
    std::unique_ptr<KeychainCredentialStore> store;

    explicit NoKeyring(const QString& failure) {
        backend.delayMs = 10;
        backend.failure = failure;
        backend.answers = !failure.isEmpty();
        store =
            std::make_unique<KeychainCredentialStore>(std::make_unique<BorrowedSecretBackend>(backend), 100);
    }
};

void noKeyringRows() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("store refuses") << QStringLiteral("Zugriff verweigert");
    QTest::newRow("store does not answer") << QString();
}

QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens the settings, lets act work on the NOTAM page, closes them.
void onNotamPage(DashboardApp& app, const std::function<void(QDialog*)>& act) {
    bool shown = false;
    whenShown<QDialog>([&](QDialog* dialog) {
        shown = true;
        act(dialog);
        dialog->findChild<QPushButton*>(QStringLiteral("close_button"))->click();
    });
    app.open_settings();
    QVERIFY(shown);
}

QLabel* keptInFileHint(QDialog* dialog) {
    return dialog->findChild<QLabel*>(QStringLiteral("notam_key_in_file_hint"));
}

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
        app.tabs().select_tab(QStringLiteral("Zweit"));
        QCOMPARE(jtext(fixture.configOnDisk()["settings"]["last_active_tab"]), QStringLiteral("Zweit"));
        QCOMPARE(keyring.backend.started, QStringList());

        // After the first frame the key arrives by itself, read once, and nothing was written.
        QTRY_VERIFY(app.notamKey().loaded());
        QCOMPARE(jtext(app.config().config_data().at("settings").at("notam_api_key")),
                 QStringLiteral("gespeichert-42"));
        QCOMPARE(keyring.backend.started, QStringList{QStringLiteral("read notam_api_key")});
        QCOMPARE(keyring.backend.stored.value("notam_api_key"), QStringLiteral("gespeichert-42"));
        QCOMPARE(jtext(fixture.configOnDisk()["settings"]["notam_api_key"]), QString());

        // From now on a save does bring the store up to date.
        setNotamKey(app, "neu-7");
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

    // A key still in the file in clear is handed to the store at load, without waiting for the
    // first frame, and leaves the file once the store has taken it.
    void plainTextKeyMovesAtLoad() {
        // Slow enough that a sanitised start on a busy machine is over before the store answers.
        SlowKeyring keyring(2000);
        AppFixture fixture;
        fixture.credentialStore = keyring.store.get();
        const QByteArray content =
            R"({"tabs": {"Start": []}, "settings": {"notam_api_key": "aus-der-datei"}})";
        fixture.writeConfig(content);
        DashboardApp& app = fixture.start();
        QVERIFY(app.notamKey().loaded());
        QCOMPARE(jtext(app.config().config_data().at("settings").at("notam_api_key")),
                 QStringLiteral("aus-der-datei"));
        QCOMPARE(keyring.backend.started, QStringList{QStringLiteral("write notam_api_key=aus-der-datei")});
        // Until the store has answered, the file is the key's only copy.
        QCOMPARE(fileText(fixture.configPath()), content);
        QTRY_COMPARE_WITH_TIMEOUT(keyring.backend.stored.value("notam_api_key"),
                                  QStringLiteral("aus-der-datei"), 10000);
        QTRY_COMPARE(jtext(fixture.configOnDisk()["settings"]["notam_api_key"]), QString());
        QVERIFY(!fileText(fixture.configPath()).contains("aus-der-datei"));
        QVERIFY(!app.notamKey().keptInFile());
        QVERIFY(!keyring.backend.started.contains(QStringLiteral("read notam_api_key")));
        onNotamPage(app, [](QDialog* dialog) { QVERIFY(keptInFileHint(dialog)->isHidden()); });
    }

    // When the file cannot be rewritten without the key, the user is told, as for every save.
    void plainTextKeyThatCannotBeMovedIsReported() {
#ifdef Q_OS_UNIX
        AppFixture fixture;
        const QByteArray content =
            R"({"tabs": {"Start": []}, "settings": {"notam_api_key": "aus-der-datei"}})";
        fixture.writeConfig(content);
        // The rewrite after the store took the key fails part-way, like on a full disk.
        withFileSizeLimit(100, [&] {
            fixture.start();
            QTRY_COMPARE(fixture.prompts.asked.size(), 1);
        });
        DashboardApp& app = *fixture.app;

        const ScriptedPrompts::Asked& asked = fixture.prompts.asked.first();
        QCOMPARE(asked.kind, QStringLiteral("error"));
        QCOMPARE(asked.title, QStringLiteral("Speichern fehlgeschlagen"));
        QVERIFY2(asked.text.contains(fixture.configPath()), qPrintable(asked.text));
        QCOMPARE(asked.parent, app.rootWidget());
        // The old file stays as it was; the key is usable and in the store.
        QCOMPARE(fileText(fixture.configPath()), content);
        QCOMPARE(jtext(app.config().config_data().at("settings").at("notam_api_key")),
                 QStringLiteral("aus-der-datei"));
        QCOMPARE(fixture.credentials.read(QStringLiteral("notam_api_key")),
                 std::optional<QString>(QStringLiteral("aus-der-datei")));
#else
        QSKIP("needs a file size limit");
#endif
    }

    // With no store to take it, the key from the file is never removed from it: it is still
    // there after a restart, and the NOTAM page says where it is kept.
    void keyFromFileStaysWithoutStore_data() {
        noKeyringRows();
    }
    void keyFromFileStaysWithoutStore() {
        QFETCH(QString, failure);
        AppFixture fixture;
        const QByteArray content =
            R"({"tabs": {"Start": []}, "settings": {"dashboard_name_v21_migrated": true, "notam_api_key": "aus-der-datei"}})";
        fixture.writeConfig(content);
        {
            NoKeyring keyring(failure);
            fixture.credentialStore = keyring.store.get();
            DashboardApp& app = fixture.start();
            QTRY_VERIFY(!keyring.store->busy());
            QVERIFY(app.notamKey().keptInFile());
            // Saves in between keep it in the file.
            app.tabs().select_tab(QStringLiteral("Start"));
            QCOMPARE(jtext(fixture.configOnDisk()["settings"]["notam_api_key"]),
                     QStringLiteral("aus-der-datei"));
            onNotamPage(app, [](QDialog* dialog) {
                QLabel* hint = keptInFileHint(dialog);
                QVERIFY(!hint->isHidden());
                QCOMPARE(hint->text(), kKeptInFileHint);
            });
            QVERIFY(fixture.prompts.asked.isEmpty());
            fixture.stop();
        }
        NoKeyring keyring(failure);
        fixture.credentialStore = keyring.store.get();
        DashboardApp& app = fixture.start();
        QCOMPARE(jtext(app.config().config_data().at("settings").at("notam_api_key")),
                 QStringLiteral("aus-der-datei"));
        QTRY_VERIFY(!keyring.store->busy());
        QCOMPARE(jtext(fixture.configOnDisk()["settings"]["notam_api_key"]), QStringLiteral("aus-der-datei"));
        fixture.stop();
    }

    // A key entered on the NOTAM page reaches the file only when no store takes it.
    void enteredKeyGoesToFileOnlyWithoutStore_data() {
        noKeyringRows();
        QTest::newRow("store takes it") << QString("-");
    }
    void enteredKeyGoesToFileOnlyWithoutStore() {
        QFETCH(QString, failure);
        const bool storeTakesIt = failure == "-";
        SlowKeyring slow(20);
        NoKeyring none(failure);
        AppFixture fixture;
        fixture.credentialStore = storeTakesIt ? slow.store.get() : none.store.get();
        fixture.writeConfig(kTwoTabs);
        DashboardApp& app = fixture.start();
        bool hiddenBefore = false;
        bool shownAfter = false;
        QByteArray onDiskRightAfterSave;
        onNotamPage(app, [&](QDialog* dialog) {
            QLabel* hint = keptInFileHint(dialog);
            hiddenBefore = hint->isHidden();
            auto* keyEdit = dialog->findChild<QLineEdit*>(QStringLiteral("notam_key_edit"));
            keyEdit->setText(QStringLiteral("neu-im-dialog"));
            dialog->findChild<QPushButton*>(QStringLiteral("notam_save_button"))->click();
            onDiskRightAfterSave = fileText(fixture.configPath());
            // The page follows the store's answer while it is open.
            KeychainCredentialStore& store = storeTakesIt ? *slow.store : *none.store;
            QTRY_VERIFY(!store.busy());
            if (!storeTakesIt)
                QTRY_VERIFY(!hint->isHidden());
            shownAfter = !hint->isHidden();
        });
        QVERIFY(hiddenBefore);
        QVERIFY(!onDiskRightAfterSave.contains("neu-im-dialog"));
        QCOMPARE(shownAfter, !storeTakesIt);
        QCOMPARE(app.notamKey().keptInFile(), !storeTakesIt);
        QCOMPARE(jtext(fixture.configOnDisk()["settings"]["notam_api_key"]),
                 storeTakesIt ? QString() : QStringLiteral("neu-im-dialog"));
        QCOMPARE(slow.backend.stored.value("notam_api_key"),
                 storeTakesIt ? QStringLiteral("neu-im-dialog") : QStringLiteral("gespeichert-42"));

        // "Leeren" takes it out of the file again, and the line goes.
        bool hiddenAfterClear = false;
        onNotamPage(app, [&](QDialog* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("notam_clear_button"))->click();
            hiddenAfterClear = keptInFileHint(dialog)->isHidden();
        });
        QVERIFY(hiddenAfterClear);
        QCOMPARE(jtext(fixture.configOnDisk()["settings"]["notam_api_key"]), QString());
        QVERIFY(!fileText(fixture.configPath()).contains("neu-im-dialog"));
    }
};

QTEST_MAIN(TestNotamKey)
#include "test_notam_key.moc"
