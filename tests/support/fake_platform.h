// SPDX-License-Identifier: MIT
#pragma once

#include "core/platform/platform.h"

#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

// A platform whose rules, environment and home folder a test sets; records what was opened.
class FakePlatform final : public Platform {
public:
    bool windows = false;
    QString home;
    QHash<QString, QString> env;
    QHash<QString, QString> registry; // "key|value name" -> text
    QStringList openedUrls;
    QStringList openedPaths;
    QList<bool> openedAsProgram; // per opened path: stored as a program
    QStringList openedMails;
    QStringList nativeIconFiles; // icon files handed to the native window icon step
    bool launchSucceeds = true;
    // What PowerShell answers (set before the code under test runs; it may ask from a worker thread).
    Result<PowerShellOutput> powerShell =
        Result<PowerShellOutput>::failure(QStringLiteral("powershell.exe nicht gefunden"));
    int powerShellDelayMs = 0;
    // Kernel copies: the first refuseKernelCopyAfter calls go to the system, later ones fail with
    // refuseKernelCopyWith (0: none does).
    int refuseKernelCopyWith = 0;
    int refuseKernelCopyAfter = 0;

    bool isWindows() const override { return windows; }
    std::optional<QString> environment(const QString& name) const override {
        if (!env.contains(name))
            return std::nullopt;
        return env.value(name);
    }
    QString homeFolder() const override { return home; }
    bool openUrl(const QString& url) override {
        openedUrls << url;
        return launchSucceeds;
    }
    void openPath(const QString& path, bool program, QObject* context,
                  std::function<void()> failed) override {
        openedPaths << path;
        openedAsProgram << program;
        // Like the system's opener, the verdict arrives after the call has returned.
        if (!launchSucceeds)
            QMetaObject::invokeMethod(context, std::move(failed), Qt::QueuedConnection);
    }
    bool openMail(const QString& mailtoUrl) override {
        openedMails << mailtoUrl;
        return launchSucceeds;
    }
    bool setNativeWindowIcon(quintptr, const QString& iconPath, QString*) override {
        nativeIconFiles << iconPath;
        return true;
    }
    Result<PowerShellOutput> runPowerShell(const QStringList& arguments, int timeoutMs) const override {
        {
            QMutexLocker lock(&m_log->mutex);
            m_log->calls << arguments;
            m_log->timeouts << timeoutMs;
        }
        if (powerShellDelayMs > 0)
            QThread::msleep(powerShellDelayMs);
        return powerShell;
    }
    KernelCopyStep copyFileChunk(int inFd, int outFd, qint64 maxBytes) const override {
        const int call = m_kernelCopies->fetch_add(1);
        if (refuseKernelCopyWith != 0 && call >= refuseKernelCopyAfter)
            return {0, refuseKernelCopyWith};
        return Platform::copyFileChunk(inFd, outFd, maxBytes);
    }
    int kernelCopyCalls() const { return m_kernelCopies->load(); }
    QList<QStringList> powerShellCalls() const {
        QMutexLocker lock(&m_log->mutex);
        return m_log->calls;
    }
    QList<int> powerShellTimeouts() const {
        QMutexLocker lock(&m_log->mutex);
        return m_log->timeouts;
    }
    std::optional<QString> readRegistryString(const QString& key, const QString& valueName) const override {
        const QString id = key + "|" + valueName;
        if (!registry.contains(id))
            return std::nullopt;
        return registry.value(id);
    }

private:
    // Asked from worker threads; a copy of the fake shares the record.
    struct PowerShellLog {
        QMutex mutex;
        QList<QStringList> calls;
        QList<int> timeouts;
    };
    std::shared_ptr<PowerShellLog> m_log = std::make_shared<PowerShellLog>();
    std::shared_ptr<std::atomic<int>> m_kernelCopies = std::make_shared<std::atomic<int>>(0);
};
