// SPDX-License-Identifier: MIT
#include "app/link_page.h"

#include "app/link_entry_model.h"
#include "app/link_entry_view.h"
#include "core/tab_rules.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

// Builds the widget tree of one link tab and gives setters for what changes later: tab colour,
// drop hint and view mode. The outer layout leaves a 2 pixel margin round the white inner frame,
// and there the tab colour shows. paintBackground colours the frames through their palettes and
// returns early when the widget already fills itself with that colour. The page reads no
// configuration: the user's choice of view mode leaves as viewModeChosen, and the receiver reads
// the mode with view_mode_var and fills entries_model, which the canvas shows.
void paintBackground(QWidget* widget, const QColor& color) {
    // Pages are coloured again at every restyle of the tab row; a palette set again unchanged would
    // still go down to every widget of the page.
    const QPalette current = widget->palette();
    // The colour alone proves too little, as it can be inherited or a default while the widget
    // does not fill its background; so the fill flag and a palette of its own are required too.
    if (widget->autoFillBackground() && widget->testAttribute(Qt::WA_SetPalette) &&
        current.isBrushSet(QPalette::Active, QPalette::Window) && current.color(QPalette::Window) == color)
        return;
    // Without the fill flag a plain child widget leaves its area to the parent, and the palette
    // colour would not show.
    widget->setAutoFillBackground(true);
    QPalette palette = current;
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

namespace {

QPushButton* toolbarButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    apply_named_style(button, NamedStyle::AppButton);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

LinkTabPage::LinkTabPage(const QString& tabName, QWidget* parent) : QFrame(parent), tab_name(tabName) {
    setObjectName(QStringLiteral("link_tab_page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);

    inner_frame = new QFrame(this);
    inner_frame->setObjectName(QStringLiteral("inner_frame"));
    paintBackground(inner_frame, Qt::white);
    outer->addWidget(inner_frame);
    auto* column = new QVBoxLayout(inner_frame);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    // Has no parent yet; column->addLayout takes it over below. The buttons belong to inner_frame,
    // so the layout only places them.
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(0);
    add_link_button =
        toolbarButton(QStringLiteral("+ Verknüpfung hinzufügen"), "add_link_button", inner_frame);
    add_files_button = toolbarButton(QString::fromUtf8("📁 Datei auswählen"), "add_files_button", inner_frame);
    note_button = toolbarButton(QString::fromUtf8("📝 Notiz"), "note_button", inner_frame);
    add_link_button->setToolTip(QStringLiteral("Neue Verknüpfung (Strg+N)"));
    add_files_button->setToolTip(QString::fromUtf8("Datei auswählen (Strg+O)"));
    note_button->setToolTip(QStringLiteral("Notiz bearbeiten (Strg+E)"));
    // Read without the pictures in front.
    add_link_button->setAccessibleName(QStringLiteral("Verknüpfung hinzufügen"));
    add_files_button->setAccessibleName(QStringLiteral("Datei auswählen"));
    note_button->setAccessibleName(QStringLiteral("Notiz"));
    toolbar->addWidget(add_link_button);
    toolbar->addSpacing(6);
    toolbar->addWidget(add_files_button);
    toolbar->addSpacing(6);
    toolbar->addWidget(note_button);
    // The stretch pushes what follows to the right edge; the caption is added after the combo box
    // and so stands to its right.
    toolbar->addStretch(1);
    view_mode_combo = new QComboBox(inner_frame);
    view_mode_combo->setObjectName(QStringLiteral("view_mode_combo"));
    view_mode_combo->addItems(VIEW_MODES);
    view_mode_combo->setMinimumContentsLength(16);
    view_mode_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    toolbar->addWidget(view_mode_combo);
    toolbar->addSpacing(8);
    auto* caption = new QLabel(QStringLiteral("Ansicht:"), inner_frame);
    caption->setStyleSheet(QStringLiteral("color: #334155;"));
    caption->setBuddy(view_mode_combo);
    toolbar->addWidget(caption);
    toolbar->addSpacing(4);
    column->addLayout(toolbar);
    // activated fires only when the user picks an item, not on setCurrentText. So setViewMode can
    // fill in the stored mode without it being reported as a new choice.
    connect(view_mode_combo, &QComboBox::activated, this, &LinkTabPage::viewModeChosen);

    column->addSpacing(8);
    toolbar_separator = new QFrame(inner_frame);
    toolbar_separator->setObjectName(QStringLiteral("toolbar_separator"));
    toolbar_separator->setFixedHeight(2);
    paintBackground(toolbar_separator, QColor("#64748B"));
    column->addWidget(toolbar_separator);

    auto* dropZone = new QFrame(inner_frame);
    auto* dropLayout = new QVBoxLayout(dropZone);
    dropLayout->setContentsMargins(12, 12 + 3, 12, 12);
    drop_hint_label = new QLabel(
        QStringLiteral(
            "Dateien aus dem Explorer oder Webseiten/Links direkt aus dem Browser hierher ziehen."),
        dropZone);
    drop_hint_label->setObjectName(QStringLiteral("drop_hint_label"));
    dropLayout->addWidget(drop_hint_label);
    column->addWidget(dropZone);

    entries_model = new LinkEntryModel(this);
    canvas = new LinkEntryView(inner_frame);
    canvas->setEntryModel(entries_model);
    // The view alone has a stretch factor, so it takes the height that the toolbar, the separator
    // and the hint leave.
    column->addWidget(canvas, 1);
}

void LinkTabPage::setTabColor(const QString& color) {
    paintBackground(this, QColor(color));
}

void LinkTabPage::setDropHintVisible(bool visible) {
    if (visible && !drop_hint_styled) {
        apply_named_style(drop_hint_label, NamedStyle::DropZoneLabel);
        drop_hint_styled = true;
    }
    // Hides the whole drop zone, not just the label; otherwise its margins of 15 above and 12
    // below would stay as a gap over the entries.
    drop_hint_label->parentWidget()->setVisible(visible);
}

QString LinkTabPage::view_mode_var() const {
    return view_mode_combo->currentText();
}

// A combo box that cannot be edited ignores a text it does not list, so the mode is normalized
// first.
void LinkTabPage::setViewMode(const QString& mode) {
    view_mode_combo->setCurrentText(normalizeViewMode(mode));
}
