// SPDX-License-Identifier: MIT
#include "app/config_document.h"
#include "app/dashboard_app.h"
#include "app/operation_gate.h"

#include "app/live_info.h"
#include "app/webcam_page.h"
#include "core/constants.h"
#include "core/helpers.h"
#include "core/platform/platform.h"
#include "core/webcam_rules.h"
#include "dialogs/webcam_dialog.h"
#include "ui/prompts.h"

#include <QStackedWidget>

namespace {

// The configuration's webcam list; the loader guarantees a list, anything else reads as none.
const Json& webcamList(const Json& config) {
    static const Json none = Json::array();
    const auto list = config.find("webcams");
    return list != config.end() && list->is_array() ? *list : none;
}

} // namespace

void DashboardApp::create_webcam_tab() {
    // The page is built when it is first shown or asked for; its key and button exist from the
    // start, so selecting, shortcuts and the start-up choice find the tab as before.
    auto* placeholder = new QFrame(tab_content_container);
    placeholder->setObjectName(QStringLiteral("unbuilt_webcam_page"));
    tab_content_container->addWidget(placeholder);
    tab_order << WEBCAM_TAB_KEY;
    tab_frames.insert(WEBCAM_TAB_KEY, placeholder);
    create_tab_button(WEBCAM_TAB_KEY, WEBCAM_TAB_KEY);
}

WebcamTabPage* DashboardApp::webcamPage() {
    QWidget* current = tab_frames.value(WEBCAM_TAB_KEY);
    if (!current)
        return nullptr;
    if (auto* built = qobject_cast<WebcamTabPage*>(current))
        return built;
    auto* page = new WebcamTabPage(tab_content_container);
    tab_content_container->insertWidget(tab_content_container->indexOf(current), page);
    tab_frames.insert(WEBCAM_TAB_KEY, page);
    tab_content_container->removeWidget(current);
    current->deleteLater();

    connect(page, &WebcamTabPage::addRequested, this, &DashboardApp::add_webcam);
    connect(page, &WebcamTabPage::searchRequested, this, &DashboardApp::search_nearby_webcams);
    connect(page, &WebcamTabPage::openRequested, this, &DashboardApp::open_webcam);
    connect(page, &WebcamTabPage::deleteRequested, this, &DashboardApp::delete_webcam);
    // Handled after the drop event has ended: the refusal is a modal message box. A drop during a
    // copy waits for its end.
    connect(
        page, &WebcamTabPage::addressesDropped, this,
        [this](const QStringList& items) {
            operations().whenIdle([this, items] { handle_webcam_drop(items); });
        },
        Qt::QueuedConnection);
    page->setWebcams(webcamList(config().config_data()));
    return page;
}

void DashboardApp::render_webcams() {
    // A page not built yet shows the list as it is when it is built.
    if (auto* page = qobject_cast<WebcamTabPage*>(tab_frames.value(WEBCAM_TAB_KEY)))
        page->setWebcams(webcamList(config().config_data()));
}

void DashboardApp::add_webcam() {
    WebcamDialog dialog(root, prompts());
    const std::optional<WebcamDialog::Result> result = dialog.run();
    if (!result)
        return;
    const std::optional<Json> record = newWebcamRecord(result->name, result->url);
    if (!record) {
        prompts().warning(root, QStringLiteral("Unvollständig"),
                          QStringLiteral("Bitte Name und URL eingeben."));
        return;
    }
    config().addWebcams(Json::array({*record}));
    render_webcams();
}

void DashboardApp::delete_webcam(int index) {
    if (config().removeWebcam(index))
        render_webcams();
}

void DashboardApp::handle_webcam_drop(const QStringList& items) {
    const Json added = webcamsFromDrop(items);
    if (added.empty()) {
        prompts().warning(root, QStringLiteral("Nicht erkannt"),
                          QStringLiteral("Bitte eine gültige Webcam-URL ziehen."));
        return;
    }
    config().addWebcams(added); // one save per drop, however many addresses it brought
    render_webcams();
}

void DashboardApp::search_nearby_webcams() {
    const QString url = nearbyWebcamSearchUrl(services().addresses.base(Service::WebSearch).toString(),
                                              liveInfo().current_city());
    if (!platform().openUrl(url))
        prompts().error(root, QString::fromUtf8("Fehler beim Öffnen"),
                        QStringLiteral("Die Adresse konnte nicht geöffnet werden:\n\n") + url);
}

void DashboardApp::open_webcam(int index) {
    const Json& list = webcamList(config().config_data());
    if (index < 0 || index >= static_cast<int>(list.size()))
        return;
    const QString url = normalize_url(webcamCardAddress(list[static_cast<std::size_t>(index)]));
    if (url.isEmpty())
        return;
    if (!platform().openUrl(url))
        prompts().error(root, QString::fromUtf8("Fehler beim Öffnen"),
                        QStringLiteral("Die Adresse konnte nicht geöffnet werden:\n\n") + url);
}
