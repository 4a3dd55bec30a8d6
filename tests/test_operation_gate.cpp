// SPDX-License-Identifier: MIT
// Drops that arrive while an operation is under way (a long copy, a slow keychain write) land once,
// after it, on the real main window.
#include "app/dashboard_app.h"
#include "app/entry_drops.h"
#include "app/link_pages.h"
#include "app/notam_key.h"
#include "app/operation_gate.h"
#include "core/user_folders.h"
#include "support/app_fixture.h"
#include "support/slow_secret_backend.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

QString makeFile(const QString& folder, const QString& name, const QByteArray& content) {
    QDir().mkpath(folder);
    QFile file(folder + "/" + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return file.fileName();
}

QStringList names(const Json& entries) {
    QStringList result;
    if (entries.is_array()) {
        for (const Json& entry : entries)
            result << QString::fromStdString(entry.value("name", std::string()));
    }
    return result;
}

QStringList namesOnDisk(const AppFixture& fixture) {
    const Json disk = fixture.configOnDisk();
    return disk.is_object() ? names(disk["tabs"]["Start"]) : QStringList();
}

// Files dragged from the file manager onto the middle of the window.
void dropFiles(DashboardApp& app, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint at = app.rootWidget()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(app.rootWidget(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(app.rootWidget(), &drop);
}

const QByteArray kConfig =
    R"({"tabs": {"Start": []}, "settings": {"dashboard_name_v21_migrated": true, "last_active_tab": "Start"}})";

} // namespace

class TestOperationGate : public QObject {
    Q_OBJECT

private slots:
    void gateRunsWorkAfterTheOperation() {
        OperationGate gate;
        QStringList ran;
        gate.whenIdle([&] { ran << "sofort"; });
        QCOMPARE(ran, QStringList{"sofort"});
        {
            const OperationGate::Scope outer(gate);
            {
                const OperationGate::Scope inner(gate);
                gate.whenIdle([&] { ran << "erste"; });
            }
            QVERIFY(gate.busy());
            gate.whenIdle([&] { ran << "zweite"; });
            QCoreApplication::processEvents();
            QCOMPARE(ran, QStringList{"sofort"});
        }
        // Not inside the operation's own end, but right after it, in the order of arrival.
        QCOMPARE(ran, QStringList{"sofort"});
        QTRY_COMPARE(ran, (QStringList{"sofort", "erste", "zweite"}));
    }

    void dropsDuringLongCopyLandAfterIt() {
        AppFixture fixture;
        // The native drop hook, and with it the queue's poll, exists on Windows only.
        fixture.platform.windows = true;
        QTemporaryDir outside;
        const QString big = makeFile(outside.path(), "Gross.bin", QByteArray(16 << 20, 'g'));
        const QString queued = makeFile(outside.path(), "klein.txt", "aus der Warteschlange");
        const QString dragged = makeFile(outside.path(), "mittel.txt", "gezogen");
        fixture.writeConfig(kConfig);
        DashboardApp& app = fixture.start();
        app.drops().setCopyProgressDelayMs(0);

        bool copying = false;
        QStringList duringCopy;
        // At the first progress step of the copy: a native drop reaches the queue and a file is
        // dragged onto the window; the event loop then runs for a while, as a slow disk lets it.
        QTimer::singleShot(0, [&] {
            auto* progress = app.rootWidget()->findChild<QProgressDialog*>("copy_progress");
            copying = progress && progress->isVisible();
            app.drops().enqueue({queued});
            dropFiles(app, {dragged});
            QTest::qWait(350); // several polls of the drop queue
            duringCopy = names(*app.linkPages().tabEntries("Start"));
        });
        const int saves = app.config().saveCount();
        app.drops().handle_native_file_drop({big});

        QVERIFY(copying);
        QCOMPARE(duringCopy, QStringList());
        // The copy's own gesture ended with one save of its own entry only.
        QCOMPARE(names(*app.linkPages().tabEntries("Start")), QStringList{"Gross.bin"});
        QCOMPARE(app.config().saveCount() - saves, 1);
        QCOMPARE(namesOnDisk(fixture), QStringList{"Gross.bin"});

        // Then both drops, each once.
        QTRY_COMPARE(namesOnDisk(fixture).size(), 3);
        const QStringList onDisk = namesOnDisk(fixture);
        QCOMPARE(onDisk.first(), QStringLiteral("Gross.bin"));
        QCOMPARE(QSet<QString>(onDisk.begin(), onDisk.end()),
                 (QSet<QString>{"Gross.bin", "klein.txt", "mittel.txt"}));
        QVERIFY(app.drops().queueEmpty());
        QStringList copies =
            QDir(get_tab_documents_dir(fixture.folders, "Start")).entryList(QDir::Files | QDir::Hidden);
        copies.sort();
        QCOMPARE(copies, (QStringList{"Gross.bin", "klein.txt", "mittel.txt"}));
        QVERIFY(fixture.prompts.asked.isEmpty());
    }

    void dropDuringSlowKeychainWriteLandsAfterIt() {
        AppFixture fixture;
        SlowSecretBackend keychain;
        keychain.delayMs = 400;
        KeychainCredentialStore store(std::make_unique<BorrowedSecretBackend>(keychain), 3000);
        fixture.credentialStore = &store;
        fixture.platform.windows = true; // the queue's poll runs where the native hook feeds it
        QTemporaryDir outside;
        const QString queued = makeFile(outside.path(), "klein.txt", "aus der Warteschlange");
        fixture.writeConfig(kConfig);
        DashboardApp& app = fixture.start();
        // The stored key is read after the first frame; the new key replaces it once it is known.
        QTRY_VERIFY(app.notamKey().loaded());

        // A new NOTAM key is saved while a native drop waits in the queue: the poll is due long
        // before the keychain answers.
        app.drops().enqueue({queued});
        const int saves = app.config().saveCount();
        setNotamKey(app, "neuer-schluessel");

        QCOMPARE(app.config().saveCount() - saves, 1);
        QCOMPARE(names(*app.linkPages().tabEntries("Start")), QStringList());
        QVERIFY(store.busy());
        QVERIFY(!keychain.stored.contains("notam_api_key"));
        // Read right after the write: the new key.
        QCOMPARE(store.read("notam_api_key"), std::optional<QString>("neuer-schluessel"));

        QTRY_COMPARE(namesOnDisk(fixture), QStringList{"klein.txt"});
        QTRY_COMPARE(keychain.stored.value("notam_api_key"), QStringLiteral("neuer-schluessel"));
        QCOMPARE(names(*app.linkPages().tabEntries("Start")), QStringList{"klein.txt"});
        QFile file(fixture.configPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("neuer-schluessel"));
        QCOMPARE(keychain.mostInFlight, 1);
    }
};

QTEST_MAIN(TestOperationGate)
#include "test_operation_gate.moc"
