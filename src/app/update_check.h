// SPDX-License-Identifier: MIT
#pragma once

#include "ui/text_var.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class DashboardApp;
class QProgressDialog;

// The check for a newer package on the maker's update endpoint, the header notice about it, and
// the download of the newest package into the Downloads folder.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    explicit UpdateCheck(DashboardApp& app);

    // Asks the endpoint for its packages and shows or hides the notice; done runs afterwards.
    void check_latest_version(std::function<void()> done = {});
    // Checks again, then fetches the highest version found (newer or not) into home/Downloads.
    // While a download runs, brings its progress window to the front instead.
    void download_latest_version();

    TextVar& latest_version_var() { return m_latestVersionVar; }

    struct Available {
        QString version;
        QString url;
    };
    // The newest version and its download address of the last successful check, set together.
    const std::optional<Available>& latestAvailable() const { return m_latestAvailable; }
    // The endpoint: the update service's base with its fixed path.
    QUrl updateEndpoint() const;

private:
    void showNotice(const QString& text);

    DashboardApp& m_app;
    TextVar m_latestVersionVar;
    std::optional<Available> m_latestAvailable;
    bool m_downloading = false; // from the click until the result is shown
    QPointer<QProgressDialog> m_progress;
};
