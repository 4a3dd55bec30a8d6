// SPDX-License-Identifier: MIT
#pragma once

#include "core/service_addresses.h"

#include <QString>
#include <QUrl>

#include <httplib.h>

#include <chrono>
#include <thread>

// Starts server on a free port of 127.0.0.1 in the thread serving and returns its base address
// once it answers.
inline QUrl listenOnLoopback(httplib::Server& server, std::thread& serving) {
    const int port = server.bind_to_any_port("127.0.0.1");
    serving = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

// Every outside service at one base address.
inline ServiceAddresses allServicesAt(const QUrl& base) {
    ServiceAddresses addresses;
    for (const Service service : ServiceAddresses::allServices())
        addresses.setBase(service, base);
    return addresses;
}
