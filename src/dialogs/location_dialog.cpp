// SPDX-License-Identifier: MIT
#include "dialogs/location_dialog.h"

#include "core/http_client.h"
#include "core/off_ui_thread.h"
#include "core/service_addresses.h"
#include "ui/app_services.h"
#include "ui/dialog_placement.h"
#include "ui/prompts.h"
#include "ui/simple_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Finds places by name through the geocoding service and returns the one chosen, or the wish to
// use the IP location. search sends a numbered request, and showResults puts the answer into
// m_places and, in the same order, into the list; applySelection then uses the list row as the
// index into m_places. The two must therefore change together: while the list shows a status line,
// m_places is empty, so that line cannot be chosen. run starts from Cancelled, and only
// applySelection and useAutomatic replace it.
LocationDialog::LocationDialog(QWidget* parent, const AppServices& services)
    : QDialog(parent), m_services(services) {
    setWindowTitle(QStringLiteral("Ort ändern"));
    setModal(true);
    resize(520, 500);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(8);
    auto* searchCaption = new QLabel(QStringLiteral("&Ort suchen"), this);
    column->addWidget(searchCaption);

    auto* searchRow = new QHBoxLayout;
    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("search_edit"));
    searchCaption->setBuddy(m_searchEdit);
    auto* searchButton = new QPushButton(QStringLiteral("&Suchen"), this);
    searchButton->setObjectName(QStringLiteral("search_button"));
    // Return in the search field also reaches QDialog, which would press an auto-default button on
    // top of starting the search. That is why each button here turns it off.
    searchButton->setAutoDefault(false);
    searchRow->addWidget(m_searchEdit, 1);
    searchRow->addWidget(searchButton);
    column->addLayout(searchRow);

    m_results = new QListWidget(this);
    m_results->setObjectName(QStringLiteral("results_list"));
    m_results->setAccessibleName(QStringLiteral("Gefundene Orte"));
    m_results->setMinimumHeight(m_results->fontMetrics().height() * 12);
    // Rows of one line each: the view need not measure every row of a long answer.
    m_results->setUniformItemSizes(true);
    column->addWidget(m_results, 1);

    auto* automatic = new QPushButton(QString::fromUtf8("🔄 Automatischen &IP-Standort verwenden"), this);
    automatic->setAccessibleName(QStringLiteral("Automatischen IP-Standort verwenden"));
    automatic->setObjectName(QStringLiteral("automatic_button"));
    automatic->setAutoDefault(false);
    column->addWidget(automatic, 0, Qt::AlignLeft);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    auto* apply = new QPushButton(QString::fromUtf8("&Übernehmen"), this);
    apply->setObjectName(QStringLiteral("apply_button"));
    apply->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("cancel_button"));
    cancel->setAutoDefault(false);
    buttonRow->addWidget(apply);
    buttonRow->addWidget(cancel);
    column->addLayout(buttonRow);

    connect(searchButton, &QPushButton::clicked, this, &LocationDialog::search);
    connect(m_searchEdit, &QLineEdit::returnPressed, this, &LocationDialog::search);
    connect(apply, &QPushButton::clicked, this, &LocationDialog::applySelection);
    connect(automatic, &QPushButton::clicked, this, &LocationDialog::useAutomatic);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

LocationDialog::Result LocationDialog::run() {
    // An empty result has the kind Cancelled, which is what remains after Cancel, Escape or the
    // close box. The places found in an earlier run are not cleared.
    m_result = {};
    placeDialogOverParent(this, size());
    m_searchEdit->setFocus(Qt::OtherFocusReason);
    exec();
    return m_result;
}

// Serves both the button and Return in the field. A blank name returns before the number is
// raised, so a search still under way stays the latest and its answer is shown.
void LocationDialog::search() {
    const QString name = m_searchEdit->text().trimmed();
    if (name.isEmpty())
        return;
    // Emptied before the status line appears, so pressing "Übernehmen" during the search gives the
    // warning and not a place from the previous answer.
    m_places.clear();
    m_results->clear();
    m_results->addItem(QStringLiteral("Suche läuft ..."));
    // Answers may arrive out of order. If search 1 is answered after search 2 has begun, its
    // captured 1 no longer equals m_searchNumber 2 and the answer is dropped.
    const quint64 number = ++m_searchNumber;
    HttpRequest request = httpRequest(
        geocodingSearchUrl(m_services.addresses.base(Service::OpenMeteoGeocoding).toString(), name), 10000);
    // Captures nothing and touches no widget, so it does not depend on the UI thread. A failed
    // request gives an empty list, which the user sees as "Keine Ergebnisse gefunden", just like a
    // search without matches.
    const auto readPlaces = [](const HttpResult& result) {
        return result.ok() ? geocodingPlaces(result.body) : std::vector<GeocodingPlace>();
    };
    // Bound to the dialog: an answer after it closed is dropped.
    getParsed(m_services.http, request, this, readPlaces, [this, number](std::vector<GeocodingPlace> places) {
        if (number == m_searchNumber)
            showResults(std::move(places));
    });
}

// Replaces the status line or the earlier rows. The vector is taken by value and moved, so a long
// answer is not copied again.
void LocationDialog::showResults(std::vector<GeocodingPlace> places) {
    m_places = std::move(places);
    m_results->clear();
    if (m_places.empty()) {
        m_results->addItem(QStringLiteral("Keine Ergebnisse gefunden"));
        return;
    }
    // One insertion for the whole list: item by item, thousands of results hold up the window.
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(m_places.size()));
    for (const GeocodingPlace& place : m_places)
        lines << place.line;
    m_results->addItems(lines);
}

void LocationDialog::applySelection() {
    const int row = m_results->currentRow();
    // currentRow is -1 when there is no current row, and a status line has row 0 while m_places is
    // empty. The selection is tested as well, because a list can have a current row with nothing
    // selected.
    if (m_places.empty() || row < 0 || row >= static_cast<int>(m_places.size()) ||
        m_results->selectedItems().isEmpty()) {
        m_services.prompts.warning(this, QStringLiteral("Keine Auswahl"),
                                   QStringLiteral("Bitte einen Ort auswählen."));
        return;
    }
    // The row was checked above, so the cast to an unsigned index cannot turn a negative row into
    // a huge one.
    m_result = {Result::Chosen, m_places[static_cast<std::size_t>(row)].record};
    accept();
}

// Needs no search and ignores any selected row. The record stays empty, so the caller has to go by
// the kind.
void LocationDialog::useAutomatic() {
    m_result = {Result::Automatic, Json()};
    accept();
}
