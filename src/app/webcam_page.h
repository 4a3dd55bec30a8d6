// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QFrame>
#include <QStringList>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMimeData;
class QPushButton;
class QScrollArea;

// The page of the webcam tab: toolbar, drop zone and one card per webcam. It only shows and
// reports; WebcamTab changes the list and calls setWebcams again.
class WebcamTabPage : public QFrame {
    Q_OBJECT
public:
    explicit WebcamTabPage(QWidget* parent = nullptr);

    // Replaces all cards by one per record, in list order; an empty list shows the hint instead.
    void setWebcams(const Json& webcams);

    // The frame that holds the cards; replaced wholesale by every setWebcams.
    QWidget* listFrame() const;

    // The dropped items: the lines of a URI list ("#" lines are comments, local files as paths),
    // else the items of the plain text as parse_drop_data splits it.
    static QStringList droppedItems(const QMimeData* data);

    QPushButton* add_button = nullptr;
    QPushButton* search_button = nullptr;
    QFrame* drop_zone = nullptr;

signals:
    void addRequested();
    void searchRequested();
    void openRequested(int index);
    void deleteRequested(int index);
    // Every drop of URLs or text on the page, also one without a usable item, so that the
    // refusal can be shown.
    void addressesDropped(const QStringList& items);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* buildCard(const Json& webcam, int index, QWidget* parent);

    QScrollArea* m_scroll = nullptr;
};
