// SPDX-License-Identifier: MIT
#include "app/footer_bar.h"

#include "app/deletion_notice.h"
#include "app/status_lights.h"
#include "app/vpn_controller.h"
#include "core/branding.h"
#include "core/constants.h"
#include "core/platform/platform.h"
#include "core/service_addresses.h"
#include "ui/clickable_label.h"
#include "ui/pressable_frame.h"
#include "ui/prompts.h"
#include "ui/text_fit.h"
#include "ui/text_var.h"
#include "ui/theme.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPixmap>

namespace {

// The property naming what a left click on a footer widget does.
constexpr const char* ClickAction = "footerClickAction";
// makeClickable() stores one of these in the widget's property and runAction() compares against
// them; a new action needs a branch there as well, or its clicks are passed on unhandled.
const QString OpenNfon = QStringLiteral("nfon");
const QString OpenAruba = QStringLiteral("aruba");
const QString OpenVpn = QStringLiteral("vpn");
const QString OpenMail = QStringLiteral("mail");

} // namespace

// Only keeps its collaborators; no widget exists until create_footer(), so the accessors return
// null before that. The references must stay valid as long as the bar does.
FooterBar::FooterBar(QWidget* root, Platform& platform, Prompts& prompts, const ServiceAddresses& addresses,
                     StatusLights& lights, VpnController& vpn, QObject* parent)
    : QObject(parent), m_root(root), m_platform(platform), m_prompts(prompts), m_addresses(addresses),
      m_lights(lights), m_vpn(vpn) {}

FooterBar::StatusBox FooterBar::createStatusBox(QWidget* parent, const char* name, int width,
                                                const QString& logoText, TextVar& statusText) {
    const QString prefix = QString::fromLatin1(name);
    auto* frame = new PressableFrame(parent);
    frame->setObjectName(prefix + QStringLiteral("_status_frame"));
    // The height is the sum of the two row minimums below, 18 + 28 = 46, which works out because
    // margins and spacing are 0. Change one and the others have to follow.
    frame->setFixedSize(width, 46);
    setWidgetColors(frame, Qt::white);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setRowMinimumHeight(0, 18);
    grid->setRowMinimumHeight(1, 28);
    grid->setColumnStretch(0, 1);

    auto* status = new QLabel(frame);
    status->setObjectName(prefix + QStringLiteral("_status_label"));
    status->setTextFormat(Qt::PlainText);
    status->setAlignment(Qt::AlignCenter);
    setWidgetColors(status, Qt::white, QColor("#64748B"));
    grid->addWidget(status, 0, 0);
    // The box keeps its size whatever it says: a text too long for it is drawn smaller instead.
    const auto fitText = [status, width] {
        // Each fit starts again from the size 8 font, not from the label's current one, so a short
        // text after a long one gets its full size back.
        status->setFont(fontFittingWidth(uiFont(8, true), status->text(), width));
    };
    // fitText measures the label's own text, not the variable's, so the label is bound before
    // fitText is connected and first called.
    statusText.bind(status);
    connect(&statusText, &TextVar::changed, status, fitText);
    fitText();
    // The box is read as one button; what it says now is its description.
    frame->setAccessibleDescription(statusText.get());
    // The frame is the context object: the connection ends with it, so the captured pointer is not
    // used after its deletion.
    connect(&statusText, &TextVar::changed, frame,
            [frame](const QString& text) { frame->setAccessibleDescription(text); });

    auto* nameRow = new QFrame(frame);
    nameRow->setObjectName(prefix + QStringLiteral("_name_row"));
    setWidgetColors(nameRow, Qt::white);
    auto* nameLayout = new QHBoxLayout(nameRow);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    auto* logo = new QLabel(logoText, nameRow);
    logo->setObjectName(prefix + QStringLiteral("_logo_label"));
    logo->setFont(uiFont(10, true));
    setWidgetColors(logo, Qt::white, QColor("#64748B"));
    nameLayout->addWidget(logo, 0, Qt::AlignCenter);
    grid->addWidget(nameRow, 1, 0);
    // The three pointers are for access only; the widgets belong to their Qt parents.
    return {frame, status, logo};
}

// Needs a layout on m_root, because the finished footer is appended to it at the end. Meant for a
// single call: another would append a second footer and point the members at the new widgets.
void FooterBar::create_footer() {
    auto* footer = new QFrame(m_root);
    footer->setObjectName(QStringLiteral("footer_frame"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(0);

    // The letter stands in until setStatusLogo() replaces it with a picture; the other box starts
    // with an empty logo.
    const StatusBox nfon =
        createStatusBox(footer, "nfon", 110, QStringLiteral("N"), m_lights.nfon_status_var());
    m_nfonFrame = nfon.frame;
    m_nfonFrame->setAccessibleName(QStringLiteral("NFON-Statusseite"));
    m_nfonStatusLabel = nfon.status;
    m_nfonLogoLabel = nfon.logo;
    row->addWidget(m_nfonFrame);
    row->addSpacing(14);

    const StatusBox aruba = createStatusBox(footer, "aruba", 150, QString(), m_lights.aruba_status_var());
    m_arubaFrame = aruba.frame;
    m_arubaFrame->setAccessibleName(QStringLiteral("Aruba-Central-Statusseite"));
    m_arubaStatusLabel = aruba.status;
    m_arubaLogoLabel = aruba.logo;
    row->addWidget(m_arubaFrame);
    row->addSpacing(18 + 10);

    m_vpnLabel = new QLabel(footer);
    m_vpnLabel->setObjectName(QStringLiteral("vpn_footer_label"));
    // Profile names come from the user's files: shown as written, never as markup.
    m_vpnLabel->setTextFormat(Qt::PlainText);
    m_vpnLabel->setFont(uiFont(9, true));
    setWidgetColors(m_vpnLabel, QColor(), QColor("#64748B"));
    m_vpn.vpn_status_var().bind(m_vpnLabel);
    m_vpnLabel->setToolTip(QString::fromUtf8("VPN-Fenster öffnen (Strg+Umschalt+V)"));
    // The label is both the context and the only capture, so the colour updates stop together with
    // it.
    connect(&m_vpn, &VpnController::vpnStatusColourChanged, m_vpnLabel,
            [label = m_vpnLabel](const QColor& colour) { setWidgetColors(label, QColor(), colour); });
    row->addWidget(m_vpnLabel);
    row->addStretch(1);
    // In the free room of the stretch: showing it moves none of the other items.
    m_deletionNotice = new DeletionNotice(footer);
    row->addWidget(m_deletionNotice);

    auto* makerMark = new ClickableLabel(MAKER_NAME, footer);
    makerMark->setObjectName(QStringLiteral("maker_mark"));
    apply_named_style(makerMark, NamedStyle::FooterLabel);
    makerMark->setCursor(Qt::PointingHandCursor);
    makerMark->setPressableByKeyboard();
    makerMark->setAccessibleDescription(QStringLiteral("E-Mail an ") + MAKER_NAME);
    connect(makerMark, &ClickableLabel::clicked, this, [this] { runAction(OpenMail); });
    m_makerMark = makerMark;
    row->addWidget(m_makerMark);

    m_lights.nfonReading().bindToolTip(m_nfonFrame);
    m_lights.arubaReading().bindToolTip(m_arubaFrame);
    // makeClickable() collects the children that exist at the time of the call, so it comes after
    // the boxes are complete. A child added later would not react to clicks.
    makeClickable(m_nfonFrame, OpenNfon);
    makeClickable(m_arubaFrame, OpenAruba);
    makeClickable(m_vpnLabel, OpenVpn);
    // Return and Space on a box do what a click does; the maker's mark clicks as a label.
    connect(nfon.frame, &PressableFrame::activated, this, [this] { runAction(OpenNfon); });
    // Keyboard and mouse meet in runAction(): the frame's signal calls it directly, a click gets
    // there through eventFilter().
    connect(aruba.frame, &PressableFrame::activated, this, [this] { runAction(OpenAruba); });

    m_root->layout()->addWidget(footer);
}

// Any other service name selects no label and changes nothing, as does a call before
// create_footer(), when the label pointers are still null.
void FooterBar::setStatusColor(const QString& service, const QColor& color) {
    QLabel* label = service == QLatin1String("nfon")    ? m_nfonStatusLabel
                    : service == QLatin1String("aruba") ? m_arubaStatusLabel
                                                        : nullptr;
    if (label)
        setWidgetColors(label, QColor(), color);
}

void FooterBar::setStatusLogo(const QString& service, const QImage& image) {
    QLabel* label = service == QLatin1String("nfon")    ? m_nfonLogoLabel
                    : service == QLatin1String("aruba") ? m_arubaLogoLabel
                                                        : nullptr;
    if (label) {
        // Takes away the placeholder letter, so that only the picture remains.
        label->setText(QString());
        label->setPixmap(QPixmap::fromImage(image));
    }
}

// Qt delivers a mouse event to the innermost widget under the pointer, so the filter and the
// action go on the widget and on its descendants at every depth. With the outer frame alone, the
// hand cursor and the click would depend on what each child does with them.
void FooterBar::makeClickable(QWidget* widget, const QString& action) {
    QList<QWidget*> parts{widget};
    parts += widget->findChildren<QWidget*>();
    for (QWidget* part : parts) {
        part->setCursor(Qt::PointingHandCursor);
        part->setProperty(ClickAction, action);
        part->installEventFilter(this);
    }
}

// Acts on the release of the left button and lets other events through untouched.
bool FooterBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease ||
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QObject::eventFilter(watched, event);
    // A watched object without the property yields an empty string, which matches no action, so
    // its event takes the normal way.
    if (!runAction(watched->property(ClickAction).toString()))
        return QObject::eventFilter(watched, event);
    // Consuming the release keeps it from travelling on to the parent, which carries the same
    // filter and would run the action a second time.
    return true;
}

// The result says whether the action is known, not whether it worked: eventFilter() uses it to
// decide if the click is consumed, and the button signals ignore it.
bool FooterBar::runAction(const QString& action) {
    if (action == OpenNfon)
        m_platform.openUrl(m_addresses.url(Service::NfonStatus, QStringLiteral("/")).toString());
    else if (action == OpenAruba)
        m_platform.openUrl(m_addresses.url(Service::ArubaStatus, QStringLiteral("/")).toString());
    else if (action == OpenVpn)
        emit vpnWindowRequested();
    else if (action == OpenMail)
        open_dashboard_email();
    else
        return false;
    return true;
}

// Reached through the maker's mark and callable directly. A refusal by the platform is reported in
// a dialog over m_root instead of passing without a sign.
void FooterBar::open_dashboard_email() {
    if (!m_platform.openMail(dashboardMailAddress(MAKER_CONTACT_ADDRESS)))
        m_prompts.error(m_root, QStringLiteral("E-Mail"),
                        QStringLiteral("Das Mailprogramm konnte nicht geöffnet werden."));
}
