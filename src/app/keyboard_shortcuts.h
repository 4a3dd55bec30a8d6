// SPDX-License-Identifier: MIT
#pragma once

#include <QKeySequence>
#include <QObject>

class DashboardApp;
class QWidget;

// The window's keys: quick find, tab switching and the toolbar and header actions. Each one runs
// the same operation as the button it stands for.
class KeyboardShortcuts : public QObject {
    Q_OBJECT
public:
    KeyboardShortcuts(DashboardApp& app, QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void add(const QKeySequence& keys, void (KeyboardShortcuts::*action)());
    template <typename F> void add(const QKeySequence& keys, F action);
    void selectNth(int n);
    void selectNeighbour(int delta);
    // The active tab when it is a link tab; empty otherwise.
    QString activeLinkTab() const;
    void newEntry();
    void chooseFiles();
    void openNote();

    DashboardApp& m_app;
    QWidget* m_root;
};
