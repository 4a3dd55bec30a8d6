// SPDX-License-Identifier: MIT
#pragma once

#include "core/platform/platform.h"

#include <QHash>

// A platform whose rules, environment and home folder a test sets; records what was opened.
class FakePlatform final : public Platform {
public:
    bool windows = false;
    QString home;
    QHash<QString, QString> env;
    QHash<QString, QString> registry; // "key|value name" -> text
    QStringList openedUrls;
    QStringList openedPaths;
    QStringList openedMails;
    QStringList nativeIconFiles; // icon files handed to the native window icon step
    bool launchSucceeds = true;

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
    bool openPath(const QString& path) override {
        openedPaths << path;
        return launchSucceeds;
    }
    bool openMail(const QString& mailtoUrl) override {
        openedMails << mailtoUrl;
        return launchSucceeds;
    }
    bool setNativeWindowIcon(quintptr, const QString& iconPath, QString*) override {
        nativeIconFiles << iconPath;
        return true;
    }
    std::optional<QString> readRegistryString(const QString& key, const QString& valueName) const override {
        const QString id = key + "|" + valueName;
        if (!registry.contains(id))
            return std::nullopt;
        return registry.value(id);
    }
};
