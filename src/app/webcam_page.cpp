// SPDX-License-Identifier: MIT
#include "app/webcam_page.h"
#include "core/shown_text.h"

#include "core/drop_parsing.h"
#include "core/webcam_rules.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Builds the webcam page and turns clicks and drops into signals. The constructor creates the
// toolbar, the drop zone and the scroll area once; setWebcams then swaps the whole widget inside
// the scroll area on each call, with buildCard making one card per record. A card's list position
// travels two ways: the button signals report it, and the webcamIndex property lets setWebcams put
// the keyboard focus back. Drags pass through canTake and acceptAsCopy in the three event
// handlers, and dropEvent sends on what droppedItems reads from the data.
const QString URI_LIST = QStringLiteral("text/uri-list");

QPushButton* pageButton(const QString& text, const char* name, const char* style, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // The object name is also how setWebcams finds the matching button in the new cards, so the
    // two buttons of a card need different names.
    button->setObjectName(QString::fromLatin1(name));
    apply_named_style(button, style);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    return button;
}

QLabel* plainLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Names and addresses are the user's text, never markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(textAsShown(text));
    return label;
}

// Changes a copy of the palette and sets it back, since palette() gives read-only access; the
// label's other colours stay.
void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Looks only at the formats offered, not at the content, so a drag of useless text is taken too
// and dropEvent still reports it.
bool canTake(const QMimeData* data) {
    return data && (data->hasFormat(URI_LIST) || data->hasText());
}

// A file manager offers "move" first; taking the drag as a copy keeps it from removing the source.
void acceptAsCopy(QDropEvent* event) {
    // With copy and move on offer and move proposed, the drop becomes a copy; a source that offers
    // only a link gets its link accepted as proposed.
    if (event->possibleActions() & Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

} // namespace

WebcamTabPage::WebcamTabPage(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("webcam_tab_page"));
    // The whole page takes drops. The drop zone below is only a visible hint and handles no events
    // itself.
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(0);
    add_button = pageButton(QString::fromUtf8("+ Webcam hinzufügen"), "add_webcam_button",
                            NamedStyle::AppButton, this);
    search_button = pageButton(QStringLiteral("Webcams in meiner Umgebung"), "search_webcams_button",
                               NamedStyle::AppButton, this);
    add_button->setToolTip(QString::fromUtf8("Webcam hinzufügen (Strg+N)"));
    add_button->setAccessibleName(QString::fromUtf8("Webcam hinzufügen"));
    toolbar->addWidget(add_button);
    toolbar->addSpacing(6);
    toolbar->addWidget(search_button);
    toolbar->addStretch(1);
    column->addLayout(toolbar);
    column->addSpacing(8);

    drop_zone = new QFrame(this);
    drop_zone->setObjectName(QStringLiteral("webcam_drop_zone"));
    auto* dropLayout = new QVBoxLayout(drop_zone);
    dropLayout->setContentsMargins(12, 12, 12, 12);
    auto* hint = new QLabel(QString::fromUtf8("⬇ Webcam-URL hierher ziehen"), drop_zone);
    hint->setObjectName(QStringLiteral("webcam_drop_label"));
    hint->setAlignment(Qt::AlignCenter);
    apply_named_style(hint, NamedStyle::DropZoneLabel);
    dropLayout->addWidget(hint);
    column->addWidget(drop_zone);
    column->addSpacing(10);

    // The list scrolls, so that a long list stays reachable in a small window.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("webcam_scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the width of the viewport. With the horizontal bar off, this is what makes
    // long labels shrink instead of running out of reach.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The Tab key skips the scroll area and goes straight to the buttons on the cards.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    // Needs m_scroll, so it comes after the scroll area is made. It also gives listFrame a widget
    // to return from the start.
    setWebcams(Json::array());

    connect(add_button, &QPushButton::clicked, this, &WebcamTabPage::addRequested);
    connect(search_button, &QPushButton::clicked, this, &WebcamTabPage::searchRequested);
}

QWidget* WebcamTabPage::listFrame() const {
    // The pointer holds only until the next setWebcams, which schedules this frame for deletion.
    return m_scroll->widget();
}

void WebcamTabPage::setWebcams(const Json& webcams) {
    // A card button with the focus: the same button of the card now in its place (the last one
    // when the list got shorter) takes it over, the add button when no card is left, so that a
    // keyboard user stays on the page.
    int focusIndex = -1;
    QString focusName;
    if (QWidget* focused = QApplication::focusWidget();
        focused && m_scroll->widget() && m_scroll->widget()->isAncestorOf(focused)) {
        // The parent of a card button is its card, which carries the position. isAncestorOf is
        // false for the widget itself, so a focused widget that gets here has a parent.
        const QVariant index = focused->parentWidget()->property("webcamIndex");
        focusIndex = index.isValid() ? index.toInt() : 0;
        // Copied now, because the focused button goes away with the old list.
        focusName = focused->objectName();
    }

    // Has no parent while it is being filled; setWidget below hands it to the scroll area, which
    // then owns it.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("webcam_list_frame"));
    list->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    // Anything but an array counts as empty, so the loop below runs over array elements only.
    const bool empty = !webcams.is_array() || webcams.empty();
    if (empty) {
        auto* none =
            plainLabel(QStringLiteral("Noch keine Webcam-Links gespeichert."), "webcam_empty_label", list);
        none->setFont(QFont(QStringLiteral("Segoe UI"), 11));
        setTextColor(none, QColor("#64748B"));
        column->addSpacing(60);
        column->addWidget(none, 0, Qt::AlignHCenter);
        column->addSpacing(60);
    } else {
        int index = 0;
        for (const Json& webcam : webcams)
            column->addWidget(buildCard(webcam, index++, list));
    }
    // Takes up the spare height, so that a few cards stay at the top instead of spreading over the
    // page.
    column->addStretch(1);

    // The old list goes only after the new one is complete, so nothing flickers.
    if (QWidget* old = m_scroll->takeWidget()) {
        // Not handed on along the chain to the footer on the way.
        if (focusIndex >= 0)
            QApplication::focusWidget()->clearFocus();
        old->hide();
        // Not deleted at once: a click on a card's delete button can lead here through
        // deleteRequested, and that button is still sending its signal.
        old->deleteLater();
    }
    m_scroll->setWidget(list);

    // The focus was outside the cards and stays where it is.
    if (focusIndex < 0)
        return;
    // With three cards and the focus on the delete button of card 2, deleting that card leaves two
    // such buttons: min(2, 1) picks the one at 1, now the last. Deleting card 0 gives min(0, 1) =
    // 0, the card that moved up.
    const QList<QPushButton*> same = list->findChildren<QPushButton*>(focusName);
    QPushButton* next =
        same.isEmpty() ? add_button : same.at(std::min<qsizetype>(focusIndex, same.size() - 1));
    if (next)
        next->setFocus(Qt::OtherFocusReason);
}

QWidget* WebcamTabPage::buildCard(const Json& webcam, int index, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("webcam_card"));
    card->setFrameShape(QFrame::StyledPanel);
    // Read back by setWebcams to find the card that had the focus.
    card->setProperty("webcamIndex", index);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(0);

    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    auto* title = plainLabel(webcamCardTitle(webcam), "webcam_name_label", card);
    QFont bold(QStringLiteral("Segoe UI"), 11);
    bold.setBold(true);
    title->setFont(bold);
    auto* address = plainLabel(webcamCardAddress(webcam), "webcam_url_label", card);
    setTextColor(address, QColor("#64748B"));
    // A long address is cut at the card's edge instead of pushing the buttons out of sight.
    for (QLabel* label : {title, address}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Ignored leaves the text's own width out of the layout; the stretch of 1 on the text
        // column then gives it whatever the buttons leave free.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text->addWidget(label);
    }
    row->addLayout(text, 1);

    auto* deleteButton =
        pageButton(QString::fromUtf8("Löschen"), "webcam_delete_button", NamedStyle::SmallButton, card);
    auto* openButton =
        pageButton(QString::fromUtf8("Öffnen"), "webcam_open_button", NamedStyle::SmallButton, card);
    // Every card has the same two buttons: the webcam's name tells them apart.
    for (QPushButton* button : {deleteButton, openButton})
        button->setAccessibleDescription(title->text());
    row->addWidget(deleteButton);
    row->addSpacing(6);
    row->addWidget(openButton);

    // The position at drawing time; every change of the list draws the cards anew.
    connect(openButton, &QPushButton::clicked, this, [this, index] { emit openRequested(index); });
    connect(deleteButton, &QPushButton::clicked, this, [this, index] { emit deleteRequested(index); });
    return card;
}

QStringList WebcamTabPage::droppedItems(const QMimeData* data) {
    if (!data)
        return {};
    // The URI list goes first, since it keeps one address per line; plain text has to be split by
    // parse_drop_data.
    if (data->hasFormat(URI_LIST)) {
        QStringList items;
        const QList<QByteArray> lines = data->data(URI_LIST).split('\n');
        for (const QByteArray& raw : lines) {
            // Lines of a URI list end in CR LF; the split removes the LF and trimmed() the CR.
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QUrl url = QUrl::fromEncoded(line.toUtf8());
            // A local file becomes a path with its percent escapes decoded; any other line stays
            // exactly as it was dropped.
            items << (url.isLocalFile() ? url.toLocalFile() : line);
        }
        // A list of nothing but comments and blank lines falls through to the plain text.
        if (!items.isEmpty())
            return items;
    }
    return data->hasText() ? parse_drop_data(data->text()) : QStringList();
}

void WebcamTabPage::dragEnterEvent(QDragEnterEvent* event) {
    if (canTake(event->mimeData()))
        acceptAsCopy(event);
    else
        event->ignore();
}

// Each move event brings its own proposed action, so the choice of copy is made again here.
void WebcamTabPage::dragMoveEvent(QDragMoveEvent* event) {
    if (canTake(event->mimeData()))
        acceptAsCopy(event);
    else
        event->ignore();
}

void WebcamTabPage::dropEvent(QDropEvent* event) {
    if (!canTake(event->mimeData())) {
        event->ignore();
        return;
    }
    acceptAsCopy(event);
    // The items are copied into strings while the event lasts, because the mime data belongs to
    // the drag. The list may be empty.
    emit addressesDropped(droppedItems(event->mimeData()));
}
