// SPDX-License-Identifier: MIT
#pragma once

#include "ui/text_var.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class HttpClient;
class Platform;
class Prompts;
class QProgressDialog;
class QWidget;
class ServiceAddresses;

// The check for a newer package on the maker's update endpoint, the header notice about it, and
// the download of the newest package into the Downloads folder.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    // window: the main window, over which the progress and the boxes open unless a dialog is up.
    UpdateCheck(HttpClient& http, const ServiceAddresses& addresses, Platform& platform, Prompts& prompts,
                QWidget* window, QObject* parent = nullptr);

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

signals:
    // Whether the header shows the notice of a newer version.
    void noticeShownChanged(bool shown);
    // A check found a version newer than this program (at every check that finds one).
    void newerVersionFound(const QString& version);

private:
    void showNotice(const QString& text);

    HttpClient& m_http;
    const ServiceAddresses& m_addresses;
    Platform& m_platform;
    Prompts& m_prompts;
    QWidget* m_window;
    TextVar m_latestVersionVar;
    std::optional<Available> m_latestAvailable;
    bool m_downloading = false; // from the click until the result is shown
    QPointer<QProgressDialog> m_progress;
};
