// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Acts on a modal dialog of the given type as soon as it is shown (while the code under test waits
// in its exec()), then closes whatever modal window is still open, so that a failing test cannot hang.
template <typename DialogType> void whenShown(std::function<void(DialogType*)> act, int triesLeft = 500) {
    QTimer::singleShot(triesLeft == 500 ? 0 : 10, [act, triesLeft] {
        auto* dialog = qobject_cast<DialogType*>(QApplication::activeModalWidget());
        if (!dialog && triesLeft > 0) {
            whenShown<DialogType>(act, triesLeft - 1);
            return;
        }
        if (dialog)
            act(dialog);
        if (QWidget* still = QApplication::activeModalWidget())
            still->close();
    });
}

// A child widget by object name.
template <typename T> T* child(QWidget* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}
