// SPDX-License-Identifier: MIT
#include "app/entry_drops.h"
#include "app/config_document.h"
#include "app/operation_gate.h"
#include "core/console_log.h"
#include "core/constants.h"
#include "core/drop_parsing.h"
#include "core/helpers.h"
#include "core/platform/platform.h"
#include "core/tab_rules.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace {

// How often a copy lets the progress dialog and the event loop run: once a frame.
constexpr qint64 kCopyProgressFrameMs = 16;

QString quoted(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Local files of a drop, in the order the file manager gave them.
QStringList localFiles(const QMimeData& data) {
    QStringList files;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

// True when the drop is local files only; their names are then taken as they are.
bool onlyLocalFiles(const QMimeData& data) {
    const QStringList files = localFiles(data);
    return !files.isEmpty() && files.size() == data.urls().size();
}

// The drop as one text: local files as a list (written so that any name would split back
// unchanged), else the dragged text, the address list, or the HTML fragment.
QString dropText(const QMimeData& data) {
    if (onlyLocalFiles(data))
        return toToolkitList(localFiles(data));
    if (data.hasText() && !data.text().trimmed().isEmpty())
        return data.text();
    if (data.hasUrls()) {
        QStringList lines;
        for (const QUrl& url : data.urls())
            lines << url.toString();
        return lines.join(QLatin1Char('\n'));
    }
    if (data.hasHtml())
        return data.html();
    return {};
}

// A text of file URIs only, one a line ("#" lines are comments), of which at least one names an
// existing file: those URIs; any other text gives none.
QStringList fileUrisOfExistingFiles(const QString& text, const Platform& platform) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList uris;
    bool anyFile = false;
    for (const QString& raw : text.split(lineBreak)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (!isFileUri(line))
            return {};
        anyFile = anyFile || QFileInfo(fileUriToPath(line, platform)).isFile();
        uris << line;
    }
    return anyFile ? uris : QStringList();
}

// Takes drags of files and text anywhere over the main window.
class WindowDropTarget : public QObject {
public:
    explicit WindowDropTarget(EntryDrops* drops, OperationGate& operations)
        : QObject(drops), m_drops(drops), m_operations(operations) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const QMimeData* data = drag->mimeData();
            if (data && (data->hasUrls() || data->hasText() || data->hasHtml())) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            if (const QMimeData* data = drop->mimeData()) {
                // Handled after the event: the handler may show a message box and re-draw the window.
                // A drop during a copy waits for the copy's end.
                auto copy = std::make_shared<QMimeData>();
                for (const QString& format : data->formats())
                    copy->setData(format, data->data(format));
                if (data->hasUrls())
                    copy->setUrls(data->urls());
                QTimer::singleShot(0, m_drops, [drops = m_drops, &operations = m_operations, copy] {
                    operations.whenIdle([drops, copy] { drops->handle_root_drop(*copy); });
                });
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    EntryDrops* m_drops;
    OperationGate& m_operations;
};

} // namespace

EntryDrops::EntryDrops(QWidget* mainWindow, ConfigDocument& config, Prompts& prompts, Platform& platform,
                       UserFolders folders, OperationGate& operations,
                       std::function<std::optional<QString>()> activeTab, QObject* parent)
    : QObject(parent), m_window(mainWindow), m_config(config), m_prompts(prompts), m_platform(platform),
      m_folders(std::move(folders)), m_operations(operations), m_activeTab(std::move(activeTab)) {}

bool EntryDrops::setup_drag_drop() {
    if (m_windowTakesDrops)
        return true;
    m_window->setAcceptDrops(true);
    m_window->installEventFilter(new WindowDropTarget(this, m_operations));
    m_windowTakesDrops = true;
    if (m_platform.isWindows()) {
        consoleLine(QStringLiteral("Windows Datei-Drag & Drop über die Drop-Queue aktiv"));
        consoleLine(QStringLiteral("Browser-URL-Drag & Drop aktiv"));
    } else {
        consoleLine(QStringLiteral("Drag & Drop für Dateien und URLs aktiv"));
    }
    return true;
}

void EntryDrops::poll_drop_queue() {
    // While an operation is under way the items stay queued; the next poll after it takes them.
    // A gesture that fails ends this turn; the ones behind it wait for the next.
    try {
        while (!m_operations.busy()) {
            const auto item = m_queue.take();
            if (!item)
                break;
            consoleLine(QStringLiteral("Drop-Queue verarbeitet: %1 Datei(en)").arg(item->size()));
            handle_native_file_drop(*item);
        }
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("Drop-Queue Fehler: ") + QString::fromUtf8(error.what()));
    }
    QTimer::singleShot(100, this, &EntryDrops::poll_drop_queue);
}

void EntryDrops::show_dnd_warning() {
    m_prompts.warning(
        m_window, QString::fromUtf8("Drag & Drop nicht verfügbar"),
        QString::fromUtf8("Drag & Drop ist nicht verfügbar. Die Drag-&-Drop-Unterstützung der "
                          "Oberfläche konnte nicht geladen werden.\n\n"
                          "Dateien können trotzdem über „📁 Datei auswählen“ hinzugefügt werden.\n\n"
                          "Für Drag & Drop zusätzlich installieren:\n\n"
                          "sudo apt-get install qt6-base-dev\n\n"
                          "Danach das Dashboard neu starten."));
}

void EntryDrops::finish_entries_added(const QString& tab_name, const Json& added) {
    // The selection is part of this one save, so a gesture writes the file once.
    if (!m_config.addEntries(tab_name, added, true))
        return;
    emit entriesAdded(tab_name);
    // A re-draw also moves a stray note entry back to the front, which changes the document.
    QTimer::singleShot(10, this, [this, tab_name] {
        m_operations.whenIdle([this, tab_name] { emit tabRedrawDue(tab_name); });
    });
}

FileImport EntryDrops::import_file_into_tab(const QString& tab_name, const QString& source_path) {
    QString folderError;
    const QString folder = get_tab_documents_dir(m_folders, tab_name, &folderError);
    if (folder.isEmpty()) {
        FileImport failed;
        failed.error = folderError;
        return failed;
    }
    // Large copies show their progress after half a second and can be cancelled; a cancelled
    // copy leaves no file behind. The progress dialog lets the event loop run: the gate keeps
    // timers and drops from changing the document meanwhile.
    const OperationGate::Scope busy(m_operations);
    std::unique_ptr<QProgressDialog> progress;
    QElapsedTimer clock;
    clock.start();
    // The dialog and the event loop get a turn once a frame, not at every chunk: at disk speed
    // the chunks come faster than the screen shows them.
    QElapsedTimer sinceShown;
    const auto onProgress = [&](qint64 done, qint64 total) {
        if (!progress && clock.elapsed() >= m_copyProgressDelayMs && done < total) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("Datei wird kopiert: ") +
                                                             QFileInfo(source_path).fileName(),
                                                         QStringLiteral("Abbrechen"), 0, 1000, m_window);
            progress->setObjectName(QStringLiteral("copy_progress"));
            progress->setWindowTitle(QStringLiteral("Kopieren"));
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
            progress->show();
        }
        if (progress) {
            if (!sinceShown.isValid() || sinceShown.elapsed() >= kCopyProgressFrameMs || done >= total) {
                progress->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
                QApplication::processEvents();
                sinceShown.start();
            }
            return !progress->wasCanceled();
        }
        return true;
    };
    return ::import_file_into_tab(source_path, folder, m_platform, onProgress);
}

void EntryDrops::handle_native_file_drop(const QStringList& paths) {
    QString target = m_activeTab().value_or(QString());
    const QStringList tabs = linkTabNames(m_config.config_data());
    if (target.isEmpty() || target == WEBCAM_TAB_KEY || !tabs.contains(target))
        target = tabs.isEmpty() ? QString() : tabs.first();
    if (target.isEmpty()) {
        consoleLine(QStringLiteral("Native Drag & Drop: kein gültiger Ziel-Reiter."));
        return;
    }
    consoleLine(QStringLiteral("Native Drag & Drop Ziel-Reiter: ") + quoted(target));
    // One operation from the first copy to the save: other drops land after it.
    const OperationGate::Scope busy(m_operations);
    Json added = Json::array();
    for (const QString& raw : paths) {
        QString path = raw.trimmed();
        if (path.isEmpty())
            continue;
        if (isFileUri(path))
            path = fileUriToPath(path, m_platform);
        path = QDir::cleanPath(expandUserAndVariables(path, m_platform));
        if (m_platform.isWindows())
            path = QDir::toNativeSeparators(path);
        consoleLine(QStringLiteral("Native Drop Pfad: ") + quoted(path));
        const QFileInfo info(path);
        if (!info.exists()) {
            consoleLine(QStringLiteral("  -> nicht gefunden"));
            continue;
        }
        if (!info.isFile()) {
            consoleLine(QStringLiteral("  -> ist kein Dateiobjekt"));
            continue;
        }
        const FileImport imported = import_file_into_tab(target, path);
        if (!imported.entry) {
            consoleLine(QStringLiteral("  -> Import fehlgeschlagen: ") + imported.error);
            continue;
        }
        added.push_back(*imported.entry);
        consoleLine(QString::fromUtf8("  -> hinzugefügt: ") + entryLogText(*imported.entry));
    }
    if (!added.empty()) {
        finish_entries_added(target, added);
        consoleLine(
            QString::fromUtf8("Native Drag & Drop: %1 Datei(en) erfolgreich hinzugefügt.").arg(added.size()));
    } else {
        consoleLine(QString::fromUtf8("Native Drag & Drop: keine Datei hinzugefügt."));
        m_prompts.warning(m_window, QStringLiteral("Drag & Drop"),
                          QString::fromUtf8("Die abgelegte Datei konnte nicht übernommen werden."));
    }
}

void EntryDrops::handle_root_drop(const QMimeData& data) {
    if (m_platform.isWindows()) {
        // Local files take the queue, like drops of the shell; text and links are browser drops.
        const QStringList files = localFiles(data);
        if (!files.isEmpty()) {
            QStringList native;
            for (const QString& file : files) {
                const QString path = QDir::toNativeSeparators(file).trimmed();
                if (!path.isEmpty())
                    native << path;
            }
            consoleLine(QStringLiteral("Native Drop: %1 Datei(en)").arg(native.size()));
            for (const QString& path : native)
                consoleLine(QStringLiteral("  DROP: ") + quoted(path));
            m_queue.put(native);
            return;
        }
        handle_browser_url_drop(data);
        return;
    }
    const std::optional<QString> active_tab = m_activeTab();
    if (!active_tab) {
        consoleLine(QStringLiteral("Drag & Drop: kein aktiver Tab."));
        return;
    }
    if (localFiles(data).isEmpty() && extract_browser_url_from_drop(dropText(data), m_platform)) {
        handle_browser_url_drop(data);
        return;
    }
    handle_drop(*active_tab, data);
}

void EntryDrops::handle_drop(const QString& tab_name, const QMimeData& data) {
    if (!m_config.entries(tab_name)) {
        consoleLine(QStringLiteral("Drag & Drop: unbekannter Tab: ") + quoted(tab_name));
        return;
    }
    const QString text = dropText(data);
    consoleLine(QStringLiteral("Drag & Drop empfangen: ") + quoted(text));
    // Local files need no splitting: a name with braces or backslashes must not turn into
    // several items or into a web address.
    const QStringList items = onlyLocalFiles(data) ? localFiles(data) : parse_drop_data(text);
    if (items.isEmpty()) {
        consoleLine(QStringLiteral("Drag & Drop: keine Elemente erkannt."));
        return;
    }
    const OperationGate::Scope busy(m_operations);
    Json added = Json::array();
    for (const QString& raw : items) {
        QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        if (isFileUri(item))
            item = fileUriToPath(item, m_platform);
        std::optional<Json> entry;
        if (QFileInfo(expandUserAndVariables(item, m_platform)).isFile()) {
            const FileImport imported = import_file_into_tab(tab_name, item);
            if (!imported.entry)
                consoleLine(QStringLiteral("Drag & Drop Import: ") + imported.error);
            entry = imported.entry;
        } else {
            entry = build_entry_from_drop(item, m_platform);
        }
        consoleLine(QStringLiteral("Drag & Drop Element: ") + quoted(item) + QStringLiteral(" -> ") +
                    (entry ? entryLogText(*entry) : QStringLiteral("None")));
        if (entry)
            added.push_back(std::move(*entry));
    }
    if (!added.empty()) {
        finish_entries_added(tab_name, added);
        consoleLine(QString::fromUtf8("Drag & Drop: %1 Element(e) hinzugefügt.").arg(added.size()));
    } else {
        consoleLine(QStringLiteral("Drag & Drop: Element wurde nicht erkannt."));
        m_prompts.warning(m_window, QStringLiteral("Drag & Drop"),
                          QString::fromUtf8("Die Datei wurde erkannt, konnte aber nicht als Verknüpfung "
                                            "übernommen werden."));
    }
}

void EntryDrops::handle_browser_url_drop(const QMimeData& data) {
    // On Windows a file dragged as text ("file:///C:/...") arrives here; it is a file, not a link.
    if (const QStringList uris = fileUrisOfExistingFiles(dropText(data), m_platform); !uris.isEmpty()) {
        handle_native_file_drop(uris);
        return;
    }
    const std::optional<QString> active_tab = m_activeTab();
    if (!active_tab || *active_tab == WEBCAM_TAB_KEY || !m_config.entries(*active_tab)) {
        consoleLine(QString::fromUtf8("Browser Drag & Drop: kein gültiger Ziel-Reiter."));
        return;
    }
    const QString tab_name = *active_tab;
    const QString text = dropText(data);
    consoleLine(QStringLiteral("Browser Drag & Drop empfangen: ") + quoted(text));
    std::optional<QString> address = extract_browser_url_from_drop(text, m_platform);
    if (!address && data.hasHtml())
        address = extract_browser_url_from_drop(data.html(), m_platform);
    if (!address) {
        consoleLine(QStringLiteral("Browser Drag & Drop: keine URL erkannt."));
        return;
    }
    const Json entry = websiteEntry(*address);
    m_config.addEntries(tab_name, Json::array({entry}), true);
    emit entriesAdded(tab_name);
    consoleLine(QString::fromUtf8("Browser Drag & Drop hinzugefügt: ") + entryLogText(entry));
}

void EntryDrops::add_files_via_dialog(const QString& tab_name) {
    if (!m_config.entries(tab_name))
        return;
    const QStringList files = m_prompts.openFileNames(
        m_window, QString::fromUtf8("Dateien oder Programme auswählen"), QString(),
        QStringLiteral("PDF-Dateien (*.pdf);;Programme (*.exe *.bat *.cmd *.com *.msi *.app *.sh *.command);;"
                       "Alle Dateien (*.*)"));
    const OperationGate::Scope busy(m_operations);
    Json added = Json::array();
    for (const QString& file : files) {
        const FileImport imported = import_file_into_tab(tab_name, file);
        if (!imported.entry) {
            if (!imported.error.isEmpty())
                consoleLine(QStringLiteral("Datei importieren: ") + imported.error);
            continue;
        }
        added.push_back(*imported.entry);
    }
    if (!added.empty())
        finish_entries_added(tab_name, added);
}
