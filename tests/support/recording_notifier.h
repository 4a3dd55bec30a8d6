// SPDX-License-Identifier: MIT
#pragma once

#include "core/notifier.h"

#include <QStringList>

// Keeps the texts of the desktop notices instead of showing them.
class RecordingNotifier final : public Notifier {
public:
    QStringList texts;
    void show(const DesktopNotice& notice) override { texts << notice.text; }
};
