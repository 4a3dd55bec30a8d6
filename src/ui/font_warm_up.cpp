// SPDX-License-Identifier: MIT
#include "ui/font_warm_up.h"

#include <QFontDatabase>
#include <QStringList>
#include <system_error>

#ifdef DASHBOARD_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {

std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

FontWarmUp* instance = nullptr; // guarded by instanceMutex()

} // namespace

FontWarmUp::FontWarmUp() {
#ifdef DASHBOARD_HAVE_FONTCONFIG
    try {
        m_thread = std::thread(&FontWarmUp::run, this);
    } catch (const std::system_error&) {
        return; // no thread to spare: Qt reads the fonts itself when it first needs them
    }
    const std::lock_guard lock(instanceMutex());
    instance = this;
#endif
}

FontWarmUp::~FontWarmUp() {
    {
        const std::lock_guard lock(m_mutex);
        m_abandoned = true; // when main() ends before the application object was made
    }
    m_changed.notify_all();
    wait();
    if (m_thread.joinable())
        m_thread.join();
}

void FontWarmUp::run() {
#ifdef DASHBOARD_HAVE_FONTCONFIG
    FcInit();
#endif
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_applicationReady || m_abandoned; });
    if (m_abandoned)
        return;
    lock.unlock();
    // Qt's font database is safe to use from any thread.
    QFontDatabase::families();
}

void FontWarmUp::applicationReady() {
    const std::lock_guard lock(instanceMutex());
    if (!instance)
        return;
    {
        const std::lock_guard ready(instance->m_mutex);
        instance->m_applicationReady = true;
    }
    instance->m_changed.notify_all();
}

void FontWarmUp::wait() {
    const std::lock_guard lock(instanceMutex());
    if (!instance)
        return;
    if (instance->m_thread.joinable())
        instance->m_thread.join();
    instance = nullptr;
}
