// SPDX-License-Identifier: MIT
// Page "NOTAM": the NOTAM data source. The key is held in the configuration in memory; saving puts
// it into the credential store and writes the file without it, unless no store takes it.
#include "app/config_document.h"
#include "app/notam_key.h"
#include "core/config_store.h"
#include "core/helpers.h"
#include "core/notam_rules.h"
#include "core/platform/platform.h"
#include "core/service_addresses.h"
#include "core/settings_rules.h"
#include "dialogs/dashboard_settings_dialog.h"
#include "dialogs/settings_page_layout.h"
#include "ui/clickable_label.h"
#include "ui/prompts.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace {

// Builds the settings page for the NOTAM source and carries its three fields to and from the
// configuration. createNotamPage fills the fields from the settings section; the edits then hold
// the user's text until a save passes all three on together through setNotamSource. Clearing is a
// save as well, with URL and key blank and the header name back at its default. The hint about
// where the key is kept follows NotamKey, after a save and on its signal. textSetting falls back
// only when the section is no object or the key is absent or null, not when the stored text is
// empty.
QString textSetting(const Json& settings, const char* key, const QString& fallback = QString()) {
    if (!settings.is_object() || !settings.contains(key) || settings[key].is_null())
        return fallback;
    return safe_string(settings[key]);
}

} // namespace

QWidget* DashboardSettingsDialog::createNotamPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("notam_page"));
    SettingsColumn column(page, 18);
    // Read only while the page is built. No connection made here refreshes the edits when the
    // configuration changes later.
    const Json& settings = settingsSection(m_config.config_data());

    column.title(QStringLiteral("NOTAM API"), 12, 0, 8);
    column.hint(QStringLiteral("Ohne API-URL bleibt die NOTAM-Anzeige im Header ausgeblendet."), 0, 14, 550);
    auto* portal = new ClickableLabel(QStringLiteral("NOTAM API bestellen / Zugang anfragen"), page);
    portal->setObjectName(QStringLiteral("notam_portal_link"));
    QFont linkFont = uiFont(9);
    linkFont.setUnderline(true);
    portal->setFont(linkFont);
    setWidgetColors(portal, QColor("#F0F0F0"), QColor("#2563EB"));
    portal->setCursor(Qt::PointingHandCursor);
    portal->setPressableByKeyboard();
    column.add(portal, 0, 16);
    connect(portal, &ClickableLabel::clicked, this, &DashboardSettingsDialog::openNotamApiPortal);

    // Makes a caption and its edit as a pair and returns the edit, so that it can be kept in a
    // member. The buddy lets the & in the caption move the focus into the edit, as Alt+U does for
    // "API-&URL". Capturing by reference is fine because the lambda is called only within this
    // function.
    const auto field = [&](const QString& label, const char* name, const QString& text, int below,
                           bool fill) {
        auto* caption = new QLabel(label, page);
        // By default a label guesses whether its text is rich text. Plain text rules that out, and
        // the mnemonic still works.
        caption->setTextFormat(Qt::PlainText);
        column.add(caption);
        auto* edit = new QLineEdit(text, page);
        edit->setObjectName(QString::fromLatin1(name));
        caption->setBuddy(edit);
        column.add(edit, 4, below, fill);
        return edit;
    };
    m_notamUrlEdit =
        field(QStringLiteral("API-&URL"), "notam_url_edit", textSetting(settings, "notam_api_url"), 12, true);
    m_notamKeyEdit = field(QStringLiteral("AP&I-Key"), "notam_key_edit",
                           textSetting(settings, "notam_api_key"), 12, false);
    // Masked, and Qt then also refuses to copy it out.
    m_notamKeyEdit->setEchoMode(QLineEdit::Password);
    // The mask character is given as a decimal Unicode code point, so it does not depend on the
    // style in use.
    m_notamKeyEdit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    // The fallback shows only when no header name is stored. clear_notam_api_settings puts back
    // the same text, so change both together.
    m_notamHeaderEdit =
        field(QString::fromUtf8("&Headername für API-Key"), "notam_header_edit",
              textSetting(settings, "notam_api_key_header", QStringLiteral("Authorization")), 14, false);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPushButton* save = settingsButton(QStringLiteral("NOTAM API s&peichern"), page, "notam_save_button");
    QPushButton* clear = settingsButton(QStringLiteral("&Leeren"), page, "notam_clear_button");
    buttons->addWidget(save);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    column.add(buttons);
    connect(save, &QPushButton::clicked, this, &DashboardSettingsDialog::save_notam_api_settings);
    connect(clear, &QPushButton::clicked, this, &DashboardSettingsDialog::clear_notam_api_settings);
    m_notamKeyInFileHint =
        column.hint(QString::fromUtf8("Der API-Key bleibt in der Konfigurationsdatei, weil kein "
                                      "Schlüsselbund geantwortet hat."),
                    10, 0, 550);
    m_notamKeyInFileHint->setObjectName(QStringLiteral("notam_key_in_file_hint"));
    // Needs the hint created above. It sets the state the page opens with; the signal below covers
    // changes that come without a save on this page.
    showWhereNotamKeyIsKept();
    connect(&m_parts.notamKey, &NotamKey::keptInFileChanged, this,
            &DashboardSettingsDialog::showWhereNotamKeyIsKept);
    column.finish();
    return page;
}

void DashboardSettingsDialog::openNotamApiPortal() {
    // Fully encoded, so spaces and non-ASCII characters are percent-encoded both in what the
    // platform opens and in the message, which shows the address for opening it by hand.
    const QString url = m_parts.addresses.notamApiPortalPage().toString(QUrl::FullyEncoded);
    if (!m_parts.platform.openUrl(url))
        m_prompts.error(this, QStringLiteral("Browser konnte nicht geöffnet werden"),
                        QStringLiteral("Der Browser konnte nicht gestartet werden: ") + url);
}

void DashboardSettingsDialog::showWhereNotamKeyIsKept() {
    m_notamKeyInFileHint->setVisible(m_parts.notamKey.keptInFile());
}

// Takes whatever the three edits hold, without a check or a question. What becomes of a blank
// header name is decided by notamHeaderToStore.
void DashboardSettingsDialog::save_notam_api_settings() {
    // The header's NOTAM text follows the new source when the change arrives (LiveInfo).
    m_config.setNotamSource(safe_string(m_notamUrlEdit->text()), safe_string(m_notamKeyEdit->text()),
                            notamHeaderToStore(m_notamHeaderEdit->text()));
    // Reads the state again after the write, so the hint does not depend on a signal having
    // arrived.
    showWhereNotamKeyIsKept();
}

// The edits must be set before the save, because the save reads them. Setting them alone would
// store nothing: no text change is connected to a save on this page.
void DashboardSettingsDialog::clear_notam_api_settings() {
    m_notamUrlEdit->clear();
    m_notamKeyEdit->clear();
    m_notamHeaderEdit->setText(QStringLiteral("Authorization"));
    save_notam_api_settings();
}
