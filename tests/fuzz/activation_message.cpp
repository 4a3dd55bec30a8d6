// SPDX-License-Identifier: MIT
// What a later start sends to the running copy over its local socket: only the one activation
// line brings the window to the front, anything else is dropped, and the running copy keeps
// answering the next start.
#include "core/single_instance.h"
#include "fuzz_check.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QTemporaryDir>

namespace {

struct RunningCopy {
    QTemporaryDir runtime;
    QTemporaryDir data;
    SingleInstance instance{runtime.path(), data.path()};
    int activations = 0;
};

RunningCopy* runningCopy = nullptr;

// Sends bytes as another start would and waits until the running copy has dropped the connection.
void send(const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(runningCopy->instance.serverName());
    FUZZ_CHECK(socket.waitForConnected(2000));
    socket.write(bytes);
    socket.flush();
    const QDeadlineTimer deadline(3000);
    while (socket.state() != QLocalSocket::UnconnectedState && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        socket.waitForDisconnected(5);
    }
    // Empty input: nothing to read, so the running copy keeps the connection; that is fine.
    if (!bytes.isEmpty())
        FUZZ_CHECK_WITH(socket.state() == QLocalSocket::UnconnectedState, QString::fromLatin1(bytes.toHex()));
    QCoreApplication::processEvents();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);
    runningCopy = new RunningCopy;
    FUZZ_CHECK(runningCopy->instance.claim() == SingleInstance::Role::First);
    QObject::connect(&runningCopy->instance, &SingleInstance::activationRequested,
                     [] { ++runningCopy->activations; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    const int before = runningCopy->activations;
    send(bytes);
    const int expected = bytes.startsWith("activate\n") ? 1 : 0;
    FUZZ_CHECK_WITH(runningCopy->activations - before == expected, QString::fromLatin1(bytes.toHex()));
    // Whatever came before, the next start is still answered.
    send("activate\n");
    FUZZ_CHECK(runningCopy->activations - before == expected + 1);
    return 0;
}
