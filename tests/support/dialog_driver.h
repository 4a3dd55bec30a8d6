// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

// Acts on a modal dialog of the given type as soon as it is shown (while the code under test waits
// in its exec()), then closes whatever modal window is still open above the one that was open when
// this was called (none at the top level, the outer dialog for a dialog opened from a dialog), so
// that a failing test cannot hang.
template <typename DialogType>
void whenShown(std::function<void(DialogType*)> act, int triesLeft = 500, QPointer<QWidget> outer = {},
               bool first = true) {
    if (first)
        outer = QApplication::activeModalWidget();
    QTimer::singleShot(first ? 0 : 10, [act, triesLeft, outer] {
        auto* dialog = qobject_cast<DialogType*>(QApplication::activeModalWidget());
        if (!dialog && triesLeft > 0) {
            whenShown<DialogType>(act, triesLeft - 1, outer, false);
            return;
        }
        if (dialog)
            act(dialog);
        if (QWidget* still = QApplication::activeModalWidget(); still && still != outer)
            still->close();
    });
}

// A child widget by object name.
template <typename T> T* child(QWidget* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}
