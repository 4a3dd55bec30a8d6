// SPDX-License-Identifier: MIT
#pragma once

#include <QFrame>
#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;
class LinkEntryModel;
class LinkEntryView;
class QVBoxLayout;

// The widget's background in the colour; nothing is done when it has it already.
void paintBackground(QWidget* widget, const QColor& color);

// The page of one link tab: the outer frame in the tab colour holds the white inner frame with
// toolbar, separator, drop hint and the scrolling entry area (a view over the tab's entries).
class LinkTabPage : public QFrame {
    Q_OBJECT
public:
    LinkTabPage(const QString& tabName, QWidget* parent);

    QString tab_name;
    QFrame* inner_frame = nullptr;
    QFrame* toolbar_separator = nullptr;
    QLabel* drop_hint_label = nullptr;
    QComboBox* view_mode_combo = nullptr;
    LinkEntryView* canvas = nullptr;
    LinkEntryModel* entries_model = nullptr;
    QPushButton* add_link_button = nullptr;
    QPushButton* add_files_button = nullptr;
    QPushButton* note_button = nullptr;
    // Set while the page is hidden and its entries changed: it is drawn when it is shown.
    bool needs_render = false;
    // The hint's italic face is opened only for a page that shows it.
    bool drop_hint_styled = false;

    void setTabColor(const QString& color);
    void setDropHintVisible(bool visible);
    QString view_mode_var() const;
    void setViewMode(const QString& mode);

signals:
    void viewModeChosen();
};
