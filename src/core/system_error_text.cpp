// SPDX-License-Identifier: MIT
#include "core/system_error_text.h"

#include <cerrno>

// Turns failure codes into fixed German sentences, with several codes sharing one text where the
// user would see no difference. The errno overload holds the whole table and puts the bare number
// into the text for a value it does not list. The std::error_code overload first maps its code to
// a portable condition and then uses the same table, so both kinds of failure read alike.
QString systemErrorText(int errnoValue) {
    switch (errnoValue) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Zugriff verweigert");
    case ENOENT:
        return QStringLiteral("Datei oder Ordner nicht gefunden");
    case ENOSPC:
#ifdef EDQUOT
    // Not every platform defines this code, hence the guard; an exhausted quota reads like a full
    // disk.
    case EDQUOT:
#endif
        return QStringLiteral("Kein freier Speicherplatz mehr auf dem Datenträger");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt");
    case EEXIST:
        return QStringLiteral("Die Datei ist bereits vorhanden");
    case EISDIR:
        return QStringLiteral("Das ist ein Ordner");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfades ist kein Ordner");
    case ENOTEMPTY:
        return QStringLiteral("Der Ordner ist nicht leer");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Die Datei wird gerade verwendet");
    case ENAMETOOLONG:
        return QStringLiteral("Der Name ist zu lang");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Zu viele geöffnete Dateien");
    case EFBIG:
        return QStringLiteral("Die Datei ist zu groß");
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler des Datenträgers");
    case EXDEV:
        return QStringLiteral("Verschieben zwischen Datenträgern nicht möglich");
    case ENOMEM:
        return QStringLiteral("Nicht genug Arbeitsspeicher");
    case EINVAL:
        return QStringLiteral("Ungültiger Name oder Wert");
    default:
        return QStringLiteral("Systemfehler %1").arg(errnoValue);
    }
}

QString systemErrorText(const std::error_code& code) {
    // On Windows the system category holds Windows codes; their portable meaning is an errno value.
    const std::error_condition condition = code.default_error_condition();
    // A Windows "access denied" (5) maps to EACCES and reads "Zugriff verweigert". A code without
    // a portable equivalent keeps its own category, so its number must not be looked up as an
    // errno value.
    if (condition.category() == std::generic_category())
        return systemErrorText(condition.value());
    return QStringLiteral("Systemfehler %1").arg(code.value());
}
