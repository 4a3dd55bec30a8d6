// SPDX-License-Identifier: MIT
// Where OpenVPN and OpenVPN GUI are looked for, in which order, and what a saved path counts for.
#include "core/openvpn_search.h"
#include "support/fake_platform.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class OpenVpnSearchTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    FakePlatform m_windows;

    QString p(const QString& relative) const { return m_dir->filePath(relative); }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_windows = FakePlatform();
        m_windows.windows = true;
        m_windows.env.insert("PATH", p("path1") + ";" + p("path2"));
        m_windows.env.insert("ProgramFiles", p("PF"));
        m_windows.env.insert("ProgramW6432", p("PW"));
        m_windows.env.insert("LOCALAPPDATA", p("LA"));
        QDir().mkpath(p("PF/OpenVPN Connect"));
        QDir().mkpath(p("PF/openvpn-alt"));
        QDir().mkpath(p("PF/Other"));
        QDir().mkpath(p("PW"));
        writeFile(p("registry/openvpn.exe"), "x");
        m_windows.registry.insert(HKLM + APP_PATHS_KEY + "openvpn.exe|Default", p("registry/openvpn.exe"));
        m_windows.registry.insert(HKCU + APP_PATHS_KEY + "openvpn.exe|Default", "  ");
        m_windows.registry.insert(HKLM + "SOFTWARE\\OpenVPN|install_path", p("install"));
    }

    void openVpnCandidatesInOrder() {
        writeFile(p("path2/openvpn.exe"), "x");
        QStringList expected{p("path2/openvpn.exe"),
                             p("registry/openvpn.exe"),
                             p("install/bin/openvpn.exe"),
                             p("install/openvpn.exe"),
                             "C:\\Program Files\\OpenVPN\\bin\\openvpn.exe",
                             "C:\\Program Files (x86)\\OpenVPN\\bin\\openvpn.exe",
                             p("PF/OpenVPN/bin/openvpn.exe"),
                             p("PF/OpenVPN/openvpn.exe")};
        // Entries of a root whose name begins with "OpenVPN" in any case, in listing order.
        QStringList listed;
        for (const QString& name :
             QDir(p("PF")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted)) {
            if (name.startsWith("openvpn", Qt::CaseInsensitive))
                listed << name;
        }
        QCOMPARE(listed.size(), 2);
        for (const QString& name : listed)
            expected << p("PF/" + name + "/bin/openvpn.exe") << p("PF/" + name + "/openvpn.exe");
        expected << p("PW/OpenVPN/bin/openvpn.exe") << p("PW/OpenVPN/openvpn.exe");
        expected << p("LA/OpenVPN/bin/openvpn.exe") << p("LA/OpenVPN/openvpn.exe"); // LA cannot be listed
        QCOMPARE(openVpnCandidates(m_windows), expected);
    }

    void openVpnSearchOnWindows() {
        // The registry's file wins over later candidates; it is stored.
        ProgramSearch found = searchOpenVpn(QString(), m_windows);
        QCOMPARE(found.path, p("registry/openvpn.exe"));
        QVERIFY(found.store);
        // A saved openvpn-gui.exe is passed over; a saved openvpn.exe (any case) is used as stored.
        writeFile(p("saved/openvpn-gui.exe"), "x");
        writeFile(p("saved/OpenVPN.EXE"), "x");
        QCOMPARE(searchOpenVpn(p("saved/openvpn-gui.exe"), m_windows).path, p("registry/openvpn.exe"));
        found = searchOpenVpn(p("saved/OpenVPN.EXE"), m_windows);
        QCOMPARE(found.path, p("saved/OpenVPN.EXE"));
        QVERIFY(!found.store);
        // A saved file that is gone is passed over.
        QCOMPARE(searchOpenVpn(p("saved/weg/openvpn.exe"), m_windows).path, p("registry/openvpn.exe"));
        // A folder called openvpn.exe does not count; the search goes on to the install folder.
        m_windows.registry.remove(HKLM + APP_PATHS_KEY + "openvpn.exe|Default");
        QDir().mkpath(p("install/bin/openvpn.exe"));
        writeFile(p("install/openvpn.exe"), "x");
        QCOMPARE(searchOpenVpn(QString(), m_windows).path, p("install/openvpn.exe"));
    }

    void openVpnSearchElsewhere() {
        FakePlatform posix;
        writeFile(p("bin1/openvpn"), "#!/bin/sh\n");
        writeFile(p("bin2/openvpn"), "#!/bin/sh\n");
        QFile(p("bin2/openvpn")).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        posix.env.insert("PATH", p("bin1") + ":" + p("bin2"));
        // Not executable in bin1: the one in bin2; nothing is stored.
        ProgramSearch found = searchOpenVpn(QString(), posix);
        QCOMPARE(found.path, p("bin2/openvpn"));
        QVERIFY(!found.store);
        // Any existing saved file is used outside Windows.
        writeFile(p("saved/mein-vpn"), "x");
        QCOMPARE(searchOpenVpn(p("saved/mein-vpn"), posix).path, p("saved/mein-vpn"));
        posix.env.clear();
        QVERIFY(searchOpenVpn(QString(), posix, {}).path.isEmpty());
    }

    // Outside Windows PATH comes first, then the administrator's folders in their order; a file
    // there that may not run is passed over, and a hit is not stored, as a PATH hit.
    void openVpnInSystemFolders_data() {
        QTest::addColumn<QStringList>("programs"); // where an executable openvpn lies
        QTest::addColumn<QStringList>("plain");    // where a file openvpn lies that may not run
        QTest::addColumn<QString>("expected");
        QTest::newRow("PATH first") << QStringList{"path", "sbin", "usr-sbin"} << QStringList{} << "path";
        QTest::newRow("first system folder")
            << QStringList{"sbin", "usr-local-sbin", "usr-sbin"} << QStringList{"path"} << "usr-sbin";
        QTest::newRow("second system folder")
            << QStringList{"sbin", "usr-local-sbin"} << QStringList{"usr-sbin"} << "usr-local-sbin";
        QTest::newRow("last system folder") << QStringList{"sbin"} << QStringList{} << "sbin";
        QTest::newRow("nowhere that runs") << QStringList{} << QStringList{"usr-sbin", "sbin"} << "";
    }
    void openVpnInSystemFolders() {
        QFETCH(QStringList, programs);
        QFETCH(QStringList, plain);
        QFETCH(QString, expected);
        FakePlatform posix;
        posix.env.insert("PATH", p("path"));
        for (const QString& folder : programs + plain) {
            writeFile(p(folder + "/openvpn"), "#!/bin/sh\n");
            QFileDevice::Permissions permissions = QFileDevice::ReadOwner;
            if (programs.contains(folder))
                permissions |= QFileDevice::ExeOwner;
            QVERIFY(QFile(p(folder + "/openvpn")).setPermissions(permissions));
        }
        const QStringList system{p("usr-sbin"), p("usr-local-sbin"), p("sbin")};
        const ProgramSearch found = searchOpenVpn(QString(), posix, system);
        QCOMPARE(found.path, expected.isEmpty() ? QString() : p(expected + "/openvpn"));
        QVERIFY(!found.store);
    }

    void guiCandidatesInOrder() {
        m_windows.registry.insert(HKCU + APP_PATHS_KEY + "openvpn-gui.exe|Default",
                                  p("hkcu/openvpn-gui.exe"));
        m_windows.registry.insert(HKLM + APP_PATHS_KEY + "openvpn-gui.exe|Default",
                                  p("hklm/openvpn-gui.exe"));
        // "openvpn-gui" matches with the extensions of PATHEXT in an earlier folder.
        writeFile(p("path1/openvpn-gui.cmd"), "x");
        writeFile(p("path2/openvpn-gui.exe"), "x");
        QCOMPARE(
            openVpnGuiCandidates(m_windows),
            (QStringList{p("hkcu/openvpn-gui.exe"), p("hklm/openvpn-gui.exe"), p("path2/openvpn-gui.exe"),
                         p("path1/openvpn-gui.cmd"), "C:\\Program Files\\OpenVPN\\bin\\openvpn-gui.exe",
                         "C:\\Program Files\\OpenVPN\\openvpn-gui.exe",
                         "C:\\Program Files (x86)\\OpenVPN\\bin\\openvpn-gui.exe",
                         "C:\\Program Files (x86)\\OpenVPN\\openvpn-gui.exe"}));
        // HKLM's file exists, HKCU's does not: the first existing one wins, whatever its name.
        writeFile(p("hklm/openvpn-gui.exe"), "x");
        ProgramSearch found = searchOpenVpnGui(QString(), m_windows);
        QCOMPARE(found.path, p("hklm/openvpn-gui.exe"));
        QVERIFY(found.store);
        writeFile(p("saved/gui-launcher.bat"), "x");
        QCOMPARE(searchOpenVpnGui(p("saved/gui-launcher.bat"), m_windows).path, p("saved/gui-launcher.bat"));
        // Outside Windows only a saved file counts.
        FakePlatform posix;
        posix.env.insert("PATH", p("path1"));
        QVERIFY(searchOpenVpnGui(QString(), posix).path.isEmpty());
        QCOMPARE(searchOpenVpnGui(p("saved/gui-launcher.bat"), posix).path, p("saved/gui-launcher.bat"));
    }

    void programNames() {
        QVERIFY(isOpenVpnExe("C:\\x\\OPENVPN.exe", true));
        QVERIFY(!isOpenVpnExe("C:\\x\\openvpn-gui.exe", true));
        QVERIFY(isOpenVpnGuiExe("/opt/OpenVPN-GUI.EXE", false));
        QVERIFY(!isOpenVpnGuiExe("/opt/openvpn-gui", false));
    }
};

QTEST_GUILESS_MAIN(OpenVpnSearchTest)
#include "test_openvpn_search.moc"
