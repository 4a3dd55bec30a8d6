// SPDX-License-Identifier: MIT
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ConfigDocument;
class QWidget;

// The window's keys: quick find, tab switching and the toolbar and header actions. Each one asks
// for the same operation as the button it stands for; the main object runs it.
class KeyboardShortcuts : public QObject {
    Q_OBJECT
public:
    // The tab row as the keys need it: the keys in button order and the shown tab.
    struct Tabs {
        std::function<QStringList()> order;
        std::function<std::optional<QString>()> active;
    };
    KeyboardShortcuts(QWidget* root, const ConfigDocument& config, Tabs tabs);

signals:
    void quickFindRequested();
    void tabRequested(const QString& tab);
    void newTabRequested();
    void newLinkRequested(const QString& tab);
    void newWebcamRequested();
    void filesRequested(const QString& tab);
    void noteRequested(const QString& tab);
    void refreshRequested();
    void settingsRequested();
    // Strg+Z outside text fields, which keep it for their own undo.
    void undoRequested();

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

    QWidget* m_root;
    const ConfigDocument& m_config;
    Tabs m_tabs;
};
