// SPDX-License-Identifier: MIT
#pragma once

#include "app/tab_button.h"
#include "core/json.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class ConfigDocument;
class Prompts;
class QBoxLayout;
class QFrame;
class QPoint;
class QStackedWidget;
class QWidget;
class TabRowScroller;

// The tab bar: a button per tab in a row that scrolls when it does not fit, the stack of their
// pages below it, which tab is active, and the tab operations of the bar's menu and plus button.
// The pages belong to their owners (link pages, the webcam tab): they are told by signals when a
// page is due, about to show or to take its colour, and put it in with addPage and setPage.
class TabStrip : public QObject {
    Q_OBJECT
public:
    // Builds the bar and the page stack into column of container; root is the parent of menus,
    // dialogs and messages.
    TabStrip(QWidget* container, QBoxLayout* column, ConfigDocument& config, Prompts& prompts, QWidget* root,
             QObject* parent = nullptr);

    // The bar follows changes of the tab list, the tab colours and the whole document.
    void followConfigChanges();

    void build_dashboard_tabs();
    QString get_tab_color(const QString& tab_key);
    void create_tab_button(const QString& tab_key, const QString& display_text);
    void create_plus_button();
    void tab_hover(const QString& key, bool entering);
    void update_tab_button_styles();
    void select_tab(const QString& tab_key, bool save_as_last = true);
    void show_tab_context_menu(const QPoint& globalPos, const QString& tab_key);
    void rename_tab_from_context(const QString& old_name);
    void change_tab_color_from_context(const QString& tab_name);
    void delete_tab_from_context(const QString& tab_name);
    void add_tab();
    void rebuild_all_tabs(const QString& select = QString());

    // A tab at the end of the row with its page (already in the stack) and its button.
    void addPage(const QString& key, QWidget* page);
    // The page that replaced the tab's stand-in in the stack.
    void setPage(const QString& key, QWidget* page);

    // The band, the row of buttons in it and the stack of pages below.
    QFrame* tabBarFrame() const { return m_tabBarFrame; }
    QWidget* tabRow() const { return m_tabRow; }
    QStackedWidget* tabContentContainer() const { return m_tabPages; }
    TabRowScroller* tabRowScroller() const { return m_tabRowScroller; }
    // Tab keys in button order.
    const QStringList& tabOrder() const { return m_tabOrder; }
    const QHash<QString, QWidget*>& tabFrames() const { return m_tabFrames; }
    QWidget* tabFrame(const QString& key) const { return m_tabFrames.value(key); }
    const QHash<QString, TabButton*>& tabButtons() const { return m_tabButtons; }
    TabButton* tabButton(const QString& key) const { return m_tabButtons.value(key); }
    TabButton* plusButton() const { return m_plusButton; }
    const std::optional<QString>& activeTab() const { return m_activeTab; }

signals:
    // While the bar is built, for each link tab in order; the page goes in with addPage.
    void linkTabDue(const QString& tab_name, const Json& entries);
    // While the bar is built, after the link tabs; the page goes in with addPage.
    void webcamTabDue();
    // Before the tab's page becomes the current one: a page not built yet is built now.
    void tabShowing(const QString& key);
    // The tab's page has become the current one.
    void tabShown(const QString& key);
    // The tab's button took its look again; the page follows its colour.
    void tabRestyled(const QString& key);

private:
    void restyle_tab_button(const QString& key, bool hovered);

    ConfigDocument& m_config;
    Prompts& m_prompts;
    QWidget* m_root;
    QFrame* m_tabBarFrame = nullptr;
    TabRowScroller* m_tabRowScroller = nullptr; // scrolls the tab buttons when they do not fit
    QWidget* m_tabRow = nullptr;
    QStackedWidget* m_tabPages = nullptr;
    // Pages and buttons by tab key; m_tabOrder holds the keys in button order.
    QStringList m_tabOrder;
    QHash<QString, QWidget*> m_tabFrames;
    QHash<QString, TabButton*> m_tabButtons;
    TabButton* m_plusButton = nullptr;
    std::optional<QString> m_activeTab;
};
