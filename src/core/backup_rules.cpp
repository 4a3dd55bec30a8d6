// SPDX-License-Identifier: MIT
#include "core/backup_rules.h"

#include "core/config_store.h"
#include "core/constants.h"
#include "core/fs_path.h"
#include "core/helpers.h"
#include "core/user_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// Names backup files, reads an import file into a JSON document and fits that document to this
// computer. Archive and plain file meet in readImportFile, which hands the text of either to
// parseImportedConfigText. The document can then pass through normalize_imported_config,
// applyImportedNotamKey and remap_document_paths_after_import; the last two edit it in place and
// do nothing when the section they need is not an object, so they rely on the shape that
// normalisation gives. No document state is kept between calls, and the remapping asks about files
// through the caller's exists function.
constexpr qint64 kMaxPlainConfigSize = 256LL * 1024 * 1024;

QString invalidConfig() {
    return QStringLiteral("Ungültige Dashboard-Konfiguration.");
}

QString wrongType(const char* key) {
    return QString::fromUtf8("Ungültige Dashboard-Konfiguration: „%1“ ist kein JSON-Objekt.")
        .arg(QString::fromUtf8(key));
}

// What reads as "no path": nothing, an empty text, false, zero, an empty list or object.
bool readsAsNoPath(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return true;
    case Json::value_t::string:
        return value.get_ref<const std::string&>().empty();
    case Json::value_t::boolean:
        return !value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return value.get<double>() == 0.0;
    case Json::value_t::array:
    case Json::value_t::object:
        return value.empty();
    default:
        return false;
    }
}

Json startTabs() {
    Json tabs = Json::object();
    tabs["Start"] = Json::array();
    return tabs;
}

// An object item keeps only type, name and path; its other keys are lost. Values are copied as
// they are, and just a missing key gets a default: {"path": "a.pdf"} becomes type "file" and name
// "Ohne Name", while a name of null stays null. nullopt drops the item.
std::optional<Json> importedEntry(const Json& item, bool windowsRules) {
    if (item.is_object()) {
        const auto path = item.find("path");
        if (path == item.end() || readsAsNoPath(*path))
            return std::nullopt;
        Json entry = Json::object();
        const auto type = item.find("type");
        const auto name = item.find("name");
        entry["type"] = type == item.end() ? Json("file") : *type;
        entry["name"] = name == item.end() ? Json("Ohne Name") : *name;
        entry["path"] = *path;
        return entry;
    }
    if (!item.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(item.get<std::string>());
    const QString trimmed = safe_string(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    // A text that names no host or file keeps the empty name; the load normalisation then gives
    // it the name of every nameless entry.
    Json entry = Json::object();
    if (is_url(trimmed)) {
        entry["type"] = "website";
        entry["name"] = clean_domain(trimmed).toStdString();
    } else {
        entry["type"] = "file";
        entry["name"] = get_file_name(text, windowsRules).toStdString();
    }
    // The path keeps the text untrimmed; the trimmed copy serves to detect an empty item,
    // recognise a URL and name a website.
    entry["path"] = item;
    return entry;
}

// Both separators: a backup made on Windows names its files with "\".
QStringList pathComponents(const QString& path) {
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Skipping empty parts drops a leading "/" and doubled separators: "C:\Docs\Start\a.pdf" gives
    // "C:", "Docs", "Start", "a.pdf".
    return path.split(separators, Qt::SkipEmptyParts);
}

bool isPlainComponent(const QString& component) {
    return component != QLatin1String(".") && component != QLatin1String("..");
}

// Where an old path lies in this computer's tab folder: the part of it after the tab's folder name
// (a file at any depth), else its last component right inside the tab folder.
std::optional<QString> restoredCandidate(const QStringList& components, const QString& tabFolderName,
                                         const QDir& tabFolder,
                                         const std::function<bool(const QString&)>& exists) {
    // The bound i + 1 leaves at least one component after the folder name. With tab folder
    // "Start", "C:\Docs\Start\sub\a.pdf" is looked up as "sub/a.pdf"; if that is missing, a later
    // component called "Start" gets its turn.
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        if (components.at(i) != tabFolderName)
            continue;
        const QStringList rest = components.mid(i + 1);
        // A "." or ".." in the remainder could lead the candidate out of the tab folder.
        if (!std::all_of(rest.begin(), rest.end(), isPlainComponent))
            continue;
        const QString candidate = tabFolder.filePath(rest.join(QLatin1Char('/')));
        if (exists(candidate))
            return candidate;
    }
    if (components.isEmpty() || !isPlainComponent(components.last()))
        return std::nullopt;
    const QString candidate = tabFolder.filePath(components.last());
    return exists(candidate) ? std::optional<QString>(candidate) : std::nullopt;
}

void clearFolderContents(const std::filesystem::path& folder) {
    // Listed first, deleted afterwards: removing entries while the folder is being read may skip some.
    std::vector<std::filesystem::directory_entry> items;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        items.push_back(*it);
    for (const auto& item : items) {
        std::error_code kind;
        // is_directory follows symbolic links, so without the second test the contents of a linked
        // folder elsewhere would be deleted; this way just the link goes.
        if (item.is_directory(kind) && !item.is_symlink(kind))
            clearFolderContents(item.path());
        std::error_code removeError;
        std::filesystem::remove(item.path(), removeError); // a folder still holding a kept file stays
    }
}

} // namespace

QString exportBackupFileName(const QDateTime& now) {
    // "MM" is the month and "mm" the minute: 5 March 2024, 14:07:09 gives
    // "dashboard_20240305_140709.dash". Two calls within one second give the same name.
    return QStringLiteral("dashboard_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".dash");
}

QString resetBackupFileName(const QDateTime& now) {
    return QStringLiteral("dashboard_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral("_vor_werkseinstellung.dash");
}

QString withBackupExtension(const QString& path) {
    // Any suffix counts as an extension, so "stand.2024" stays as it is while "stand" becomes
    // "stand.dash". An empty path stays empty instead of turning into a file called ".dash".
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QStringLiteral(".dash");
}

Result<Json> normalize_imported_config(Json document, bool windowsRules) {
    if (!document.is_object())
        return deep_copy_default();

    if (!document.contains("tabs"))
        document["tabs"] = startTabs();
    if (!document.contains("webcams"))
        document["webcams"] = Json::array();
    if (!document.contains("vpn_profiles"))
        document["vpn_profiles"] = Json::array();
    if (!document.contains("settings"))
        document["settings"] = Json::object();

    // This reference, like the one to the tabs below, holds because all four sections exist by
    // now: adding another top-level key could move the members and leave it dangling.
    Json& settings = document["settings"];
    if (!settings.is_object())
        return Result<Json>::failure(wrongType("settings"));
    if (!settings.contains("header_color"))
        settings["header_color"] = DEFAULT_HEADER_COLOR.toStdString();
    if (!settings.contains("logo_path"))
        settings["logo_path"] = "";
    if (!settings.contains("manual_location"))
        settings["manual_location"] = nullptr;
    if (!settings.contains("tab_colors"))
        settings["tab_colors"] = Json::object();
    // The colours are later looked up and added by tab name, which needs an object. Wrong types
    // here and in settings refuse the import, whereas tabs of the wrong type are replaced by the
    // start tab.
    if (!settings["tab_colors"].is_object())
        return Result<Json>::failure(wrongType("tab_colors"));

    Json& tabs = document["tabs"];
    if (!tabs.is_object())
        tabs = startTabs();
    // Rebuilt in the document's order. A tab whose value is not a list stays, with no entries; the
    // webcam key is left out, and if nothing else was there the start tab steps in.
    Json cleaned = Json::object();
    const std::string webcamKey = WEBCAM_TAB_KEY.toStdString();
    for (const auto& [name, value] : tabs.items()) {
        if (name == webcamKey)
            continue;
        Json entries = Json::array();
        if (value.is_array()) {
            for (const Json& item : value) {
                if (std::optional<Json> entry = importedEntry(item, windowsRules))
                    entries.push_back(std::move(*entry));
            }
        }
        cleaned[name] = std::move(entries);
    }
    if (cleaned.empty())
        cleaned = startTabs();
    tabs = std::move(cleaned);

    Json& colors = settings["tab_colors"];
    // Counts every tab, also those that have a colour, so a default follows from the tab's place:
    // the third tab takes palette entry 2 even if the first two brought their own. Past the
    // palette's end the modulo starts again at 0.
    std::size_t position = 0;
    for (const auto& [name, value] : tabs.items()) {
        if (!colors.contains(name))
            colors[name] = DEFAULT_TAB_COLORS.at(qsizetype(position % std::size_t(DEFAULT_TAB_COLORS.size())))
                               .toStdString();
        ++position;
    }
    return document;
}

// Json::accept runs just to choose the message when no document came out: "[1, 2]" is reported as
// an invalid configuration, a text cut off after "{" as invalid JSON.
Result<Json> parseImportedConfigText(const QByteArray& text) {
    if (std::optional<Json> document = parseConfigText(text))
        return std::move(*document);
    // Valid JSON of another kind (a list, a number) is a document of the wrong shape.
    if (Json::accept(text.constData(), text.constData() + text.size()))
        return Result<Json>::failure(invalidConfig());
    return Result<Json>::failure(QStringLiteral("Die Konfiguration ist kein gültiges JSON in UTF-8."));
}

// Nothing here deletes what was extracted to stagingDir, also when the configuration text turns
// out invalid afterwards, so cleaning that folder up falls to the caller.
Result<ImportSource> readImportFile(const QString& path, const QString& stagingDir, bool windowsRules,
                                    const ArchiveProgress& progress) {
    ImportSource source;
    QByteArray text;
    if (isZipFile(path)) {
        Result<BackupContent> content = readBackupArchive(path, stagingDir, windowsRules, progress);
        if (!content.ok())
            return Result<ImportSource>::failure(content.error());
        // Cancelling is a success with the flag set, not a failure: callers must look at cancelled
        // before they use the document.
        if (content->cancelled) {
            source.cancelled = true;
            return source;
        }
        text = std::move(content.value().configText);
        source.documents = std::move(content.value().documents);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return Result<ImportSource>::failure(
                QStringLiteral("%1 kann nicht gelesen werden: %2")
                    .arg(QDir::toNativeSeparators(path), file.errorString()));
        // Checked before readAll, which would otherwise load a file of any size into memory.
        // Exactly 256 MiB still passes.
        if (file.size() > kMaxPlainConfigSize)
            return Result<ImportSource>::failure(
                QStringLiteral("Die Datei ist zu groß für eine Dashboard-Konfiguration."));
        text = file.readAll();
    }
    Result<Json> parsed = parseImportedConfigText(text);
    if (!parsed.ok())
        return Result<ImportSource>::failure(parsed.error());
    source.document = std::move(parsed).value();
    return source;
}

void applyImportedNotamKey(Json& document, const std::optional<QString>& storedKey) {
    if (!document.is_object())
        return;
    // operator[] adds a null section when there is none, and the check below then returns without
    // a key. Settings must therefore be in place first, as normalisation leaves them.
    Json& settings = document["settings"];
    if (!settings.is_object())
        return;
    const auto key = settings.find("notam_api_key");
    // The end test has to come first, since it guards the dereference. A key of blanks counts as
    // empty, and with no stored key the setting becomes an empty text.
    if (key == settings.end() || safe_string(*key).isEmpty())
        settings["notam_api_key"] = storedKey.value_or(QString()).toStdString();
}

void remap_document_paths_after_import(Json& config, const QString& documentsDir,
                                       const std::function<bool(const QString&)>& exists) {
    if (!config.is_object() || !config.contains("tabs") || !config["tabs"].is_object())
        return;
    const QDir documents(documentsDir);
    for (auto& [tabName, entries] : config["tabs"].items()) {
        if (!entries.is_array())
            continue;
        // Files lie in a folder with the sanitised tab name, so this name, not the tab's own, is
        // searched for in the old path.
        const QString folderName = sanitize_folder_name(QString::fromStdString(tabName));
        const QDir folder(documents.filePath(folderName));
        for (Json& entry : entries) {
            if (!entry.is_object() || !entry.contains("path"))
                continue;
            const QString path = safe_string(entry["path"]);
            // A path that exists on this computer is left alone, even outside the documents
            // folder. An entry for which no candidate is found keeps its old path too.
            if (path.isEmpty() || exists(path))
                continue;
            if (const std::optional<QString> candidate =
                    restoredCandidate(pathComponents(path), folderName, folder, exists))
                entry["path"] = QDir::toNativeSeparators(*candidate).toStdString();
        }
    }
}

void clearDocumentsFolder(const QString& documentsDir) {
    // An empty folder name ends here, before any deletion. Otherwise the contents go and the
    // documents folder itself stays.
    if (documentsDir.isEmpty())
        return;
    clearFolderContents(fsPath(documentsDir));
}
