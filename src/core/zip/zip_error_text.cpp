// SPDX-License-Identifier: MIT
#include "core/zip/zip_error_text.h"

#include "core/system_error_text.h"

namespace {

// Turns a libzip error into one German text for the user. zipErrorText takes the libzip code out
// of the error, has zipCodeText's switch choose the sentence and appends the operating system's
// reason when the error carries one. Each branch of the switch returns, so there is a text for
// every code; one without wording of its own reaches the default branch and is shown with its
// number.
QString zipCodeText(int code) {
    switch (code) {
    case ZIP_ER_MULTIDISK:
        return QStringLiteral("Mehrteilige ZIP-Archive werden nicht unterstützt");
    case ZIP_ER_RENAME:
        return QStringLiteral("Die temporäre Datei kann nicht umbenannt werden");
    case ZIP_ER_CLOSE:
        return QStringLiteral("Die Datei kann nicht geschlossen werden");
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
        return QStringLiteral("Die Position in der Datei kann nicht bestimmt werden");
    case ZIP_ER_READ:
        return QStringLiteral("Lesefehler");
    case ZIP_ER_WRITE:
        return QStringLiteral("Schreibfehler");
    case ZIP_ER_CRC:
        return QStringLiteral("Die Prüfsumme stimmt nicht, die Daten sind beschädigt");
    case ZIP_ER_NOENT:
        return QStringLiteral("Datei nicht gefunden");
    case ZIP_ER_EXISTS:
        return QStringLiteral("Die Datei ist bereits vorhanden");
    case ZIP_ER_OPEN:
        return QStringLiteral("Die Datei kann nicht geöffnet werden");
    case ZIP_ER_TMPOPEN:
        return QStringLiteral("Die temporäre Datei kann nicht angelegt werden");
    // For ZIP_ER_ZLIB the error also holds zlib's own code, but zipErrorText does not append it:
    // it adds a detail for system errors only.
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return QStringLiteral("Die komprimierten Daten sind ungültig");
    case ZIP_ER_MEMORY:
        return QStringLiteral("Nicht genug Arbeitsspeicher");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("Das Kompressionsverfahren wird nicht unterstützt");
    case ZIP_ER_EOF:
        return QStringLiteral("Die Datei endet vorzeitig");
    case ZIP_ER_NOZIP:
        return QStringLiteral("Kein ZIP-Archiv");
    case ZIP_ER_INCONS:
        return QStringLiteral("Das ZIP-Archiv ist in sich widersprüchlich");
    case ZIP_ER_REMOVE:
        return QStringLiteral("Die Datei kann nicht entfernt werden");
    // An archive that needs a password gets the same text whether the method is unknown, the
    // password is missing or it is wrong.
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("Verschlüsselte ZIP-Archive werden nicht unterstützt");
    case ZIP_ER_RDONLY:
        return QStringLiteral("Das Archiv ist schreibgeschützt");
    case ZIP_ER_CANCELLED:
        return QStringLiteral("Abgebrochen");
    default:
        // Misuse inside the program (invalid argument, closed archive, ...), not the user's file.
        return QStringLiteral("Interner Fehler der ZIP-Bibliothek (%1)").arg(code);
    }
}

} // namespace

QString zipErrorText(const zip_error_t* error) {
    // libzip's accessors take a non-const pointer but only read.
    auto* e = const_cast<zip_error_t*>(error);
    const QString text = zipCodeText(zip_error_code_zip(e));
    // The second code is an errno value only for ZIP_ET_SYS; for a zlib error the same field holds
    // a zlib code, which systemErrorText would misread. Zero means no system reason, so nothing is
    // appended. ZIP_ER_OPEN with EACCES gives "Die Datei kann nicht geöffnet werden: " and the
    // system's text for EACCES.
    if (zip_error_system_type(e) == ZIP_ET_SYS && zip_error_code_system(e) != 0)
        return text + QStringLiteral(": ") + systemErrorText(zip_error_code_system(e));
    return text;
}
