// SPDX-License-Identifier: MIT
#pragma once

#include "core/notifier.h"

#include <functional>
#include <memory>

// Shows notices through a first transport until it cannot show one; that notice and every later one
// go through a second transport, made only then.
class FallbackNotifier final : public Notifier {
    Q_OBJECT
public:
    using Make = std::function<std::unique_ptr<Notifier>()>;
    FallbackNotifier(std::unique_ptr<Notifier> first, Make makeSecond, QObject* parent = nullptr);
    ~FallbackNotifier() override;

    void show(const DesktopNotice& notice) override;
    // The second transport took over.
    bool fellBack() const { return m_second != nullptr; }

private:
    void fallBack(const DesktopNotice& notice);
    void adopt(Notifier& notifier);

    std::unique_ptr<Notifier> m_first;
    Make m_makeSecond;
    std::unique_ptr<Notifier> m_second;
};
