// SPDX-License-Identifier: MIT
#include "core/fallback_notifier.h"

#include "core/console_log.h"

// Hands each notice to the first transport until that one reports a notice as unavailable, then
// builds the second and stays with it. Clicks from either transport leave through this object's
// own signal. Its unavailable signal is emitted only when no second transport can be made or the
// second one reports failure itself.
FallbackNotifier::FallbackNotifier(std::unique_ptr<Notifier> first, Make makeSecond, QObject* parent)
    : Notifier(parent), m_first(std::move(first)), m_makeSecond(std::move(makeSecond)) {
    adopt(*m_first);
    connect(m_first.get(), &Notifier::unavailable, this, &FallbackNotifier::fallBack);
}

FallbackNotifier::~FallbackNotifier() = default;

void FallbackNotifier::adopt(Notifier& notifier) {
    connect(&notifier, &Notifier::clicked, this, &Notifier::clicked);
}

void FallbackNotifier::show(const DesktopNotice& notice) {
    if (m_second)
        m_second->show(notice);
    else
        m_first->show(notice);
}

void FallbackNotifier::fallBack(const DesktopNotice& notice) {
    // Later reports from the first transport reuse the second; after a failed creation the next
    // report tries again.
    if (!m_second) {
        m_second = m_makeSecond ? m_makeSecond() : nullptr;
        if (!m_second) {
            emit unavailable(notice);
            return;
        }
        consoleLine(QStringLiteral("Benachrichtigungen"),
                    QStringLiteral("kein Benachrichtigungsdienst, der Infobereich wird verwendet"));
        adopt(*m_second);
        connect(m_second.get(), &Notifier::unavailable, this, &Notifier::unavailable);
    }
    m_second->show(notice);
}
