// SPDX-License-Identifier: MIT
#pragma once

#include <QFrame>
#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The page of one link tab: the outer frame in the tab colour holds the white inner frame with
// toolbar, separator, drop hint and the scrolling entry area.
class LinkTabPage : public QFrame {
    Q_OBJECT
public:
    LinkTabPage(const QString& tabName, QWidget* parent);

    QString tab_name;
    QFrame* inner_frame = nullptr;
    QFrame* toolbar_separator = nullptr;
    QLabel* drop_hint_label = nullptr;
    QComboBox* view_mode_combo = nullptr;
    QScrollArea* canvas = nullptr;
    QPushButton* add_link_button = nullptr;
    QPushButton* add_files_button = nullptr;
    QPushButton* note_button = nullptr;
    // Set while the page is hidden and its entries changed: it is drawn when it is shown.
    bool needs_render = false;

    // The frame that holds the entry widgets; replaced wholesale on every re-draw.
    QWidget* content_frame() const;
    // Puts a freshly drawn content frame in place of the old one and scrolls to the top.
    void replaceContent(QWidget* content);

    void setTabColor(const QString& color);
    void setDropHintVisible(bool visible);
    QString view_mode_var() const;
    void setViewMode(const QString& mode);

signals:
    void viewModeChosen();
};
