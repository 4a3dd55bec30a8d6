// SPDX-License-Identifier: MIT
#include "dialogs/vpn_window.h"

#include "app/vpn_controller.h"
#include "core/console_log.h"
#include "core/platform/platform.h"
#include "ui/dialog_placement.h"
#include "ui/prompts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Shows the VPN profiles in a table and turns button and mouse input into calls on the
// VpnController, which keeps the list and runs the connections. The rows are a snapshot: each
// carries its profile's index, which renaming and deleting hand back, so a changed list must be
// followed by render(). Connecting and disconnecting report back through callbacks. As the window
// is deleted on close, these hold a QPointer and test it before touching the window. After a
// disconnect a timer closes the window, unless a new connection attempt or an earlier close stops
// it.
constexpr int ActiveTagRole = Qt::UserRole + 1;
// Stored under ActiveTagRole in column 0 of an active row, next to the profile index under
// Qt::UserRole. The row's colours are set separately.
const QString ActiveTag = QStringLiteral("active_vpn");

QPushButton* button(QWidget* parent, const QString& text, const char* name) {
    auto* result = new QPushButton(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    result->setAutoDefault(false);
    return result;
}

// Adds no quotation marks itself; delete_selected() puts them around the result.
QString quotedName(const VpnProfile& profile) {
    return vpnDisplayName(profile.name);
}

} // namespace

// Creates the buttons in list order. Their parent is the window, so they can go into a row that is
// not yet part of the window's layout. The actions take no arguments, so the connection drops the
// checked flag of clicked().
void VPNWindow::addButtons(QBoxLayout* row, std::initializer_list<ButtonAction> buttons) {
    for (const ButtonAction& entry : buttons) {
        // The captions contain umlauts and are decoded as UTF-8; the object names go through
        // Latin-1 in button() and should stay ASCII.
        QPushButton* b = button(this, QString::fromUtf8(entry.text), entry.name);
        connect(b, &QPushButton::clicked, this, entry.action);
        row->addWidget(b);
    }
}

namespace {

// A dialog-type window: only these get the transient hint on X11, so that boxes and file dialogs
// over the main window do not push this one behind it. Still minimisable and resizable.
constexpr Qt::WindowFlags ChildWindowFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                             Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

} // namespace

// The order of the steps matters: the profile sync comes before the first render() so that adopted
// profiles are in it, and render() needs m_tree. The controller, the prompts and the platform are
// kept as references and must outlive the window.
VPNWindow::VPNWindow(VpnController& vpn, Prompts& prompts, const Platform& platform, QWidget* mainWindow)
    : QWidget(mainWindow, ChildWindowFlags), m_vpn(vpn), m_prompts(prompts), m_platform(platform),
      m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("vpn_window"));
    // Closing the window also deletes it, so it must be created with new, and whatever runs later
    // must not rely on a plain this.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("VPN-Verbindungen"));
    // Opened by a key, so closed by one too, as the dialogs are.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    resize(920, 590);
    setMinimumSize(760, 480);

    // A failed search is only logged; the window still opens with the profiles already known.
    try {
        const int added = m_vpn.sync_openvpn_gui_profiles();
        if (added > 0)
            consoleLine(QStringLiteral("OpenVPN GUI Profile übernommen"), QString::number(added));
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("OpenVPN GUI Profilsuche"), QString::fromUtf8(error.what()));
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("vpn_status_line"));
    statusLabel->setTextFormat(Qt::PlainText); // it holds profile names
    QFont statusFont(QStringLiteral("Segoe UI"), 11);
    statusFont.setBold(true);
    statusLabel->setFont(statusFont);
    statusLabel->setContentsMargins(18, 18, 18, 10);
    m_status.bind(statusLabel);
    column->addWidget(statusLabel);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(18, 0, 18, 10);
    toolbar->setSpacing(6);
    addButtons(toolbar, {
                            {"+ VPN-Profil &importieren", "vpn_import", &VPNWindow::import_profiles},
                            {"&OpenVPN prüfen", "vpn_check_openvpn", &VPNWindow::check_openvpn},
                            {"OpenVPN &Pfad...", "vpn_choose_openvpn", &VPNWindow::choose_openvpn},
                            {"A&uto suchen", "vpn_auto_find", &VPNWindow::auto_find_openvpn},
                            {"OpenVPN &GUI prüfen", "vpn_check_gui", &VPNWindow::check_openvpn_gui},
                            {"GUI P&fad...", "vpn_choose_gui", &VPNWindow::choose_openvpn_gui},
                            {"GUI Profile &suchen", "vpn_rescan_gui", &VPNWindow::rescan_gui_profiles},
                        });
    toolbar->addStretch(1);
    column->addLayout(toolbar);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("profile_tree"));
    m_tree->setAccessibleName(QStringLiteral("VPN-Profile"));
    m_tree->setColumnCount(3);
    m_tree->setHeaderLabels(
        {QStringLiteral("Status"), QStringLiteral("VPN-Verbindung"), QStringLiteral("OVPN-Datei")});
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_tree->setUniformRowHeights(true);
    QHeaderView* header = m_tree->header();
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(80);
    // The first two columns keep 90 and 220 px and the path column takes the rest. At the initial
    // width of 920 the side margins leave 884 for the tree, so the path gets 574 less the frame
    // and scroll bar.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->resizeSection(0, 90);
    header->resizeSection(1, 220);
    header->resizeSection(2, 520);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_tree->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    auto* treeBox = new QHBoxLayout;
    treeBox->setContentsMargins(18, 0, 18, 10);
    treeBox->addWidget(m_tree);
    column->addLayout(treeBox, 1);
    // The lambda drops the item and column of the signal: the first press of the double click has
    // already selected the row, and connect_selected() reads the selection.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { connect_selected(); });
    // A double click on the empty area below the rows counts as a double click without selection.
    m_tree->viewport()->installEventFilter(this);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(18, 0, 18, 18);
    actions->setSpacing(6);
    addButtons(actions, {
                            {"&Verbinden", "vpn_connect", &VPNWindow::connect_selected},
                            {"&Trennen", "vpn_disconnect", &VPNWindow::disconnect},
                            {"Umbe&nennen", "vpn_rename", &VPNWindow::rename_selected},
                            {"&Löschen", "vpn_delete", &VPNWindow::delete_selected},
                        });
    actions->addStretch(1);
    auto* tip = new QLabel(QStringLiteral("Tipp: Profil markieren und doppelklicken = Verbinden"), this);
    tip->setObjectName(QStringLiteral("vpn_tip"));
    QPalette tipPalette = tip->palette();
    tipPalette.setColor(QPalette::WindowText, QColor(QStringLiteral("#64748B")));
    tip->setPalette(tipPalette);
    actions->addWidget(tip);
    column->addLayout(actions);

    // Only prepared here; schedule_close_after_disconnect() starts it. Being single-shot, it fires
    // once per start, after five seconds.
    m_disconnectCloseAfter = new QTimer(this);
    m_disconnectCloseAfter->setSingleShot(true);
    m_disconnectCloseAfter->setInterval(5000);
    connect(m_disconnectCloseAfter, &QTimer::timeout, this, &VPNWindow::close_after_disconnect_if_idle);

    // A placeholder: render() does not touch the status line, so this text stays until the refresh
    // below calls back.
    m_status.set(QStringLiteral("VPN-Status wird geprüft ..."));
    render();

    // The refresh may finish after the window was closed and deleted; the QPointer is null by then
    // and the callback does nothing.
    QPointer<VPNWindow> self(this);
    m_vpn.refresh_vpn_status_from_system([self] {
        if (!self)
            return;
        self->update_status();
        self->render();
    });
    showChildOverWindow(m_mainWindow, this, 920, 590);
}

// Rebuilds the whole table from the controller. The selection has to be read before clear(), which
// deletes the items, and is kept as an index, not as a profile: after deleting row 1 of three, the
// profile that moved up to index 1 is selected. If the index is now past the end, the old
// selection is not restored.
void VPNWindow::render() {
    const std::optional<int> selected = get_selected_index();
    m_tree->clear();
    const QList<VpnProfile> list = m_vpn.profiles();
    consoleLine(QStringLiteral("VPN-Profile geladen"), QString::number(list.size()));
    QTreeWidgetItem* reselect = nullptr;
    for (int index = 0; index < list.size(); ++index) {
        const VpnProfile& profile = list.at(index);
        const bool active = m_vpn.is_vpn_profile_active(profile);
        // Active wins over connecting if the controller reports both; neither gives an empty cell.
        const QString state = active                                     ? QStringLiteral("AKTIV")
                              : m_vpn.is_vpn_profile_connecting(profile) ? QStringLiteral("VERBINDET")
                                                                         : QString();
        auto* item = new QTreeWidgetItem(
            m_tree, {state, profile.name.isEmpty() ? QStringLiteral("VPN") : profile.name, profile.path});
        // The position in the list just fetched, stored as text; get_selected_index() parses it
        // back.
        item->setData(0, Qt::UserRole, QString::number(index));
        item->setTextAlignment(0, Qt::AlignCenter);
        if (active) {
            item->setData(0, ActiveTagRole, ActiveTag);
            for (int column = 0; column < 3; ++column) {
                item->setBackground(column, QColor(QStringLiteral("#64748B")));
                item->setForeground(column, QColor(QStringLiteral("#166534")));
            }
            m_tree->setCurrentItem(item);
        }
        if (selected && *selected == index)
            reselect = item;
    }
    // Done after the loop so that the user's selection beats the active row. With row 0 selected
    // and row 2 active, the loop makes row 2 current and this line goes back to row 0. Without an
    // earlier selection the active row stays current, the last one if there are several.
    if (reselect)
        m_tree->setCurrentItem(reselect);
}

// Lists just the active profiles, separated by commas. As it overwrites whatever the line says, it
// also serves to remove a "Verbinde mit ..." text after a failure or a cancelled login.
void VPNWindow::update_status() {
    const QList<VpnProfile> active = m_vpn.activeProfiles();
    if (active.isEmpty()) {
        m_status.set(QStringLiteral("Keine aktive VPN-Verbindung"));
        return;
    }
    QStringList names;
    for (const VpnProfile& profile : active)
        names << vpnDisplayName(profile.name);
    m_status.set(QStringLiteral("✅ Aktiv: ") + names.join(QStringLiteral(", ")));
}

// Asks for the selected items, not the current one, because an item can be current without being
// selected. The index is not checked against the list; callers pass it to profileAt() and handle
// an empty result.
std::optional<int> VPNWindow::get_selected_index() const {
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int index = selected.first()->data(0, Qt::UserRole).toString().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return index;
}

// Fetches the profile from the controller instead of rebuilding it from the row's texts. An empty
// result means either no selection or an index for which the controller has no profile.
std::optional<VpnProfile> VPNWindow::get_selected_profile() const {
    const std::optional<int> index = get_selected_index();
    if (!index)
        return std::nullopt;
    return m_vpn.profileAt(*index);
}

// Redraws in any case, as the result of the import is not looked at here.
void VPNWindow::import_profiles() {
    m_vpn.import_vpn_profiles();
    render();
}

void VPNWindow::check_openvpn() {
    if (const auto path = m_vpn.find_openvpn())
        m_prompts.information(m_mainWindow, QStringLiteral("OpenVPN gefunden"),
                              QStringLiteral("OpenVPN:\n\n") + *path +
                                  QStringLiteral("\n\nDieser Pfad wird für die VPN-Verbindung verwendet."));
    else
        m_prompts.error(
            m_mainWindow, QStringLiteral("OpenVPN nicht gefunden"),
            QStringLiteral("OpenVPN wurde automatisch nicht gefunden.\n\nMit „OpenVPN Pfad...“ kannst "
                           "du openvpn.exe manuell auswählen."));
}

// No path means no message, unlike the automatic search below, where finding nothing is reported
// as an error.
void VPNWindow::choose_openvpn() {
    if (const auto path = m_vpn.select_openvpn_path())
        m_prompts.information(m_mainWindow, QStringLiteral("OpenVPN-Pfad gespeichert"), *path);
}

void VPNWindow::auto_find_openvpn() {
    if (const auto path = m_vpn.reset_openvpn_path())
        m_prompts.information(m_mainWindow, QStringLiteral("OpenVPN automatisch gefunden"), *path);
    else
        m_prompts.error(
            m_mainWindow, QStringLiteral("OpenVPN nicht gefunden"),
            QStringLiteral("Die automatische Suche hat keine openvpn.exe gefunden.\n\nBitte „OpenVPN "
                           "Pfad...“ verwenden."));
}

void VPNWindow::check_openvpn_gui() {
    if (const auto path = m_vpn.find_openvpn_gui())
        m_prompts.information(this, QStringLiteral("OpenVPN GUI gefunden"), *path);
    else
        m_prompts.error(this, QStringLiteral("OpenVPN GUI nicht gefunden"),
                        QStringLiteral("openvpn-gui.exe wurde nicht automatisch gefunden.\n\nBitte „GUI "
                                       "Pfad...“ verwenden."));
}

void VPNWindow::choose_openvpn_gui() {
    if (const auto path = m_vpn.select_openvpn_gui_path())
        m_prompts.information(this, QStringLiteral("OpenVPN GUI Pfad gespeichert"), *path);
}

// The table is redrawn before the box opens, so the new rows are already in it when their number
// is announced. One text serves singular and plural: for 3 it reads "3 neues Profil / neue Profile
// übernommen."
void VPNWindow::rescan_gui_profiles() {
    const int added = m_vpn.sync_openvpn_gui_profiles();
    render();
    if (added > 0)
        m_prompts.information(this, QStringLiteral("OpenVPN GUI"),
                              QStringLiteral("%1 neues Profil / neue Profile übernommen.").arg(added));
    else
        m_prompts.information(this, QStringLiteral("OpenVPN GUI"),
                              QStringLiteral("Keine neuen OpenVPN-GUI-Profile gefunden."));
}

std::optional<int> VPNWindow::selectedIndexOrHint() {
    const std::optional<int> index = get_selected_index();
    if (!index)
        m_prompts.information(this, QStringLiteral("VPN"),
                              QStringLiteral("Bitte zuerst eine VPN-Verbindung auswählen."));
    return index;
}

// The same hint covers an empty selection and an index the controller cannot resolve.
void VPNWindow::connect_selected() {
    const std::optional<VpnProfile> profile = get_selected_profile();
    if (!profile) {
        m_prompts.information(this, QStringLiteral("VPN"),
                              QStringLiteral("Bitte zuerst eine VPN-Verbindung auswählen."));
        return;
    }
    connect_profile(*profile);
}

// Starts a connection unless the profile is already up or coming up. The pending auto-close is
// stopped first, even if the request is then turned down, so that an earlier disconnect does not
// close the window while the user is working in it. The outcome arrives in one of the two
// callbacks.
void VPNWindow::connect_profile(const VpnProfile& profile) {
    cancel_disconnect_auto_close();
    if (m_vpn.is_vpn_profile_active(profile)) {
        m_prompts.information(this, QStringLiteral("VPN"),
                              QStringLiteral("Diese VPN-Verbindung ist bereits aktiv."));
        return;
    }
    if (m_vpn.is_vpn_profile_connecting(profile)) {
        m_prompts.information(this, QStringLiteral("VPN"),
                              QStringLiteral("Diese VPN-Verbindung wird bereits aufgebaut."));
        return;
    }
    m_status.set(QStringLiteral("⏳ Verbinde mit ") + vpnDisplayName(profile.name) + QStringLiteral(" ..."));

    // The callbacks can run after the window is gone. What they need even then, the prompts, the
    // main window and the controller, is captured as separate pointers, not reached through self.
    QPointer<VPNWindow> self(this);
    Prompts* prompts = &m_prompts;
    QWidget* mainWindow = m_mainWindow;
    VpnController* vpn = &m_vpn;
    auto connected = [self, vpn](const VpnProfile& up) {
        if (!self)
            return;
        self->cancel_disconnect_auto_close();
        self->m_status.set(QStringLiteral("✅ Verbunden mit ") + vpnDisplayName(up.name));
        self->render();
        // The success text stands for 350 ms, then the window closes; the system state is read
        // again at 700 ms. This timer has the controller as its context, so it still fires
        // although the window is closed by then. The next one has the window and is dropped with
        // it.
        QTimer::singleShot(700, vpn, [vpn] { vpn->refresh_vpn_status_from_system(); });
        QTimer::singleShot(350, self.data(), [self] {
            if (self)
                self->close_window();
        });
    };
    // The error is shown even if the window is gone, which is why the box belongs to the main
    // window. self is tested only afterwards, so a window closed while the box was open is noticed
    // too.
    auto failed = [self, prompts, mainWindow](const QString& message) {
        prompts->error(mainWindow, QStringLiteral("VPN-Fehler"), message);
        if (!self)
            return;
        self->update_status();
        self->render();
    };

    // On Windows the connection goes through OpenVPN GUI and this window asks for no credentials.
    // Drawing at once shows a state set by the start without waiting for a callback.
    if (m_platform.isWindows()) {
        m_vpn.start_vpn_via_gui(profile, connected, failed);
        render();
        return;
    }
    std::optional<QPair<QString, QString>> credentials;
    if (vpn_profile_needs_credentials(profile.path.trimmed())) {
        credentials = ask_vpn_credentials(profile);
        // Cancelled: nothing has been started, so only the "Verbinde mit ..." text has to be taken
        // back.
        if (!credentials) {
            update_status();
            return;
        }
    }
    // Without credentials the call leaves the last two arguments to their defaults.
    if (credentials)
        m_vpn.start_vpn(profile, connected, failed, credentials->first, credentials->second);
    else
        m_vpn.start_vpn(profile, connected, failed);
}

// Spaces around the user name are cut off, so " user " becomes "user"; the password is left as
// typed, since spaces may belong to it.
std::optional<QPair<QString, QString>> VPNWindow::ask_vpn_credentials(const VpnProfile& profile) {
    const std::optional<Prompts::Credentials> answer =
        m_prompts.askCredentials(this, QStringLiteral("VPN-Anmeldung"),
                                 QStringLiteral("Anmeldedaten für ") + vpnDisplayName(profile.name));
    if (!answer)
        return std::nullopt;
    return QPair<QString, QString>(answer->userName.trimmed(), answer->password);
}

// Ends the selected connection or, without a selection, the only one running. The name hides
// QObject::disconnect inside this class, so removing a signal connection here needs the qualified
// name.
void VPNWindow::disconnect() {
    std::optional<VpnProfile> profile = get_selected_profile();
    if (!profile) {
        // A direct connection that never comes up would retry for ever: it can be ended too.
        QList<VpnProfile> running = m_vpn.activeProfiles();
        if (const std::optional<VpnProfile> starting = m_vpn.startingDirectProfile())
            running << *starting;
        // Only an unambiguous choice is made for the user: one active connection and none starting
        // is taken, while one active plus one starting makes two and leads to the hint below.
        if (running.size() == 1)
            profile = running.first();
    }
    if (!profile) {
        m_prompts.information(this, QStringLiteral("VPN"),
                              QStringLiteral("Bitte die zu trennende VPN-Verbindung auswählen."));
        return;
    }
    // Besides active profiles, one that is being started directly passes; for the rest there is
    // nothing to end from here.
    if (!m_vpn.is_vpn_profile_active(*profile) && !m_vpn.isStartingDirectly(*profile)) {
        m_prompts.information(this, QStringLiteral("VPN"),
                              QStringLiteral("Die ausgewählte VPN-Verbindung ist nicht aktiv."));
        return;
    }
    m_status.set(QStringLiteral("⏳ Verbindung wird getrennt ..."));
    QPointer<VPNWindow> self(this);
    VpnController* vpn = &m_vpn;
    // The refresh runs even if the window has been closed. The five seconds until the auto-close
    // count from this callback, not from the click, and do not wait for the refresh.
    auto disconnected = [self, vpn] {
        vpn->refresh_vpn_status_from_system([self] {
            if (!self)
                return;
            self->update_status();
            self->render();
        });
        if (self)
            self->schedule_close_after_disconnect();
    };
    // The two stop calls take the same arguments in opposite order.
    if (m_platform.isWindows())
        m_vpn.stop_vpn_via_gui(profile, disconnected);
    else
        m_vpn.stop_vpn(disconnected, profile);
}

// Works with the index because the controller renames by position; the profile is fetched only to
// offer its present name.
void VPNWindow::rename_selected() {
    const std::optional<int> index = selectedIndexOrHint();
    if (!index)
        return;
    const std::optional<VpnProfile> profile = m_vpn.profileAt(*index);
    if (!profile)
        return;
    const std::optional<QString> name = m_prompts.askText(this, QStringLiteral("VPN umbenennen"),
                                                          QStringLiteral("Neuer Name:"), profile->name);
    if (!name)
        return;
    // Trimming is just for the test: "  " is refused, but " A " is handed on with its spaces.
    if (name->trimmed().isEmpty()) {
        m_prompts.warning(this, QStringLiteral("VPN"), QStringLiteral("Der Name darf nicht leer sein."));
        return;
    }
    // A refused rename leaves the table and status line as they are.
    if (!m_vpn.rename_vpn_profile(*index, *name))
        return;
    // The status line contains the names of active profiles, so it has to follow the rename as
    // well as the table.
    update_status();
    render();
    // Compares the stored index, not the row number, to make the renamed profile current again.
    for (int row = 0; row < m_tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_tree->topLevelItem(row);
        if (item->data(0, Qt::UserRole).toString() == QString::number(*index))
            m_tree->setCurrentItem(item);
    }
}

// An inactive profile is deleted right after the confirmation. An active one has to be
// disconnected first, so its deletion waits in the callback of the stop call.
void VPNWindow::delete_selected() {
    const std::optional<int> index = selectedIndexOrHint();
    if (!index)
        return;
    const std::optional<VpnProfile> profile = m_vpn.profileAt(*index);
    if (!profile)
        return;
    if (!m_vpn.is_vpn_profile_active(*profile)) {
        if (!m_prompts.askYesNo(
                this, QStringLiteral("VPN-Profil löschen"),
                QStringLiteral("VPN-Profil „") + quotedName(*profile) +
                    QStringLiteral("“ wirklich löschen?\n\nDie .ovpn-Datei selbst wird nicht gelöscht.")))
            return;
        m_vpn.delete_vpn_profile(*index);
        update_status();
        render();
        return;
    }
    if (!m_prompts.askYesNo(
            this, QStringLiteral("Aktive VPN-Verbindung löschen"),
            QStringLiteral("„") + quotedName(*profile) +
                QStringLiteral("“ ist aktuell aktiv.\n\nVerbindung trennen und Profil löschen?")))
        return;
    m_status.set(QStringLiteral("⏳ Verbindung wird getrennt ..."));
    QPointer<VPNWindow> self(this);
    VpnController* vpn = &m_vpn;
    // Copied by value, because index is local and the callback can run after this method has
    // returned.
    const int confirmedIndex = *index;
    // Deletes before testing self: the user has confirmed, so closing the window meanwhile does
    // not call off the deletion. Unlike disconnect(), this does not start the auto-close.
    auto deleteAfterDisconnect = [self, vpn, confirmedIndex] {
        vpn->delete_vpn_profile(confirmedIndex);
        if (!self)
            return;
        self->update_status();
        self->render();
    };
    if (m_platform.isWindows())
        m_vpn.stop_vpn_via_gui(profile, deleteAfterDisconnect);
    else
        m_vpn.stop_vpn(deleteAfterDisconnect, profile);
}

// Each call begins a full new interval: disconnects completed at 0 s and 3 s close the window at 8
// s.
void VPNWindow::schedule_close_after_disconnect() {
    cancel_disconnect_auto_close();
    m_disconnectCloseAfter->start();
}

// Stopping a timer that is not running does nothing, so callers need not check first.
void VPNWindow::cancel_disconnect_auto_close() {
    m_disconnectCloseAfter->stop();
}

bool VPNWindow::autoClosePending() const {
    return m_disconnectCloseAfter->isActive();
}

// If a connection is being set up when the timer fires, the window stays open, and the single-shot
// timer does not try again by itself.
void VPNWindow::close_after_disconnect_if_idle() {
    if (m_vpn.anyConnecting())
        return;
    close();
}

void VPNWindow::close_window() {
    cancel_disconnect_auto_close();
    close();
}

// Mouse events go to the tree's viewport, not to the tree, and itemAt() expects viewport
// coordinates, so the position fits as it is. A double click on a row is left to
// itemDoubleClicked; handling it here too would start the connection twice.
bool VPNWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        !m_tree->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        connect_selected();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Escape and the close box arrive here without passing close_window(). The deletion follows later
// from the event loop, and the timer must not fire in between.
void VPNWindow::closeEvent(QCloseEvent* event) {
    cancel_disconnect_auto_close();
    QWidget::closeEvent(event);
}
