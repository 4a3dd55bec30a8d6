// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"
#include "core/location_search_rules.h"

#include <QDialog>
#include <vector>

struct AppServices;
class QLineEdit;
class QListWidget;

// Chooses the dashboard's place by name through the geocoding service, or goes back to the place
// found from the IP address.
class LocationDialog : public QDialog {
    Q_OBJECT
public:
    struct Result {
        enum Kind { Cancelled, Automatic, Chosen } kind = Cancelled;
        Json record; // the chosen location record
    };

    LocationDialog(QWidget* parent, const AppServices& services);

    // Runs the dialog modally over its parent.
    Result run();

public slots:
    void search();
    void applySelection();
    void useAutomatic();

private:
    void showResults(std::vector<GeocodingPlace> places);

    const AppServices& m_services;
    Result m_result;
    QLineEdit* m_searchEdit = nullptr;
    QListWidget* m_results = nullptr;
    std::vector<GeocodingPlace> m_places;
    // Only the answer to the latest search is shown.
    quint64 m_searchNumber = 0;
};
