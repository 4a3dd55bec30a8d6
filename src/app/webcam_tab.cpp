// SPDX-License-Identifier: MIT
#include "app/webcam_tab.h"

#include "app/config_document.h"
#include "app/operation_gate.h"
#include "app/webcam_page.h"
#include "core/helpers.h"
#include "core/platform/platform.h"
#include "core/service_addresses.h"
#include "core/webcam_rules.h"
#include "dialogs/webcam_dialog.h"
#include "ui/prompts.h"

#include <QFrame>
#include <QStackedWidget>

namespace {

// The configuration's webcam list; the loader guarantees a list, anything else reads as none.
const Json& webcamList(const Json& config) {
    static const Json none = Json::array();
    const auto list = config.find("webcams");
    return list != config.end() && list->is_array() ? *list : none;
}

} // namespace

WebcamTab::WebcamTab(QWidget* window, QStackedWidget* pages, ConfigDocument& config,
                     OperationGate& operations, Prompts& prompts, Platform& platform,
                     const ServiceAddresses& addresses, std::function<QString()> currentCity, QObject* parent)
    : QObject(parent), m_window(window), m_pages(pages), m_config(config), m_operations(operations),
      m_prompts(prompts), m_platform(platform), m_addresses(addresses),
      m_currentCity(std::move(currentCity)) {}

QWidget* WebcamTab::create_webcam_tab() {
    // The page is built when it is first shown or asked for; its key and button exist from the
    // start, so selecting, shortcuts and the start-up choice find the tab as before.
    auto* placeholder = new QFrame(m_pages);
    placeholder->setObjectName(QStringLiteral("unbuilt_webcam_page"));
    m_pages->addWidget(placeholder);
    m_slot = placeholder;
    return placeholder;
}

WebcamTabPage* WebcamTab::webcamPage() {
    // A rebuild of the tab bar takes the old page out of the tab area before it makes a new stand-in.
    QWidget* current = m_slot;
    if (!current || m_pages->indexOf(current) < 0)
        return nullptr;
    if (auto* built = qobject_cast<WebcamTabPage*>(current))
        return built;
    auto* page = new WebcamTabPage(m_pages);
    m_pages->insertWidget(m_pages->indexOf(current), page);
    m_slot = page;
    m_pages->removeWidget(current);
    current->deleteLater();

    connect(page, &WebcamTabPage::addRequested, this, &WebcamTab::add_webcam);
    connect(page, &WebcamTabPage::searchRequested, this, &WebcamTab::search_nearby_webcams);
    connect(page, &WebcamTabPage::openRequested, this, &WebcamTab::open_webcam);
    connect(page, &WebcamTabPage::deleteRequested, this, &WebcamTab::delete_webcam);
    // Handled after the drop event has ended: the refusal is a modal message box. A drop during a
    // copy waits for its end.
    connect(
        page, &WebcamTabPage::addressesDropped, this,
        [this](const QStringList& items) {
            m_operations.whenIdle([this, items] { handle_webcam_drop(items); });
        },
        Qt::QueuedConnection);
    page->setWebcams(webcamList(m_config.config_data()));
    emit pageBuilt(page);
    return page;
}

void WebcamTab::render_webcams() {
    // A page not built yet shows the list as it is when it is built.
    if (auto* page = qobject_cast<WebcamTabPage*>(m_slot.data()); page && m_pages->indexOf(page) >= 0)
        page->setWebcams(webcamList(m_config.config_data()));
}

void WebcamTab::add_webcam() {
    WebcamDialog dialog(m_window, m_prompts);
    const std::optional<WebcamDialog::Result> result = dialog.run();
    if (!result)
        return;
    const std::optional<Json> record = newWebcamRecord(result->name, result->url);
    if (!record) {
        m_prompts.warning(m_window, QStringLiteral("Unvollständig"),
                          QStringLiteral("Bitte Name und URL eingeben."));
        return;
    }
    m_config.addWebcams(Json::array({*record}));
    render_webcams();
}

void WebcamTab::delete_webcam(int index) {
    if (m_config.removeWebcam(index))
        render_webcams();
}

void WebcamTab::handle_webcam_drop(const QStringList& items) {
    const Json added = webcamsFromDrop(items);
    if (added.empty()) {
        m_prompts.warning(m_window, QStringLiteral("Nicht erkannt"),
                          QStringLiteral("Bitte eine gültige Webcam-URL ziehen."));
        return;
    }
    m_config.addWebcams(added); // one save per drop, however many addresses it brought
    render_webcams();
}

void WebcamTab::search_nearby_webcams() {
    openAddress(nearbyWebcamSearchUrl(m_addresses.base(Service::WebSearch).toString(),
                                      m_currentCity ? m_currentCity() : QString()));
}

void WebcamTab::open_webcam(int index) {
    const Json& list = webcamList(m_config.config_data());
    if (index < 0 || index >= static_cast<int>(list.size()))
        return;
    const QString url = normalize_url(webcamCardAddress(list[static_cast<std::size_t>(index)]));
    if (url.isEmpty())
        return;
    openAddress(url);
}

void WebcamTab::openAddress(const QString& url) {
    if (!m_platform.openUrl(url))
        m_prompts.error(m_window, QString::fromUtf8("Fehler beim Öffnen"),
                        QStringLiteral("Die Adresse konnte nicht geöffnet werden:\n\n") + url);
}
