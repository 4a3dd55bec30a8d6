// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per user and data folder: two copies writing one configuration would lose each
// other's changes. The first copy listens on a local socket named after the data folder; a later
// start finds it there, asks it to come to the front and ends before it reads anything. A socket
// or lock left behind by a killed copy is cleared by the next start.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // runtimeFolder: where the socket and the start-up lock live (private to the user);
    // dataFolder: the folder whose configuration the copy owns.
    SingleInstance(const QString& runtimeFolder, const QString& dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Role {
        First,     // this copy runs; activationRequested follows each later start
        HandedOver // another copy runs and was asked to come to the front: end now
    };
    // Decides the role; never blocks a start for longer than a few seconds, and when the socket
    // cannot be made at all this copy runs alone (a console line says why).
    Role claim();

    QString serverName() const { return m_serverName; }

    // The runtime folder of the platform: XDG_RUNTIME_DIR where set, the temporary folder otherwise.
    static QString defaultRuntimeFolder();

signals:
    void activationRequested();

private:
    bool handOver();

    QString m_lockPath;
    QString m_serverName;
    QLocalServer* m_server = nullptr;
};
