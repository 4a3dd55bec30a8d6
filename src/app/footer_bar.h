// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class DeletionNotice;
class Platform;
class Prompts;
class QColor;
class QFrame;
class QImage;
class QLabel;
class QWidget;
class ServiceAddresses;
class StatusLights;
class TextVar;
class VpnController;

// The bar at the bottom of the window: the two service status boxes, the VPN text, a short notice
// after a deletion and the maker's mark.
class FooterBar : public QObject {
    Q_OBJECT
public:
    FooterBar(QWidget* root, Platform& platform, Prompts& prompts, const ServiceAddresses& addresses,
              StatusLights& lights, VpnController& vpn, QObject* parent = nullptr);

    void create_footer();
    // Opens a new mail to the maker; a failure is shown as "E-Mail".
    void open_dashboard_email();
    // A status box's text colour and its logo; service is "nfon" or "aruba". Before the footer is
    // built they change nothing.
    void setStatusColor(const QString& service, const QColor& color);
    void setStatusLogo(const QString& service, const QImage& image);

    QFrame* nfon_status_frame() const { return m_nfonFrame; }
    QFrame* aruba_status_frame() const { return m_arubaFrame; }
    QLabel* nfon_status_label() const { return m_nfonStatusLabel; }
    QLabel* aruba_status_label() const { return m_arubaStatusLabel; }
    QLabel* nfon_logo_label() const { return m_nfonLogoLabel; }
    QLabel* aruba_logo_label() const { return m_arubaLogoLabel; }
    QLabel* vpn_footer_label() const { return m_vpnLabel; }
    QLabel* makerMark() const { return m_makerMark; }
    // Shown for a while after a deletion, beside the maker's mark.
    DeletionNotice* deletionNotice() const { return m_deletionNotice; }

signals:
    void vpnWindowRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct StatusBox {
        QFrame* frame;
        QLabel* status;
        QLabel* logo;
    };
    StatusBox createStatusBox(QWidget* parent, const char* name, int width, const QString& logoText,
                              TextVar& statusText);
    // Every part of the widget reacts to a left click with the action.
    void makeClickable(QWidget* widget, const QString& action);

    QWidget* m_root;
    Platform& m_platform;
    Prompts& m_prompts;
    const ServiceAddresses& m_addresses;
    StatusLights& m_lights;
    VpnController& m_vpn;

    QFrame* m_nfonFrame = nullptr;
    QFrame* m_arubaFrame = nullptr;
    QLabel* m_nfonStatusLabel = nullptr;
    QLabel* m_arubaStatusLabel = nullptr;
    QLabel* m_nfonLogoLabel = nullptr;
    QLabel* m_arubaLogoLabel = nullptr;
    QLabel* m_vpnLabel = nullptr;
    QLabel* m_makerMark = nullptr;
    DeletionNotice* m_deletionNotice = nullptr;
};
