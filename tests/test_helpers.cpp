// SPDX-License-Identifier: MIT
#include "core/bounded_read.h"
#include "core/config_store.h"
#include "core/constants.h"
#include "core/helpers.h"
#include "support/fake_platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

// In this mode the test program only prints where it finds its assets; a copy of it placed in an
// installed layout shows which base folder an installed program uses.
constexpr const char* kPrintAssetMode = "TEST_HELPERS_PRINT_ASSET_PATH";

QString exeName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace

class TestHelpers : public QObject {
    Q_OBJECT

private slots:
    void readAtMost_data();
    void readAtMost();
    void readAtMostFromAStream();
    void safeStringOfText_data();
    void safeStringOfText();
    void safeStringOfJson_data();
    void safeStringOfJson();
    void safeStringOfOtherValues();

    void isUrl_data();
    void isUrl();
    void isProbableUrl_data();
    void isProbableUrl();
    void urlChecksOfNonText();
    void normalizeUrl_data();
    void normalizeUrl();
    void cleanDomain_data();
    void cleanDomain();

    void getFileName_data();
    void getFileName();
    void getFileNameFollowsPlatform();

    void deepCopyDefaultIsIndependent();

    void bundledAssetInBuildTree();
    void bundledAssetResolvesLinks();
    void bundledAssetOfInstalledProgram();
};

void TestHelpers::safeStringOfText_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null text") << QString() << QString();
    QTest::newRow("empty") << QString("") << QString();
    QTest::newRow("plain") << "Köln"
                           << "Köln";
    QTest::newRow("blanks") << "   Köln  "
                            << "Köln";
    QTest::newRow("tabs and line breaks") << "\t\r\n Köln\n\t"
                                          << "Köln";
    QTest::newRow("inner white space kept") << " Bad \t Homburg "
                                            << "Bad \t Homburg";
    QTest::newRow("no-break space") << QString::fromUtf8("\u00A0Köln\u00A0") << "Köln";
    QTest::newRow("em and ideographic space") << QString::fromUtf8("\u2003\u3000Köln\u2009") << "Köln";
    QTest::newRow("line and paragraph separator") << QString::fromUtf8("\u2028Köln\u2029") << "Köln";
    QTest::newRow("zero width space is no white space")
        << QString::fromUtf8("\u200BKöln") << QString::fromUtf8("\u200BKöln");
    QTest::newRow("only white space") << QString::fromUtf8(" \t\n\u00A0\u3000") << QString();
}

void TestHelpers::safeStringOfText() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(safe_string(value), expected);
}

void TestHelpers::safeStringOfJson_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null") << QByteArray("null") << QString();
    QTest::newRow("integer") << QByteArray("42") << "42";
    QTest::newRow("negative integer") << QByteArray("-7") << "-7";
    QTest::newRow("beyond 64-bit signed") << QByteArray("18446744073709551615") << "18446744073709551615";
    QTest::newRow("fraction") << QByteArray("1.5") << "1.5";
    QTest::newRow("shortest form of 0.1") << QByteArray("0.1") << "0.1";
    QTest::newRow("coordinate") << QByteArray("50.1109") << "50.1109";
    QTest::newRow("whole float stays a float") << QByteArray("2.0") << "2.0";
    QTest::newRow("whole float with zeros") << QByteArray("100.0") << "100.0";
    QTest::newRow("negative whole float") << QByteArray("-250.0") << "-250.0";
    QTest::newRow("many digits") << QByteArray("123456.789") << "123456.789";
    QTest::newRow("small but written out") << QByteArray("0.0001") << "0.0001";
    QTest::newRow("smaller in e-notation") << QByteArray("0.00001") << "1e-05";
    QTest::newRow("large but written out") << QByteArray("1e15") << "1000000000000000.0";
    QTest::newRow("larger in e-notation") << QByteArray("1e16") << "1e+16";
    QTest::newRow("huge with digits") << QByteArray("1.5e300") << "1.5e+300";
    QTest::newRow("string trimmed") << QByteArray(R"("  Köln \t\n")") << "Köln";
    QTest::newRow("string with unicode space") << QByteArray(R"("\u3000Köln\u00a0")") << "Köln";
    QTest::newRow("empty string") << QByteArray(R"("")") << QString();
}

void TestHelpers::safeStringOfJson() {
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    const Json value = Json::parse(json.toStdString());
    QCOMPARE(safe_string(value), expected);
}

void TestHelpers::safeStringOfOtherValues() {
    QCOMPARE(safe_string(static_cast<const char*>(nullptr)), QString());
    QCOMPARE(safe_string(" \tLink\n"), QString("Link"));
    QCOMPARE(safe_string(QVariant()), QString());
    QCOMPARE(safe_string(QVariant(12)), QString("12"));
    QCOMPARE(safe_string(QVariant(QString(" x "))), QString("x"));
}

void TestHelpers::isUrl_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("http") << "http://example.com" << true;
    QTest::newRow("https") << "https://example.com/a?b=c" << true;
    QTest::newRow("scheme in capitals") << "HTTPS://EXAMPLE.COM" << true;
    QTest::newRow("mixed case") << "HtTp://example.com" << true;
    QTest::newRow("leading blanks") << "  \thttps://example.com" << true;
    QTest::newRow("scheme only") << "https://" << true;
    QTest::newRow("no scheme") << "example.com" << false;
    QTest::newRow("www without scheme") << "www.example.com" << false;
    QTest::newRow("ftp") << "ftp://example.com" << false;
    QTest::newRow("mailto") << "mailto:a@example.com" << false;
    QTest::newRow("one slash") << "http:/example.com" << false;
    QTest::newRow("httpx") << "httpx://example.com" << false;
    QTest::newRow("scheme not at start") << "x https://example.com" << false;
    QTest::newRow("empty") << "" << false;
}

void TestHelpers::isUrl() {
    QFETCH(QString, value);
    QFETCH(bool, expected);
    QCOMPARE(::is_url(value), expected);
}

void TestHelpers::isProbableUrl_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks only") << " \t " << false;
    QTest::newRow("https with spaces") << "https://example.com/a b" << true;
    QTest::newRow("HTTP with spaces") << "HTTP://example.com/a b" << true;
    QTest::newRow("windows path") << "C:\\Users\\anna\\bericht.pdf" << false;
    QTest::newRow("unc path") << "\\\\server\\freigabe" << false;
    QTest::newRow("backslash and slash") << "docs/a\\b" << false;
    QTest::newRow("relative path without dot") << "docs/handbuch" << true;
    QTest::newRow("absolute unix path") << "/home/anna/notiz" << true;
    QTest::newRow("bare word") << "Handbuch" << false;
    QTest::newRow("file name with extension") << "bericht.pdf" << true;
    QTest::newRow("host") << "example.com" << true;
    QTest::newRow("www with slash") << "www.example.com/pfad" << true;
    QTest::newRow("www without slash") << "www.example" << true;
    QTest::newRow("space in host") << "example .com" << false;
    QTest::newRow("space in path") << "docs/mein handbuch" << false;
    QTest::newRow("inner tab is no space") << "a\tb.de" << true;
    QTest::newRow("inner line break is no space") << "a\nb/c" << true;
    QTest::newRow("surrounding blanks trimmed") << "  example.com  " << true;
}

void TestHelpers::isProbableUrl() {
    QFETCH(QString, value);
    QFETCH(bool, expected);
    QCOMPARE(::is_probable_url(value), expected);
}

void TestHelpers::urlChecksOfNonText() {
    QVERIFY(!::is_url(Json()));
    QVERIFY(!::is_probable_url(Json()));
    QVERIFY(!::is_probable_url(Json(42)));
    QVERIFY(::is_url(Json(" https://example.com ")));
    QCOMPARE(::normalize_url(Json()), QString());
    QCOMPARE(::normalize_url(Json(" example.com ")), QString("https://example.com"));
}

void TestHelpers::normalizeUrl_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("http unchanged") << "http://example.com/a"
                                    << "http://example.com/a";
    QTest::newRow("https unchanged") << "https://example.com"
                                     << "https://example.com";
    QTest::newRow("capital scheme unchanged") << "HTTPS://Example.com"
                                              << "HTTPS://Example.com";
    QTest::newRow("bare host") << "example.com"
                               << "https://example.com";
    QTest::newRow("www host with path") << "www.example.com/a?b=1"
                                        << "https://www.example.com/a?b=1";
    QTest::newRow("other scheme") << "ftp://example.com"
                                  << "https://ftp://example.com";
    QTest::newRow("trimmed first") << "  example.com\n"
                                   << "https://example.com";
    QTest::newRow("trimmed address unchanged") << " http://example.com "
                                               << "http://example.com";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks") << " \t\n"
                            << "";
}

void TestHelpers::normalizeUrl() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(::normalize_url(value), expected);
}

void TestHelpers::cleanDomain_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("user, password, port, www") << "https://anna:geheim@www.example.com:8443/pfad?q=1#x"
                                               << "example.com";
    QTest::newRow("plain") << "https://example.com"
                           << "example.com";
    QTest::newRow("query right after host") << "https://example.com?q=1"
                                            << "example.com";
    QTest::newRow("fragment right after host") << "https://example.com#top"
                                               << "example.com";
    QTest::newRow("last @ wins") << "https://a@b@example.org/"
                                 << "example.org";
    QTest::newRow("case kept") << "HTTP://Host.Example.DE/x"
                               << "Host.Example.DE";
    QTest::newRow("capital WWW kept") << "https://WWW.example.com"
                                      << "WWW.example.com";
    QTest::newRow("www. removed anywhere") << "https://sub.www.example.com"
                                           << "sub.example.com";
    QTest::newRow("scheme-relative") << "//cdn.example.com/lib.js"
                                     << "cdn.example.com";
    QTest::newRow("other scheme") << "ftp://files.example.com/a"
                                  << "files.example.com";
    QTest::newRow("no //") << "example.com/pfad"
                           << "";
    QTest::newRow("mailto") << "mailto:anna@example.com"
                            << "";
    QTest::newRow("invalid scheme") << "1http://example.com"
                                    << "";
    QTest::newRow("empty authority") << "https:///pfad"
                                     << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("unclosed bracket cannot be parsed") << "http://[::1/x"
                                                       << "http://[::1/x";
    QTest::newRow("stray closing bracket cannot be parsed") << "http://::1]/x"
                                                            << "http://::1]/x";
}

void TestHelpers::cleanDomain() {
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(clean_domain(address), expected);
}

void TestHelpers::getFileName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("expected");
    QTest::newRow("multi-part extension") << "/home/anna/archiv.tar.gz" << false << "archiv.tar";
    QTest::newRow("leading dot only") << "/home/anna/.bashrc" << false << ".bashrc";
    QTest::newRow("two leading dots only") << "..config" << false << "..config";
    QTest::newRow("only dots") << "..." << false << "...";
    QTest::newRow("leading dot and extension") << ".config.json" << false << ".config";
    QTest::newRow("trailing dot") << "/home/anna/notiz." << false << "notiz";
    QTest::newRow("no extension") << "Makefile" << false << "Makefile";
    QTest::newRow("dot in folder only") << "/srv/v2.1/liesmich" << false << "liesmich";
    QTest::newRow("ends with separator") << "/home/anna/" << false << "";
    QTest::newRow("umlauts and blanks") << "/daten/Übersicht März.pdf" << false << "Übersicht März";
    QTest::newRow("backslash is no separator elsewhere")
        << "C:\\Users\\anna\\Bericht.docx" << false << "C:\\Users\\anna\\Bericht";
    QTest::newRow("windows backslashes") << "C:\\Users\\anna\\Bericht.docx" << true << "Bericht";
    QTest::newRow("windows forward slashes") << "C:/Users/anna/Bericht.docx" << true << "Bericht";
    QTest::newRow("windows mixed, last wins") << "C:/a\\b/c\\Plan.v2.xlsx" << true << "Plan.v2";
    QTest::newRow("windows unc") << "\\\\server\\freigabe\\Liste.csv" << true << "Liste";
    QTest::newRow("windows dot in folder only") << "C:\\v2.1\\liesmich" << true << "liesmich";
}

void TestHelpers::getFileName() {
    QFETCH(QString, path);
    QFETCH(bool, windows);
    QFETCH(QString, expected);
    QCOMPARE(get_file_name(path, windows), expected);
}

void TestHelpers::getFileNameFollowsPlatform() {
    FakePlatform platform;
    const QString path = QStringLiteral("C:\\Daten\\Plan.pdf");
    platform.windows = true;
    QCOMPARE(get_file_name(path, platform), QString("Plan"));
    platform.windows = false;
    QCOMPARE(get_file_name(path, platform), QString("C:\\Daten\\Plan"));
}

void TestHelpers::deepCopyDefaultIsIndependent() {
    const Json pristine = DEFAULT_CONFIG();
    Json first = deep_copy_default();
    const Json second = deep_copy_default();
    QVERIFY(first == pristine);
    for (const char* section : {"tabs", "webcams", "vpn_profiles", "settings"})
        QVERIFY2(first.contains(section), section);

    // Change every section of one copy, down to a nested value.
    first["tabs"]["Neu"] = Json::array({Json{{"type", "website"}, {"name", "x"}, {"path", "https://x"}}});
    first["webcams"].push_back(Json{{"name", "Kamera"}, {"url", "https://kamera"}});
    first["vpn_profiles"].push_back(Json{{"name", "Büro"}, {"path", "/vpn/buero.ovpn"}});
    first["settings"]["header_color"] = "#000000";
    QVERIFY(first != pristine);
    QVERIFY(second == pristine);
    QVERIFY(DEFAULT_CONFIG() == pristine);
    QVERIFY(deep_copy_default() == pristine);
}

void TestHelpers::bundledAssetInBuildTree() {
    // The test program runs from the build tree, so its own folder is the base folder.
    const QString appDir = QCoreApplication::applicationDirPath();
    QCOMPARE(programRootFolder(), appDir);

    const QString missing = QStringLiteral("assets/gibt-es-nicht-4711.png");
    const QString path = get_bundled_asset_path(missing);
    QVERIFY2(QDir::isAbsolutePath(path), qPrintable(path));
    QCOMPARE(path, QDir(appDir).filePath(missing));
    QVERIFY(!QFileInfo::exists(path));

    // An existing file comes back with "." and ".." resolved.
    const QString canonicalExe = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString roundabout = "../" + QDir(appDir).dirName() + "/./" + exeName();
    QCOMPARE(get_bundled_asset_path(roundabout), canonicalExe);
    QCOMPARE(get_bundled_asset_path("nirgends/../" + exeName()), canonicalExe);
}

void TestHelpers::bundledAssetResolvesLinks() {
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + "/link-test-XXXXXX");
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("logo.png");
    if (!QFile::link(QCoreApplication::applicationFilePath(), link))
        QSKIP("symbolic links are not available here");
    const QString relative = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(link);
    QCOMPARE(get_bundled_asset_path(relative),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

void TestHelpers::bundledAssetOfInstalledProgram() {
    // bin/<program> beside share/dashboard/assets: the share folder is the base folder.
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(QDir().mkpath(prefix.filePath("bin")));
    QVERIFY(QDir().mkpath(prefix.filePath("share/dashboard/assets")));
    QFile logo(prefix.filePath("share/dashboard/") + DEFAULT_APP_LOGO_FILE);
    QVERIFY(logo.open(QIODevice::WriteOnly));
    logo.close();
    const QString program = prefix.filePath("bin/") + exeName();
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kPrintAssetMode, "1");
    child.setProcessEnvironment(env);
    child.start(program, {});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    const QString share = QFileInfo(prefix.filePath("share/dashboard")).canonicalFilePath();
    QCOMPARE(lines.at(0), share);
    QCOMPARE(lines.at(1), share + "/" + DEFAULT_APP_LOGO_FILE);
    QCOMPARE(lines.at(2), share + "/" + DEFAULT_APP_ICON_FILE); // missing, still a full path
}

// A capped read gives what the file holds from its position, never more than the cap, and keeps
// no more memory than it read, whatever the cap.
void TestHelpers::readAtMost_data() {
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("cap");
    QTest::addColumn<int>("expected");
    QTest::newRow("small file, large cap") << 300 << 0 << 16 * 1024 * 1024 << 300;
    QTest::newRow("empty file") << 0 << 0 << 1024 << 0;
    QTest::newRow("exactly the cap") << 70000 << 0 << 70000 << 70000;
    QTest::newRow("larger than the cap") << 200000 << 0 << 131073 << 131073;
    QTest::newRow("from a position") << 100000 << 99000 << 16 * 1024 * 1024 << 1000;
    QTest::newRow("nothing left") << 100 << 100 << 1024 << 0;
}

void TestHelpers::readAtMost() {
    QFETCH(int, fileSize);
    QFETCH(int, start);
    QFETCH(int, cap);
    QFETCH(int, expected);
    QTemporaryDir dir;
    QByteArray content(fileSize, Qt::Uninitialized);
    for (int i = 0; i < fileSize; ++i)
        content[i] = char('a' + i % 26);
    QFile file(dir.filePath("daten"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == fileSize);
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly) && file.seek(start));
    const QByteArray read = ::readAtMost(file, cap);
    QCOMPARE(read, content.mid(start, expected));
    QVERIFY2(read.capacity() <= std::max(expected, 1) + 64 * 1024, QByteArray::number(read.capacity()));
}

void TestHelpers::readAtMostFromAStream() {
    QProcess child;
    child.start("head", {"-c", "200000", "/dev/zero"});
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(::readAtMost(child, 150000).size(), 150000);
    QCOMPARE(::readAtMost(child, 1024 * 1024).size(), 50000);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kPrintAssetMode)) {
        std::printf("%s\n%s\n%s\n", qPrintable(QFileInfo(programRootFolder()).canonicalFilePath()),
                    qPrintable(get_bundled_asset_path(DEFAULT_APP_LOGO_FILE)),
                    qPrintable(get_bundled_asset_path(DEFAULT_APP_ICON_FILE)));
        return 0;
    }
    TestHelpers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_helpers.moc"
