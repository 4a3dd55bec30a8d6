// SPDX-License-Identifier: MIT
// VPN profile rules: referenced files, credentials, keys and ids, GUI folders, discovery and merge.
#include "core/vpn_profiles.h"
#include "support/capture_stdout.h"
#include "support/fake_platform.h"
#include "support/files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Checks the profile rules on real files in a temporary folder and on a faked platform, so the
// result does not depend on the user's home folder or on an installed OpenVPN. The slots ending in
// _data supply the rows for the slot of the same name, which writes the row's profile and compares
// the outcome. init renews the platform before every row and test, but the folder lasts for the
// whole run, so the larger tests work in subfolders of their own. The discovery test follows the
// full path from environment variables to folders, found profiles and the merged list.
Q_DECLARE_METATYPE(QList<MissingProfileFile>)

class VpnProfilesTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakePlatform m_platform;

private slots:
    void init() {
        // A fresh object drops the variables and the windows flag set by an earlier test, which
        // would otherwise change the rules for the following ones.
        m_platform = FakePlatform();
        m_platform.home = m_dir.filePath("home");
        // Gives the profiles a variable to refer to, as $VPNKEYS or ${VPNKEYS}.
        m_platform.env.insert("VPNKEYS", m_dir.filePath("keys"));
        // Only the existence of these files matters, not their content. They are the files that
        // the rows below expect to be found.
        writeFile(m_dir.filePath("profiles/ca.crt"), "x");
        writeFile(m_dir.filePath("profiles/mit leer.key"), "x");
        writeFile(m_dir.filePath("home/certs/user.crt"), "x");
        writeFile(m_dir.filePath("keys/ta.key"), "x");
        QDir().mkpath(m_dir.filePath("profiles/ordner"));
    }

    // Only missing files are listed, so an empty list means that everything was found or that
    // there was nothing to check.
    void checkProfileFiles_data() {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QStringList>("expected"); // "directive|parameter|path relative to the temp dir"
        // One present file for each kind of path: beside the profile, in the home folder and
        // through a variable. The 1 after ta.key is not part of the name.
        QTest::newRow("present files")
            << QByteArray("ca ca.crt\ncert ~/certs/user.crt\ntls-auth $VPNKEYS/ta.key 1\n") << QStringList{};
        QTest::newRow("tls-auth looks up the file name only")
            << QByteArray("tls-auth fehlt.key 1\n") << QStringList{"tls-auth|fehlt.key|profiles/fehlt.key"};
        // The key with a blank in its name exists and is not reported. For cert the quotes are
        // removed and the word after them is ignored.
        QTest::newRow("quoted with blanks, whole and without quotes")
            << QByteArray("key \"mit leer.key\"\ncert 'nicht da.crt' extra\n")
            << QStringList{"cert|nicht da.crt|profiles/nicht da.crt"};
        QTest::newRow("unbalanced quote runs to the end of the line")
            << QByteArray("ca \"offen bis zum Ende\n")
            << QStringList{"ca|offen bis zum Ende|profiles/offen bis zum Ende"};
        // The <ca> block comes after the ca line and still replaces it, while key has no block and
        // is reported.
        QTest::newRow("inline block wins over the line, anywhere in the file")
            << QByteArray("ca fehlt.crt\nkey weg.key\n<ca>\n-----BEGIN-----\n</ca>\n")
            << QStringList{"key|weg.key|profiles/weg.key"};
        // An opening tag alone is enough: the key line after it is not reported although weg.key
        // does not exist.
        QTest::newRow("inline block without end")
            << QByteArray("<key>\nMIIBVwIBADANBgkqhkiG\nkey weg.key\n") << QStringList{};
        // The parameter stays as written, which is what the user can find in the profile. Only the
        // full path has ~ and the variable resolved.
        QTest::newRow("home folder and environment")
            << QByteArray("cert ~/fehlt.crt\npkcs12 ${VPNKEYS}/fehlt.p12\n")
            << QStringList{"cert|~/fehlt.crt|home/fehlt.crt", "pkcs12|${VPNKEYS}/fehlt.p12|keys/fehlt.p12"};
        QTest::newRow("relative to the profile folder, not the working folder")
            << QByteArray("tls-crypt sub/tc.key\n")
            << QStringList{"tls-crypt|sub/tc.key|profiles/sub/tc.key"};
        QTest::newRow("folders count as present") << QByteArray("ca ordner\n") << QStringList{};
        // Directives match in any case and are reported in lower case, while file names keep
        // theirs. The carriage return must not end up in the name, and the file given to
        // auth-user-pass is not checked.
        QTest::newRow("comments, other directives, case and CRLF")
            << QByteArray("# ca a.crt\n; key b.key\nauth-user-pass fehlt.txt\r\nCA Fehlt.crt\r\nTLS-CRYPT-V2 "
                          "v2.key\r\n")
            << QStringList{"ca|Fehlt.crt|profiles/Fehlt.crt", "tls-crypt-v2|v2.key|profiles/v2.key"};
        // Without a file name there is nothing to look for, so a bare directive and an empty pair
        // of quotes are both passed over.
        QTest::newRow("empty parameters") << QByteArray("ca\nkey \"\"\ncert   \n") << QStringList{};
        // The length is given because the text contains a zero byte, at which a plain literal
        // would end: 5 bytes in the first line and 13 in the second make 18. The stray byte before
        // the bracket is not valid UTF-8 and is missing from the expected name.
        QTest::newRow("not text") << QByteArray("\xff\xfe\x00\x01\n"
                                                "ca \xc3"
                                                "(weg.crt\n",
                                                18)
                                  << QStringList{"ca|(weg.crt|profiles/(weg.crt"};
    }
    void checkProfileFiles() {
        QFETCH(QByteArray, profile);
        QFETCH(QStringList, expected);
        const QString path = m_dir.filePath("profiles/test.ovpn");
        writeFile(path, profile);
        QStringList actual;
        // Paths are made relative to the temporary folder, whose name differs from run to run.
        for (const MissingProfileFile& entry : check_vpn_profile_files(path, m_platform))
            actual << entry.directive + "|" + entry.parameter + "|" +
                          QDir(m_dir.path()).relativeFilePath(entry.fullPath);
        // Compares the order as well as the entries.
        QCOMPARE(actual, expected);
    }

    // A folder and a path that does not exist both give an empty list and one console message
    // each, hence the count of 2. An empty result alone therefore does not prove that the profile
    // was readable.
    void checkProfileFilesOfUnreadableProfile() {
        const QByteArray console = captureStdout([&] {
            QVERIFY(check_vpn_profile_files(m_dir.filePath("profiles/ordner"), m_platform).isEmpty());
            QVERIFY(check_vpn_profile_files(m_dir.filePath("nirgends.ovpn"), m_platform).isEmpty());
        });
        QCOMPARE(console.count("VPN Profil-Dateiprüfung: "), 2);
    }

    // Credentials are needed only when auth-user-pass stands without a file name. The rows vary
    // what may surround the word: blanks, case, comment signs and a longer word with the same
    // beginning.
    void needsCredentials_data() {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("needs");
        QTest::newRow("bare") << QByteArray("client\nauth-user-pass\n") << true;
        QTest::newRow("bare with blanks and case") << QByteArray("  AUTH-USER-PASS   \r\n") << true;
        QTest::newRow("own file") << QByteArray("auth-user-pass login.txt\n") << false;
        // The first line names a file, so the bare one after it no longer counts.
        QTest::newRow("first line decides")
            << QByteArray("auth-user-pass login.txt\nauth-user-pass\n") << false;
        QTest::newRow("commented out") << QByteArray("#auth-user-pass\n; auth-user-pass\n") << false;
        QTest::newRow("none") << QByteArray("client\nremote vpn.example 1194\n") << false;
        QTest::newRow("other word starting alike") << QByteArray("auth-user-pass-verify x\n") << false;
        // The zero byte again calls for an explicit length: 4 bytes of binary data, 14 for the
        // word and 1 for the line end make 19. The unreadable first line must not hide the
        // directive.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe\nauth-user-pass\n", 19) << true;
    }
    void needsCredentials() {
        QFETCH(QByteArray, profile);
        QFETCH(bool, needs);
        const QString path = m_dir.filePath("profiles/cred.ovpn");
        writeFile(path, profile);
        QCOMPARE(vpn_profile_needs_credentials(path), needs);
    }
    // A profile that cannot be read counts as needing no credentials, and the reason goes to the
    // console.
    void needsCredentialsOfUnreadableProfile() {
        const QByteArray console =
            captureStdout([&] { QVERIFY(!vpn_profile_needs_credentials(m_dir.filePath("weg.ovpn"))); });
        QVERIFY(console.startsWith("VPN Profilprüfung: "));
    }

    // The key is the normalised path, the id the file name without its last ending. Passing
    // windows as a value lets both sets of rules run on any system.
    void profileKeys_data() {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("id");
        // Only the key is lowered. The id keeps its capitals, and the ending is removed although
        // it is written .OVPN.
        QTest::newRow("windows: lower case, backslashes") << true << "C:/Users/Anna/OpenVPN/config/Büro.OVPN"
                                                          << "c:\\users\\anna\\openvpn\\config\\büro.ovpn"
                                                          << "Büro";
        // alt is cancelled by the .. after it and the single dot disappears, which leaves
        // d:\vpn\neu\office.ovpn.
        QTest::newRow("windows: dots cleaned") << true << "D:\\vpn\\alt\\..\\neu\\.\\office.ovpn"
                                               << "d:\\vpn\\neu\\office.ovpn"
                                               << "office";
        // The two leading backslashes must survive the clean-up. Only the last ending is removed,
        // so a.b.ovpn gives a.b.
        QTest::newRow("windows: network path") << true << "\\\\server\\vpn\\a.b.ovpn"
                                               << "\\\\server\\vpn\\a.b.ovpn"
                                               << "a.b";
        QTest::newRow("elsewhere: unchanged") << false << "/etc/openvpn/Büro.OVPN"
                                              << "/etc/openvpn/Büro.OVPN"
                                              << "Büro";
        // Under these rules only / separates folders, so the backslash remains part of the id.
        QTest::newRow("elsewhere: backslash is a character") << false << "/vpn/a\\b.ovpn"
                                                             << "/vpn/a\\b.ovpn"
                                                             << "a\\b";
        QTest::newRow("no path") << false << ""
                                 << ""
                                 << "";
    }
    void profileKeys() {
        QFETCH(bool, windows);
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QString, id);
        QCOMPARE(vpnProfileKey(path, windows), key);
        QCOMPARE(get_gui_profile_id(path, windows), id);
    }
    void relativeKeysAreAbsoluteAgainstTheWorkingFolder() {
        QCOMPARE(vpnProfileKey("office.ovpn", false), QDir::currentPath() + "/office.ovpn");
        // The working folder in front is lowered too, not just the given name.
        QCOMPARE(vpnProfileKey("Office.ovpn", true),
                 (QDir::currentPath() + "/office.ovpn").toLower().replace('/', '\\'));
    }

    void guiFoldersDiscoveryAndMerge() {
        const QString root = m_dir.filePath("gui");
        m_platform.windows = true;
        m_platform.env.insert("USERPROFILE", root + "/Users/anna");
        m_platform.env.insert("ProgramFiles", root + "/PF");
        // Differs from USERPROFILE only in case, so under Windows rules the three variables yield
        // just two candidates.
        m_platform.env.insert("ProgramFiles(x86)", root + "/users/ANNA"); // same folder as USERPROFILE
        writeFile(root + "/Users/anna/OpenVPN/config/Buero.OVPN", "x");
        writeFile(root + "/Users/anna/OpenVPN/config/sub/Lager.ovpn", "x");
        // One subfolder below config is searched, the second is not, so this file must be absent
        // from the names found.
        writeFile(root + "/Users/anna/OpenVPN/config/sub/deep/Tief.ovpn", "x");
        writeFile(root + "/Users/anna/OpenVPN/config/notes.txt", "x");
        // A folder with a matching name is not a profile.
        QDir().mkpath(root + "/Users/anna/OpenVPN/config/folder.ovpn");
        writeFile(root + "/PF/OpenVPN/config/Zentrale.ovpn", "x");

        QCOMPARE(guiConfigDirCandidates(m_platform).size(), 2);
        const QStringList dirs = get_openvpn_gui_config_dirs(m_platform);
        // The folders keep the order and the spelling in which they were first met.
        QCOMPARE(dirs, (QStringList{root + "/Users/anna/OpenVPN/config", root + "/PF/OpenVPN/config"}));

        const QList<VpnProfile> found = discover_openvpn_gui_profiles(dirs, true);
        QStringList names;
        for (const VpnProfile& profile : found) {
            names << profile.name;
            QCOMPARE(profile.source, QStringLiteral("OpenVPN GUI"));
        }
        QCOMPARE(names, (QStringList{"Buero", "Lager", "Zentrale"}));

        // Two folders deep: not discovered, but inside a GUI folder.
        QVERIFY(is_profile_in_gui_config(root + "/Users/anna/OpenVPN/config/sub/deep/Tief.ovpn", dirs, true));
        // No such file exists: membership is decided from the path alone, ignoring case.
        QVERIFY(is_profile_in_gui_config(root + "/USERS/anna/openvpn/CONFIG/x.ovpn", dirs, true));
        // config2 begins with the same letters as config, so the comparison has to end at a folder
        // boundary.
        QVERIFY(!is_profile_in_gui_config(root + "/Users/anna/OpenVPN/config2/x.ovpn", dirs, true));
        QVERIFY(!is_profile_in_gui_config("", dirs, true));

        Json list = Json::array();
        // An entry the user has renamed, with its path in lower case. It must be recognised as the
        // Buero.OVPN that discovery found.
        list.push_back({{"name", "Mein Büro"},
                        {"path", (root + "/users/anna/openvpn/config/buero.ovpn").toStdString()}});
        // The return value counts the additions: of three found profiles one is already listed, so
        // two are added and the list grows from 1 to 3.
        QCOMPARE(mergeDiscoveredProfiles(list, found, true), 2);
        QCOMPARE(list.size(), 3u);
        // The merge leaves the existing entry alone, so the user's own name is not replaced by
        // Buero.
        QCOMPARE(QString::fromStdString(list[0]["name"].get<std::string>()), QStringLiteral("Mein Büro"));
        // The source is set on found profiles but is not stored in the list.
        QVERIFY(!list[1].contains("source"));
        // Merging the same profiles again adds nothing, so it can be repeated without creating
        // duplicates.
        QCOMPARE(mergeDiscoveredProfiles(list, found, true), 0);
    }

    void posixDiscoveryIsCaseSensitive() {
        const QString root = m_dir.filePath("posix");
        m_platform.env.insert("USERPROFILE", root);
        writeFile(root + "/OpenVPN/config/a.ovpn", "x");
        // The ending in capitals is accepted under Windows rules but not here, so only a.ovpn
        // remains of the four files.
        writeFile(root + "/OpenVPN/config/B.OVPN", "x");
        // Names beginning with a dot do not match "*": neither hidden files nor hidden folders.
        writeFile(root + "/OpenVPN/config/.alt.ovpn", "x");
        writeFile(root + "/OpenVPN/config/.sicherung/c.ovpn", "x");
        const QList<VpnProfile> found =
            discover_openvpn_gui_profiles(get_openvpn_gui_config_dirs(m_platform), false);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].path, root + "/OpenVPN/config/a.ovpn");
    }

    // An empty list reads as disconnected. Names are trimmed and joined, so " A " and "B" give A,
    // B, and an empty name is replaced by VPN so that the text never ends after the colon.
    void footerText() {
        QCOMPARE(vpnFooterText({}), QStringLiteral("VPN: getrennt"));
        QCOMPARE(vpnFooterText({" A ", "B"}), QStringLiteral("● VPN: A, B"));
        QCOMPARE(vpnFooterText({""}), QStringLiteral("● VPN: VPN"));
    }
};

// Creates no GUI application, so these tests run without a display.
QTEST_GUILESS_MAIN(VpnProfilesTest)
#include "test_vpn_profiles.moc"
