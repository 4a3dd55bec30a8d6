// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class ConfigDocument;
class OperationGate;
class Platform;
class Prompts;
class QStackedWidget;
class QWidget;
class ServiceAddresses;
class WebcamTabPage;

// The webcam tab: its page in the tab area, built when it is first shown or asked for, and what
// its buttons and drops do to the webcam list of the configuration. The tab bar keeps the tab's
// button and its place in the tab order.
class WebcamTab : public QObject {
    Q_OBJECT
public:
    // window: parent of the dialogs and messages; pages: the tab area the page goes into.
    // currentCity: the place the nearby search looks around (empty: none known).
    WebcamTab(QWidget* window, QStackedWidget* pages, ConfigDocument& config, OperationGate& operations,
              Prompts& prompts, Platform& platform, const ServiceAddresses& addresses,
              std::function<QString()> currentCity, QObject* parent = nullptr);

    // Puts a stand-in for the page into the tab area and returns it; the page takes its place when
    // it is first needed (pageBuilt).
    QWidget* create_webcam_tab();
    // The page, built now if it has not been yet; nullptr while the tab bar is being rebuilt.
    WebcamTabPage* webcamPage();
    void render_webcams();
    void add_webcam();
    void delete_webcam(int index);
    // The items of one drop on the page, as WebcamTabPage::addressesDropped delivers them.
    void handle_webcam_drop(const QStringList& items);
    void search_nearby_webcams();
    void open_webcam(int index);

signals:
    // The built page has replaced the stand-in in the tab area (which is deleted later).
    void pageBuilt(QWidget* page);

private:
    // Opens an address in the browser; one that cannot be opened is reported with the address.
    void openAddress(const QString& url);

    QWidget* m_window;
    QStackedWidget* m_pages;
    ConfigDocument& m_config;
    OperationGate& m_operations;
    Prompts& m_prompts;
    Platform& m_platform;
    const ServiceAddresses& m_addresses;
    std::function<QString()> m_currentCity;
    // The stand-in or the built page, whichever is in the tab area now.
    QPointer<QWidget> m_slot;
};
