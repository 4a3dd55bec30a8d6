// SPDX-License-Identifier: MIT
#include "app/link_entry_view.h"

#include "app/link_entry_accessible.h"
#include "app/link_entry_model.h"
#include "core/shown_text.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

namespace {
// How long an entry shown from elsewhere stays marked.
constexpr int kMarkMs = 1500;
} // namespace

// Sets the base class up as a bare scrolling surface: selection, editing, dragging and automatic
// scrolling are switched off, because this class handles presses, drags and the keyboard's entry
// itself.
LinkEntryView::LinkEntryView(QWidget* parent) : QAbstractItemView(parent) {
    installLinkEntryAccessibility();
    setObjectName(QStringLiteral("canvas"));
    m_delegate = new LinkEntryDelegate(this);
    // The delegate calls back into stateOf() for each entry it paints, so hover, press and marks
    // are kept here and not in the delegate.
    m_delegate->setStateSource([this](int row) { return stateOf(row); });
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(ScrollPerPixel);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setDragEnabled(false);
    setAutoScroll(false);
    // Without tracking, moves would arrive only with a mouse button down, and nothing could be
    // hovered.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(white);
}

// The typed pointer has to be set first: setModel() runs reset(), which reads the number of
// entries through m_model.
void LinkEntryView::setEntryModel(LinkEntryModel* model) {
    m_model = model;
    setModel(model);
}

// Only hands the look on. The places and the wrapped names still follow the old look until the
// next reset(), so a new look is set before the model is refilled.
void LinkEntryView::setLook(const LinkEntryDelegate::Look& look) {
    m_delegate->setLook(look);
}

int LinkEntryView::count() const {
    return m_model ? m_model->count() : 0;
}

// Runs whenever the model is refilled. Row numbers kept from before may now mean other entries, so
// presses, rings and marks are dropped; only the keyboard's entry stays, held to the new length.
void LinkEntryView::reset() {
    QAbstractItemView::reset();
    // The names are wrapped later, when nameLines() is first asked for a row, so entries that are
    // not shown cost nothing.
    m_nameLines.assign(static_cast<size_t>(count()), std::nullopt);
    m_pressedRow = m_pressedButton = m_heldRow = -1;
    m_ringRow = -1;
    m_ringThickness = 0;
    m_markedRow = -1;
    m_dragCursor = false;
    // Counts the refills, so code that waits for a handler or a timer can tell whether its row
    // number still means the same entry.
    ++m_resets;
    // With the keyboard on row 4 and three entries left, it goes to row 2; an emptied list gives
    // -1, which is no entry.
    m_focusRow = std::min(m_focusRow, count() - 1);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
    // Has to come before the hover is looked up below, since rowAt() searches the places made
    // here.
    relayout();
    // Whatever now lies under a pointer that stayed put is hovered, as a fresh widget would be.
    m_hoveredRow = m_hoveredButton = -1;
    if (viewport()->underMouse()) {
        // No mouse event comes with a refill, so the position is asked from the cursor itself.
        const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
        const int row = rowAt(at);
        setHover(row, row >= 0 ? buttonAt(row, at) : -1);
    }
    viewport()->update();
}

// Works out the place of each entry in content coordinates, with y counted from the top of the
// whole list and not from the scrolled viewport. Scrolling therefore needs no new layout, but a
// change of width, look or rows does.
void LinkEntryView::relayout() {
    const int n = count();
    m_places.assign(static_cast<size_t>(n), QRect());
    const int width = viewport()->width();
    const LinkEntryDelegate::Look& lk = look();
    if (!lk.isTile()) {
        // A column of rows: 5 px at the sides, 2 px above and below, 4 px between rows.
        int y = 2;
        for (int i = 0; i < n; ++i) {
            const int h = m_delegate->rowHeight(m_model->row(i).icon);
            m_places[static_cast<size_t>(i)] = QRect(5, y, std::max(0, width - 10), h);
            y += h + 4;
        }
        // Takes back the gap added after the last row and adds the lower margin: two rows of 60 px
        // leave y at 130, and 130 - 4 + 2 = 128 is the height.
        m_contentHeight = n > 0 ? y - 4 + 2 : 4;
    } else {
        // A grid of equal columns with each tile centred in its cell: 8 px above the first row,
        // 16 px between rows, 8 px below the last.
        // Every column takes its share, filled or not; the odd pixels are handed out as a box
        // layout does, each column rounded with the remainder carried on to the next.
        const int columns = lk.columns;
        // The columns never get narrower than a tile; in a smaller viewport the grid runs past the
        // right edge, and there is no horizontal scrollbar.
        const int total = std::max(width, columns * lk.tileSize.width());
        std::vector<int> lefts(static_cast<size_t>(columns) + 1, 0);
        // The share is counted in 1/256 px. For 500 px and 3 columns it is 42666, and carrying the
        // rounding on gives columns of 167, 166 and 167 px, which add up to 500 again.
        const qint64 share = qint64(total) * 256 / columns;
        qint64 carried = 0;
        for (int c = 0; c < columns; ++c) {
            carried += share;
            const int w = static_cast<int>(carried % 256 < 128 ? carried / 256 : carried / 256 + 1);
            carried -= qint64(w) * 256;
            lefts[static_cast<size_t>(c) + 1] = lefts[static_cast<size_t>(c)] + w;
        }
        // Rounds up, so a partly filled last row counts: 7 tiles in 3 columns need 3 rows.
        const int rows = (n + columns - 1) / columns;
        for (int i = 0; i < n; ++i) {
            const auto c = static_cast<size_t>(i % columns);
            const int r = i / columns;
            const int cell = lefts[c + 1] - lefts[c];
            // In the first column, 167 px wide, a tile of 100 x 120 starts at x 33; in the second
            // grid row it starts at y 8 + 136 = 144.
            m_places[static_cast<size_t>(i)] = QRect(
                QPoint(lefts[c] + (cell - lk.tileSize.width()) / 2, 8 + r * (lk.tileSize.height() + 16)),
                lk.tileSize);
        }
        m_contentHeight = rows > 0 ? 8 + rows * lk.tileSize.height() + (rows - 1) * 16 + 8 : 16;
    }
    updateGeometries();
}

void LinkEntryView::updateGeometries() {
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(20);
    bar->setPageStep(viewport()->height());
    // How much of the content does not fit. The scrollbar's range is exactly this, so its value
    // can serve as the vertical offset.
    const int overflow = m_contentHeight - viewport()->height();
    bar->setRange(0, std::max(0, overflow));
    // Up to 2 px more than fits is no reason for a scrollbar (only margins lie there); the wheel
    // still reaches them.
    const Qt::ScrollBarPolicy policy = overflow > 2 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    // A new policy may resize the viewport, which leads back here through resizeEvent() and
    // relayout(); the comparison keeps this from going on for ever.
    if (verticalScrollBarPolicy() != policy) // setting it lays the area out again
        setVerticalScrollBarPolicy(policy);
    QAbstractItemView::updateGeometries();
}

// Row widths and grid columns depend on the viewport's width, so each new size needs a new layout.
void LinkEntryView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    relayout();
}

int LinkEntryView::verticalOffset() const {
    return verticalScrollBar()->value();
}

// Turns a place in the content into one in the viewport. A row out of range, -1 included, gives an
// empty rectangle, and updateRow() and buttons() rely on that.
QRect LinkEntryView::entryRect(int row) const {
    if (row < 0 || row >= static_cast<int>(m_places.size()))
        return {};
    return m_places[static_cast<size_t>(row)].translated(0, -verticalOffset());
}

QRect LinkEntryView::visualRect(const QModelIndex& index) const {
    return index.isValid() ? entryRect(index.row()) : QRect();
}

// Returns the rows that meet the band from top up to but not including bottom, as a half-open
// range. Halving needs the places sorted by their lower edge, which holds because tiles of one
// grid row share it. With 7 tiles in 3 columns, a band inside the second grid row gives 3 to 6.
std::pair<int, int> LinkEntryView::rowsIn(int top, int bottom) const {
    // Places run top to bottom, so the first one reaching into the band is found by halving.
    const auto first = std::partition_point(m_places.begin(), m_places.end(),
                                            [top](const QRect& place) { return place.bottom() < top; });
    auto last = first;
    while (last != m_places.end() && last->top() < bottom)
        ++last;
    return {static_cast<int>(first - m_places.begin()), static_cast<int>(last - m_places.begin())};
}

int LinkEntryView::rowAt(const QPoint& viewportPos) const {
    const QPoint at = viewportPos + QPoint(0, verticalOffset());
    // A band one pixel high narrows the search to one list row or one grid row; the loop then
    // compares x too, so the gaps between entries give -1.
    const auto [first, last] = rowsIn(at.y(), at.y() + 1);
    for (int row = first; row < last; ++row) {
        if (m_places[static_cast<size_t>(row)].contains(at))
            return row;
    }
    return -1;
}

QModelIndex LinkEntryView::indexAt(const QPoint& point) const {
    const int row = rowAt(point);
    return row >= 0 ? m_model->index(row, 0) : QModelIndex();
}

// Scrolls only as far as needed and leaves the hint aside: an entry that is wholly visible stays
// where it is.
void LinkEntryView::scrollTo(const QModelIndex& index, ScrollHint) {
    if (!index.isValid())
        return;
    const QRect place = m_places[static_cast<size_t>(index.row())];
    QScrollBar* bar = verticalScrollBar();
    const int height = viewport()->height();
    // The outer margin is scrolled into view as well, 8 px for tiles and 2 px for rows. At the
    // lower edge, a tile ending at pixel 519 in a viewport 400 px high gives 520 - 400 + 8 = 128.
    if (place.top() < bar->value())
        bar->setValue(place.top() - (look().isTile() ? 8 : 2));
    else if (place.bottom() >= bar->value() + height)
        bar->setValue(place.bottom() + 1 - height + (look().isTile() ? 8 : 2));
}

// Decides which buttons a row offers, from left to right; painting, hit testing and the accessible
// texts all go by this list, so they cannot differ. With three entries and no note, the middle row
// gets all five, the first lacks "up" and the last lacks "down". Tiles have none.
QList<LinkEntryDelegate::ButtonPlan> LinkEntryView::buttonPlans(int row) const {
    if (isTileMode() || row < 0 || row >= count())
        return {};
    const int n = count();
    const bool isNote = m_model->row(row).isNote;
    QList<LinkEntryDelegate::ButtonPlan> plans;
    plans.append({QStringLiteral("delete"), QString::fromUtf8("Löschen"), 0, 0});
    if (!isNote)
        plans.append({QStringLiteral("rename"), QStringLiteral("Umbenennen"), 4, 0});
    plans.append({QStringLiteral("open"), QString::fromUtf8("Öffnen"), 8, 0});
    // The note can't be moved, and a single entry has nowhere to go.
    if (n >= 2 && !isNote) {
        if (row > 0)
            plans.append({QStringLiteral("up"), QString::fromUtf8("↑"), 4, 3});
        if (row < n - 1)
            plans.append({QStringLiteral("down"), QString::fromUtf8("↓"), 4, 3});
    }
    return plans;
}

// Gives the rectangles in the row's own coordinates. Painting and buttonAt() both use them, so a
// click hits what is drawn.
QList<LinkEntryDelegate::Button> LinkEntryView::buttons(int row) const {
    const QRect place = entryRect(row);
    if (place.isEmpty())
        return {};
    return LinkEntryDelegate::layoutButtons(buttonPlans(row), place.size());
}

// Needs only the plans and not the layout, so it also answers for rows that are scrolled out of
// sight.
QList<QPair<QString, QString>> LinkEntryView::rowButtons(int row) const {
    QList<QPair<QString, QString>> result;
    for (const auto& plan : buttonPlans(row))
        result.append({plan.id, plan.text});
    return result;
}

// Triggers a button by its id without the mouse. An id the row does not offer, such as "rename" on
// the note, does nothing.
void LinkEntryView::pressButton(int row, const QString& id) {
    for (const auto& plan : buttonPlans(row)) {
        if (plan.id == id) {
            setFocusRow(row);
            emit entryButtonClicked(row, id); // last: the handler re-draws the tab
            return;
        }
    }
}

QStringList LinkEntryView::buttonTexts(int row) const {
    QStringList texts;
    for (const auto& plan : buttonPlans(row))
        texts << plan.text;
    return texts;
}

// Finds a button by its shown text and moves its rectangle into viewport coordinates; an unknown
// text gives an empty rectangle.
QRect LinkEntryView::buttonRect(int row, const QString& text) const {
    for (const auto& button : buttons(row)) {
        if (button.text == text)
            return button.rect.translated(entryRect(row).topLeft());
    }
    return {};
}

// The result counts in the order of buttons(row), the same number that is kept as hovered or
// pressed; -1 means the point is on no button.
int LinkEntryView::buttonAt(int row, const QPoint& viewportPos) const {
    const QList<LinkEntryDelegate::Button> all = buttons(row);
    const QPoint local = viewportPos - entryRect(row).topLeft();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].rect.contains(local))
            return i;
    }
    return -1;
}

QStringList LinkEntryView::nameLines(int row) const {
    if (row < 0 || row >= count())
        return {};
    const LinkEntryModel::Row& entry = m_model->row(row);
    if (!isTileMode())
        return {entry.name};
    // Wrapped on first use and kept until the next reset(), since painting asks for the same lines
    // again and again.
    std::optional<QStringList>& lines = m_nameLines[static_cast<size_t>(row)];
    if (!lines)
        lines = m_delegate->tileNameLines(entry.name, entry.icon);
    return *lines;
}

// The note stays where it is. A list row needs a second entry to change places with, while a tile
// can be dragged even when it is the only one.
bool LinkEntryView::isDraggable(int row) const {
    if (row < 0 || row >= count() || m_model->row(row).isNote)
        return false;
    return isTileMode() || count() >= 2;
}

// Gathers what the delegate needs for one entry, afresh for each painting, so a change of hover,
// press or ring needs only an update of the rows concerned.
LinkEntryDelegate::State LinkEntryView::stateOf(int row) const {
    LinkEntryDelegate::State state;
    state.buttons = buttons(row);
    if (row == m_hoveredRow) {
        state.hoveredButton = m_hoveredButton;
        state.tileHovered = isTileMode();
    }
    if (row == m_pressedRow)
        state.pressedButton = m_pressedButton;
    state.dragRing = dragRing(row);
    // Two marks look alike: the keyboard's needs the focus and a key pressed before, while the one
    // set by showEntry() shows without either.
    state.focusMark = (m_focusMarkShown && hasFocus() && row == m_focusRow) || row == m_markedRow;
    if (isTileMode())
        state.nameLines = nameLines(row);
    return state;
}

void LinkEntryView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, Qt::white);
    if (!m_model)
        return;
    const int offset = verticalOffset();
    // bottom() is the last pixel inside the area, so 1 is added to get the excluded end that
    // rowsIn() expects.
    const auto [first, last] = rowsIn(area.top() + offset, area.bottom() + 1 + offset);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.widget = this;
    for (int row = first; row < last; ++row) {
        option.rect = entryRect(row);
        // In a grid the range holds whole rows of tiles; those to the left or right of the area
        // are skipped here.
        if (!option.rect.intersects(area))
            continue;
        m_delegate->paint(&painter, option, m_model->index(row, 0));
    }
}

// Repaints one entry. Callers may pass -1 for "no entry", which has an empty rectangle and does
// nothing.
void LinkEntryView::updateRow(int row) {
    const QRect place = entryRect(row);
    if (!place.isEmpty())
        viewport()->update(place);
}

// Only one entry has the ring at a time: both the old and the new row are repainted, and a
// thickness of 0 takes the ring away.
void LinkEntryView::setDragRing(int row, int thickness) {
    const int old = m_ringRow;
    m_ringRow = thickness > 0 ? row : -1;
    m_ringThickness = thickness > 0 ? thickness : 0;
    updateRow(old);
    updateRow(m_ringRow);
}

// At the end of a drag, setHover() is called with unchanged values only to bring back the usual
// cursor.
void LinkEntryView::setDragCursor(bool dragging) {
    m_dragCursor = dragging;
    if (dragging)
        viewport()->setCursor(Qt::SizeAllCursor);
    else
        setHover(m_hoveredRow, m_hoveredButton);
}

// Ends a press whose release never arrived. The row is cleared before the signal, so the view is
// already out of the drag when the handler runs.
void LinkEntryView::forgetHeldPress() {
    if (m_heldRow < 0)
        return;
    m_heldRow = -1;
    emit dragAbandoned();
}

// Drops a press without any signal: the release that follows finds neither a held row nor a
// pressed button and does nothing.
void LinkEntryView::cancelPress() {
    m_heldRow = -1;
    m_pressedRow = m_pressedButton = -1;
}

// Repaints only when the hover changes, but goes on to the cursor every time. While a drag shows
// its own cursor, that one is left alone.
void LinkEntryView::setHover(int row, int button) {
    if (row != m_hoveredRow || button != m_hoveredButton) {
        const int old = m_hoveredRow;
        m_hoveredRow = row;
        m_hoveredButton = button;
        updateRow(old);
        updateRow(row);
    }
    if (m_dragCursor)
        return;
    // Tiles show the hand; rows and the space between entries the usual arrow.
    if (isTileMode() && row >= 0)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void LinkEntryView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int row = rowAt(at);
    // A new press while the last one is still held here: its release never came.
    if (event->button() == Qt::LeftButton)
        forgetHeldPress();
    // Using the mouse hides the keyboard's mark, though the keyboard's entry itself is kept.
    if (m_focusMarkShown) {
        m_focusMarkShown = false;
        updateRow(m_focusRow);
    }
    if (event->button() != Qt::LeftButton || row < 0) {
        event->ignore();
        return;
    }
    event->accept();
    setFocus(Qt::MouseFocusReason);
    setFocusRow(row);
    // A press on a button waits for its release and starts no drag; a press anywhere else on the
    // entry is a possible drag from the start.
    m_pressedButton = buttonAt(row, at);
    if (m_pressedButton >= 0) {
        m_pressedRow = row;
        updateRow(row);
        return;
    }
    // Set before the signal, so a handler that calls cancelPress() or refills the model is not
    // overruled afterwards.
    m_heldRow = row;
    emit dragPressed(row);
}

void LinkEntryView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    const QPoint at = event->position().toPoint();
    if (m_pressedRow >= 0) {
        // The press is copied and cleared first, because the handler may refill the model while
        // the signal is still running.
        const int row = m_pressedRow;
        const int pressed = m_pressedButton;
        m_pressedRow = m_pressedButton = -1;
        updateRow(row);
        // It is a click only when the button is released over the same button of the same row.
        // This also proves that the number is valid in the list read next.
        if (rowAt(at) == row && buttonAt(row, at) == pressed) {
            const QList<LinkEntryDelegate::Button> all = buttons(row);
            emit entryButtonClicked(row, all[pressed].id); // last: the handler re-draws the tab
        }
        return;
    }
    if (m_heldRow >= 0) {
        m_heldRow = -1;
        emit dragReleased(event->globalPosition().toPoint()); // last: the handler may re-draw
    }
}

void LinkEntryView::mouseMoveEvent(QMouseEvent* event) {
    // During a held press the moves go to the drag alone and the hover stays as it was. Positions
    // are global, so they still mean something outside the view.
    if (m_heldRow >= 0 && (event->buttons() & Qt::LeftButton)) {
        emit dragMoved(event->globalPosition().toPoint());
        return;
    }
    // The button is up, but its release went to another window.
    forgetHeldPress();
    const QPoint at = event->position().toPoint();
    const int row = rowAt(at);
    setHover(row, row >= 0 ? buttonAt(row, at) : -1);
}

void LinkEntryView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int row = rowAt(at);
    // On the entry itself no press is recorded, so the release after a double click starts and
    // ends no drag.
    if (event->button() == Qt::LeftButton && row >= 0 && buttonAt(row, at) < 0) {
        event->accept();
        emit entryDoubleClicked(row);
        return;
    }
    // A double click on a button is its second click.
    if (event->button() == Qt::LeftButton && row >= 0) {
        // Qt delivers the second press as a double click in place of a press. Passing it on arms
        // the button, and the release then clicks it; otherwise every second quick click would be
        // lost.
        mousePressEvent(event);
        return;
    }
    event->ignore();
}

void LinkEntryView::contextMenuEvent(QContextMenuEvent* event) {
    // The menu key and Shift+F10 act on the keyboard's entry, wherever the mouse happens to be.
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    const int row = keyboard ? focusRow() : rowAt(event->pos());
    if (row < 0) {
        event->ignore();
        return;
    }
    event->accept();
    if (!keyboard) {
        emit entryContextMenu(row, event->globalPos());
        return;
    }
    // Scrolling comes first, since entryRect() depends on the scroll position and the menu opens
    // at the entry's lower left corner.
    scrollTo(m_model->index(row, 0));
    const QRect place = entryRect(row);
    emit entryContextMenu(row, viewport()->mapToGlobal(QPoint(place.left() + 8, place.bottom())));
}

bool LinkEntryView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::Leave:
        // Once the pointer is outside, no move comes that could clear the hover.
        setHover(-1, -1);
        break;
    case QEvent::ToolTip: {
        // List rows show their path; tiles have no tip.
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos());
        if (row >= 0 && !isTileMode())
            QToolTip::showText(help->globalPos(), textAsShown(m_model->row(row).path), viewport(),
                               entryRect(row));
        else
            QToolTip::hideText();
        // The tip is fully handled here; the base class would look for one in the model.
        return true;
    }
    default:
        break;
    }
    return QAbstractItemView::viewportEvent(event);
}

// The keyboard's entry, or -1 when there is none or the kept number no longer fits the list. Code
// that acts on the entry asks here and not m_focusRow.
int LinkEntryView::focusRow() const {
    return m_focusRow >= 0 && m_focusRow < count() ? m_focusRow : -1;
}

void LinkEntryView::setFocusRow(int row) {
    if (row == m_focusRow)
        return;
    const int old = m_focusRow;
    m_focusRow = row;
    updateRow(old);
    updateRow(row);
    // A screen reader follows the keyboard's entry.
    if (row >= 0 && hasFocus() && QAccessible::isActive()) {
        // The child number is the row, as the accessible list has one item per entry.
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(row);
        QAccessible::updateAccessibility(&event);
    }
}

// Returns where a key leads and changes nothing itself; keyPressEvent() then moves the mark and
// scrolls.
QModelIndex LinkEntryView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int n = count();
    if (n == 0)
        return {};
    const int current = focusRow();
    // With no entry chosen yet, whichever movement key comes first leads to the first entry.
    if (current < 0)
        return m_model->index(0, 0);
    const int columns = isTileMode() ? look().columns : 1;
    // A page is the number of whole rows that fit, at least one, times the columns: 400 px with
    // tiles 120 px high gives 400 / 136 = 2 rows, so 6 entries in 3 columns. A list takes the
    // height of its first row for all.
    const int perPage = [&] {
        const int pitch =
            isTileMode() ? look().tileSize.height() + 16 : std::max(1, m_places[0].height() + 4);
        return std::max(1, viewport()->height() / pitch) * columns;
    }();
    int row = current;
    switch (action) {
    case MoveUp:
        row -= columns;
        break;
    case MoveDown:
        row += columns;
        break;
    case MoveLeft:
    case MovePrevious:
        // Left and right do nothing in a list, which has a single column.
        row -= isTileMode() ? 1 : 0;
        break;
    case MoveRight:
    case MoveNext:
        row += isTileMode() ? 1 : 0;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = n - 1;
        break;
    case MovePageUp:
        row -= perPage;
        break;
    case MovePageDown:
        row += perPage;
        break;
    }
    // A step past the grid's last, partly filled row ends on the last entry.
    if (row >= n)
        row = (action == MoveDown && current / columns == (n - 1) / columns) ? current : n - 1;
    // Up from the first row stays.
    if (row < 0)
        row = action == MoveUp ? current : 0;
    return m_model->index(row, 0);
}

void LinkEntryView::keyPressEvent(QKeyEvent* event) {
    const int row = focusRow();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();
    // The mark appears with the first key that acts on an entry; giving the view the focus alone
    // does not show it.
    const auto showMark = [this] {
        if (!m_focusMarkShown) {
            m_focusMarkShown = true;
            updateRow(m_focusRow);
        }
    };
    if (ctrl && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        event->accept();
        if (row < 0)
            return;
        showMark();
        const int direction = key == Qt::Key_Up ? -1 : 1;
        // A handler connected directly runs before emit returns. If the count has changed by then,
        // the tab was refilled and the entry has moved; if not, the mark stays where it is.
        const int resets = m_resets;
        emit moveRequested(row, direction);
        // The moved entry keeps the mark in its new place.
        if (m_resets != resets && row + direction >= 0 && row + direction < count()) {
            setFocusRow(row + direction);
            scrollTo(m_model->index(m_focusRow, 0));
        }
        return;
    }
    static const QHash<int, CursorAction> moves = {
        {Qt::Key_Up, MoveUp},         {Qt::Key_Down, MoveDown},         {Qt::Key_Left, MoveLeft},
        {Qt::Key_Right, MoveRight},   {Qt::Key_Home, MoveHome},         {Qt::Key_End, MoveEnd},
        {Qt::Key_PageUp, MovePageUp}, {Qt::Key_PageDown, MovePageDown},
    };
    if (!ctrl && moves.contains(key)) {
        event->accept();
        const QModelIndex next = moveCursor(moves.value(key), event->modifiers());
        // Only an empty list gives no entry to go to.
        if (!next.isValid())
            return;
        showMark();
        setFocusRow(next.row());
        scrollTo(next);
        return;
    }
    if (row >= 0 && event->modifiers() == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            emit openRequested(row);
            return;
        case Qt::Key_F2:
            event->accept();
            // The note has no rename, but the key counts as used, so it does not go on to a
            // shortcut of the window.
            if (!m_model->row(row).isNote)
                emit renameRequested(row);
            return;
        case Qt::Key_Delete:
            event->accept();
            emit deleteRequested(row);
            return;
        default:
            break;
        }
    }
    // Everything else (typing, Tab) goes on to the window's shortcuts and the focus chain.
    event->ignore();
}

void LinkEntryView::focusOutEvent(QFocusEvent* event) {
    QAbstractItemView::focusOutEvent(event);
    // Coming back by mouse or Tab therefore shows no mark until the next key.
    m_focusMarkShown = false;
    updateRow(m_focusRow);
}

// Makes the entry the keyboard's, scrolls to it and marks it for 1.5 seconds, even when the view
// does not have the focus. A row out of range is ignored.
void LinkEntryView::showEntry(int row) {
    if (row < 0 || row >= count())
        return;
    setFocusRow(row);
    scrollTo(m_model->index(row, 0));
    const int old = m_markedRow;
    m_markedRow = row;
    updateRow(old);
    updateRow(row);
    const int resets = m_resets;
    // After a refill the same number may belong to another entry, so the timer then leaves
    // everything alone. With the view as its context, it does not fire once the view is gone.
    QTimer::singleShot(kMarkMs, this, [this, row, resets] {
        if (m_resets == resets && m_markedRow == row) {
            m_markedRow = -1;
            updateRow(row);
        }
    });
}
