// SPDX-License-Identifier: MIT
#include "app/update_check.h"

#include "core/console_log.h"
#include "core/constants.h"
#include "core/home_folders.h"
#include "core/http_client.h"
#include "core/off_ui_thread.h"
#include "core/platform/platform.h"
#include "core/service_addresses.h"
#include "core/version_rules.h"
#include "core/zip_check.h"
#include "ui/dialog_placement.h"
#include "ui/prompts.h"

#include <QDir>
#include <QPointer>
#include <QProgressDialog>

#include <algorithm>

namespace {
const QString UPDATE_PATH = QStringLiteral("/2018/wp-json/orvantis/v1/dashboard-update");
const QString DIALOG_TITLE = QStringLiteral("Version aktualisieren");
// Far above any package; only a runaway answer reaches it.
constexpr qint64 MAX_PACKAGE_BYTES = qint64(2) * 1024 * 1024 * 1024;

// A server that sends no length and stops half way ends the transfer as if it were complete.
Result<> checkPackage(QByteArrayView content) {
    if (const Result<> whole = checkCompleteZip(content); !whole)
        return Result<>::failure(
            QStringLiteral("Die heruntergeladene Datei ist kein vollständiges ZIP-Archiv: %1.")
                .arg(whole.error()));
    return {};
}
} // namespace

UpdateCheck::UpdateCheck(HttpClient& http, const ServiceAddresses& addresses, Platform& platform,
                         Prompts& prompts, QWidget* window, QObject* parent)
    : QObject(parent), m_http(http), m_addresses(addresses), m_platform(platform), m_prompts(prompts),
      m_window(window) {}

QUrl UpdateCheck::updateEndpoint() const {
    return m_addresses.url(Service::Update, UPDATE_PATH);
}

void UpdateCheck::check_latest_version(std::function<void()> done) {
    const QString endpoint = updateEndpoint().toString(QUrl::FullyEncoded);
    // A listing of megabytes takes a while to search: off the UI thread.
    const auto readListing = [endpoint](const HttpResult& result) {
        return result.ok() ? latestVersionFromListing(QString::fromUtf8(result.body), endpoint)
                           : UpdateListingResult{std::nullopt, result.error};
    };
    getParsed(m_http, httpRequest(QUrl(endpoint), 10000), this, readListing,
              [this, done](const UpdateListingResult& found) {
                  if (found.listing) {
                      m_latestAvailable = Available{found.listing->version, found.listing->downloadUrl};
                      const bool newer = isNewerVersion(found.listing->version, APP_VERSION);
                      showNotice(newer ? QStringLiteral("Neueste Version: ") + found.listing->version
                                       : QString());
                      if (newer)
                          emit newerVersionFound(found.listing->version);
                  } else {
                      consoleLine(QStringLiteral("Versionsprüfung"), found.error);
                      showNotice(QString());
                  }
                  if (done)
                      done();
              });
}

void UpdateCheck::showNotice(const QString& text) {
    m_latestVersionVar.set(text);
    emit noticeShownChanged(!text.isEmpty());
}

void UpdateCheck::download_latest_version() {
    if (m_downloading) {
        // A second download would put its progress exactly over the first one's.
        if (m_progress) {
            m_progress->show();
            m_progress->raise();
            m_progress->activateWindow();
        }
        return;
    }
    m_downloading = true;
    // Asked for from a modal dialog (the settings), the progress and the boxes go over that dialog:
    // it keeps every other window out of reach, "Abbrechen" included.
    const QPointer<QWidget> asker = dialogOrMainWindow(m_window);
    const auto parent = [this, asker]() -> QWidget* { return asker ? asker.data() : m_window; };
    check_latest_version([this, parent] {
        if (!m_latestAvailable || m_latestAvailable->version.isEmpty() || m_latestAvailable->url.isEmpty()) {
            m_downloading = false;
            m_prompts.error(parent(), DIALOG_TITLE,
                            QStringLiteral("Keine Version zum Herunterladen gefunden."));
            return;
        }
        const Available wanted = *m_latestAvailable;
        const QString folder = downloadsFolder(m_platform.homeFolder());
        if (!QDir().mkpath(folder)) {
            m_downloading = false;
            m_prompts.error(parent(), DIALOG_TITLE,
                            QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden.").arg(folder));
            return;
        }
        const QString target =
            QDir(folder).filePath(UPDATE_FILE_PREFIX + wanted.version + UPDATE_FILE_SUFFIX);
        HttpRequest request = httpRequest(QUrl(wanted.url), 60000);
        request.deadlineMs = -1; // a large package on a slow line may take long; stalls still end it
        request.maxBodyBytes = MAX_PACKAGE_BYTES;
        // A sign of life with a way out: a long download would otherwise look hung.
        // It goes with the dialog it stands over; the download and its result do not.
        const QPointer<QProgressDialog> progress = m_progress = new QProgressDialog(
            QStringLiteral("Dashboard-v%1.zip wird heruntergeladen ...").arg(wanted.version),
            QStringLiteral("Abbrechen"), 0, 1000, parent());
        progress->setObjectName(QStringLiteral("update_download_progress"));
        progress->setWindowTitle(DIALOG_TITLE);
        progress->setMinimumDuration(500);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->setValue(0);
        HttpClient& http = m_http;
        const auto onProgress = [progress](qint64 received, qint64 total) {
            if (progress && total > 0)
                progress->setValue(int(std::min<qint64>(1000, received * 1000 / total)));
        };
        const HttpClient::Id id = http.download(
            request, target, this, onProgress,
            [this, target, progress, parent](const HttpResult& result) {
                m_downloading = false;
                // Gone before the box opens: left over it, it would still offer "Abbrechen".
                if (progress) {
                    progress->hide();
                    progress->deleteLater();
                }
                if (result.cancelled)
                    return; // the user's choice; nothing is left under the target name
                if (result.ok())
                    m_prompts.information(parent(), DIALOG_TITLE,
                                          QStringLiteral("Download abgeschlossen:\n\n") +
                                              QDir::toNativeSeparators(target));
                else
                    m_prompts.error(parent(), DIALOG_TITLE, result.error);
            },
            checkPackage);
        connect(progress, &QProgressDialog::canceled, this, [&http, id] { http.cancel(id); });
    });
}
