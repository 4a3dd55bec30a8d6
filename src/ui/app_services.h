// SPDX-License-Identifier: MIT
#pragma once

#include "core/openvpn_search.h"
#include "core/service_addresses.h"
#include "core/user_folders.h"

class Clock;
class CredentialStore;
class HttpClient;
class Notifier;
class Platform;
class ProcessLauncher;
class Prompts;

// What the main object needs from the outside world; tests pass doubles.
struct AppServices {
    Platform& platform;
    Prompts& prompts;
    CredentialStore& credentials;
    Clock& clock;
    ProcessLauncher& processes;
    // The one way out to the network; it outlives the main object.
    HttpClient& http;
    ServiceAddresses addresses;
    UserFolders folders;
    QString legacyDocumentsDir;
    // Website icons are fetched from the sites themselves; tests switch this off unless they serve them.
    bool fetchFavicons = true;
    // Searched for OpenVPN after PATH outside Windows; tests leave out the machine's own.
    QStringList systemProgramFolders = SYSTEM_PROGRAM_FOLDERS;
    // sudo's password helper for direct OpenVPN connections: this program in its askpass mode.
    // Empty: sudo gets none and fails where it needs a password.
    QString askpassProgram = QString();
    // Desktop notices go through it (it outlives the main object); none: the desktop's own service,
    // else the tray.
    Notifier* notifier = nullptr;
};
