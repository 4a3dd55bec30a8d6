// SPDX-License-Identifier: MIT
#include "core/platform/desktop_launch.h"
#include "core/platform/platform.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSettings>

#include <shobjidl.h>
#include <windows.h>

namespace {

class WindowsPlatform final : public Platform {
public:
    bool isWindows() const override { return true; }
    std::optional<QString> environment(const QString& name) const override {
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(name))
            return std::nullopt;
        return env.value(name);
    }
    QString homeFolder() const override { return QDir::homePath(); }
    bool openUrl(const QString& url) override { return desktop_launch::openUrl(url); }
    // The shell's "open" verb: the default program for documents, the program itself for executables.
    bool openPath(const QString& path) override { return desktop_launch::openLocalPath(path); }
    bool openMail(const QString& mailtoUrl) override { return desktop_launch::openUrl(mailtoUrl); }

    std::optional<QString> readRegistryString(const QString& key, const QString& valueName) const override {
        QSettings registry(key, QSettings::NativeFormat);
        const QVariant value = registry.value(valueName);
        if (!value.isValid())
            return std::nullopt;
        return value.toString();
    }
    QIcon shellFileIcon(const QString& path, int size) const override {
        Q_UNUSED(size);
        static QFileIconProvider provider;
        return provider.icon(QFileInfo(path));
    }
    void setAppUserModelId(const QString& id) override {
        SetCurrentProcessExplicitAppUserModelID(reinterpret_cast<PCWSTR>(id.utf16()));
    }
};

} // namespace

Platform& systemPlatform() {
    static WindowsPlatform platform;
    return platform;
}
