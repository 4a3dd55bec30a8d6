// SPDX-License-Identifier: MIT
// What a backup archive holds and where its members go; shared by the program and the libzip module.
#include "core/backup_archive.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool isDriveComponent(const QString& component) {
    return component.size() >= 2 && component.at(1) == QLatin1Char(':') && component.at(0).isLetter() &&
           component.at(0).unicode() < 128;
}

// Names that Windows turns into something else: devices, or components it silently trims
// (".. " would become "..").
bool windowsAltersComponent(const QString& component) {
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression forbidden(QStringLiteral("[<>:\"|?*\\x00-\\x1f]"));
    if (component.endsWith(QLatin1Char(' ')) || component.endsWith(QLatin1Char('.')))
        return true;
    if (forbidden.match(component).hasMatch())
        return true;
    return device.match(component.trimmed()).hasMatch();
}

} // namespace

QByteArray backupConfigText(const Json& config) {
    if (config.is_object() && config.contains("settings") && config["settings"].is_object() &&
        config["settings"].contains("notam_api_key")) {
        Json copy = config;
        copy["settings"]["notam_api_key"] = "";
        return QByteArray::fromStdString(copy.dump(2, ' ', false, Json::error_handler_t::replace));
    }
    return QByteArray::fromStdString(config.dump(2, ' ', false, Json::error_handler_t::replace));
}

std::optional<QString> documentMemberTarget(const QString& memberName, bool windowsRules) {
    const std::optional<QByteArray> target = documentMemberTargetBytes(memberName.toUtf8(), windowsRules);
    return target ? std::optional<QString>(QString::fromUtf8(*target)) : std::nullopt;
}

std::optional<QByteArray> documentMemberTargetBytes(const QByteArray& memberName, bool windowsRules) {
    QByteArray name = memberName;
    if (windowsRules)
        name.replace('\\', '/');
    if (name.isEmpty() || name.endsWith('/'))
        return std::nullopt;
    if (name.startsWith('/'))
        return std::nullopt; // a root
    const QList<QByteArray> components = name.split('/');
    if (components.first() != BACKUP_DOCUMENTS_MEMBER.toUtf8())
        return std::nullopt;
    QList<QByteArray> relative;
    for (qsizetype i = 1; i < components.size(); ++i) {
        const QByteArray& component = components.at(i);
        if (component.isEmpty() || component == ".")
            continue;
        if (component.contains('\0'))
            return std::nullopt;
        // Bytes that are not UTF-8 decode to stand-in marks, never to ASCII, so the checks see
        // every "..", drive and device name that the bytes spell.
        const QString text = QString::fromUtf8(component);
        if (text == QLatin1String("..") || isDriveComponent(text))
            return std::nullopt;
        if (windowsRules && windowsAltersComponent(text))
            return std::nullopt;
        relative << component;
    }
    if (relative.isEmpty())
        return std::nullopt;
    return relative.join('/');
}
