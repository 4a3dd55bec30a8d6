// SPDX-License-Identifier: MIT
#include "app/vpn_controller.h"

#include "app/config_document.h"
#include "core/clock.h"
#include "core/console_log.h"
#include "core/direct_tunnels.h"
#include "core/helpers.h"
#include "core/json_values.h"
#include "core/openvpn_search.h"
#include "core/platform/platform.h"
#include "core/process_launcher.h"
#include "core/sudo_askpass.h"
#include "core/vpn_auth_file.h"
#include "core/vpn_detection.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

using ProfileMap = QList<QPair<QString, VpnProfile>>;

// A key recorded again keeps its place; a new key goes to the end.
void putInto(ProfileMap& map, const QString& key, const VpnProfile& profile) {
    for (auto& entry : map) {
        if (entry.first == key) {
            // Replaced in place, so the order stays that of first recording. With A and B
            // recorded, recording A again leaves B last, and setActiveProfileToLast still picks B.
            entry.second = profile;
            return;
        }
    }
    map.append({key, profile});
}

void removeFrom(ProfileMap& map, const QString& key) {
    map.removeIf([&](const QPair<QString, VpnProfile>& entry) { return entry.first == key; });
}

bool containsKey(const ProfileMap& map, const QString& key) {
    for (const auto& entry : map) {
        if (entry.first == key)
            return true;
    }
    return false;
}

// Wall time with fractions of a second, not the monotonic clock: the GUI watch hands it to
// judgeGuiConnectLog together with the log file's modification time.
double wallSeconds(const Clock& clock) {
    return clock.now().toMSecsSinceEpoch() / 1000.0;
}

// Output of a program that never ends a line is cut into pieces of this size.
constexpr qsizetype MaxLineBytes = 64 * 1024;
// Bounds what a long-running tunnel keeps in memory; the failure message quotes only the last
// ShownLines of these.
constexpr int KeptLines = 30;
constexpr int ShownLines = 8;

} // namespace

// One OpenVPN process started by start_vpn. m_run and the handlers connected to the process share
// it, so it outlives dropDirectProcess, and a late handler can compare it with m_run to tell
// whether it still speaks for the current connection.
struct VpnController::DirectRun {
    QPointer<QProcess> process;
    VpnProfile profile;
    ProfileCallback on_success;
    FailureCallback on_failure;
    QStringList lines;  // the last 30 output lines
    QByteArray partial; // output after the last line break
    // Set at the first success line and not cleared again. It decides whether the end of the
    // process counts as a failed start or as a connection that was lost.
    bool up = false;
    bool ended = false;
    bool stopRequested = false;
    // One callback for each stop_vpn call made while the run is held; finishStop runs them
    // together.
    QList<DoneCallback> onStopped;
};

// A tunnel this object did not start, so there is no QProcess and no finished signal: its end is
// noticed by polling in checkFoundTunnels. Held by shared pointer so that the kill timer can refer
// to it weakly.
struct VpnController::FoundTunnel {
    VpnProfile profile;
    DirectTunnel tunnel;
    bool stopping = false;
    QList<DoneCallback> onStopped;
};

VpnController::VpnController(Platform& platform, Prompts& prompts, ProcessLauncher& processes,
                             const Clock& clock, ConfigDocument& config, QStringList systemProgramFolders,
                             QString askpassProgram, QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_platform(platform), m_prompts(prompts), m_processes(processes), m_clock(clock),
      m_config(config), m_systemProgramFolders(std::move(systemProgramFolders)),
      m_askpassProgram(std::move(askpassProgram)), m_dialogParent(dialogParent) {
    // Stays idle until adoptFoundTunnels has something to watch. It then ticks every 1000 ms, or
    // every 100 ms while a stop is under way.
    m_foundWatch = new QTimer(this);
    connect(m_foundWatch, &QTimer::timeout, this, &VpnController::checkFoundTunnels);
}

VpnController::~VpnController() {
    cleanup_vpn_auth_file();
    // A tunnel outlives the window; the next start finds it again.
    if (m_held == Held::Direct && m_process && m_process->state() != QProcess::NotRunning)
        process_group::leaveRunning(std::exchange(m_process, nullptr));
}

bool VpnController::windows() const {
    return m_platform.isWindows();
}

// The runtime maps are keyed by path, not by name, so a renamed profile is still found under its
// old key. An empty key stands for a profile without a usable path and is treated as not active
// and not connecting.
QString VpnController::key(const VpnProfile& profile) const {
    return vpnProfileKey(profile.path.trimmed(), windows());
}

QString VpnController::setting(const char* name) const {
    const Json* value = settingValue(m_config.config_data(), name);
    return value ? safe_string(*value) : QString();
}

// Any name other than openvpn_gui_path lands in the OpenVPN path, so a further setting needs a
// branch of its own here.
void VpnController::storeSetting(const char* name, const QString& value) {
    if (qstrcmp(name, "openvpn_gui_path") == 0)
        m_config.setOpenVpnGuiPath(value);
    else
        m_config.setOpenVpnPath(value);
}

// Profile list

QList<VpnProfile> VpnController::profiles() const {
    QList<VpnProfile> result;
    const Json& config = m_config.config_data();
    // A missing or wrongly typed list reads as empty. Otherwise each array element gives exactly
    // one profile, so positions here equal positions in the document, which profileAt, renaming
    // and deleting by index rely on.
    if (!config.is_object() || !config.contains("vpn_profiles") || !config["vpn_profiles"].is_array())
        return result;
    for (const Json& record : config["vpn_profiles"])
        result << profileFromJson(record);
    return result;
}

std::optional<VpnProfile> VpnController::profileAt(int index) const {
    const QList<VpnProfile> list = profiles();
    if (index < 0 || index >= list.size())
        return std::nullopt;
    return list.at(index);
}

void VpnController::import_vpn_profiles() {
    const QStringList chosen =
        m_prompts.openFileNames(m_dialogParent, QStringLiteral("OpenVPN-Konfiguration auswählen"), QString(),
                                QStringLiteral("OpenVPN-Dateien (*.ovpn);;Alle Dateien (*.*)"));
    if (chosen.isEmpty())
        return;
    Json records = Json::array();
    for (const QString& path : chosen)
        records.push_back(
            {{"name", get_file_name(path, windows()).toStdString()}, {"path", path.toStdString()}});
    m_config.addVpnProfiles(records);
}

void VpnController::delete_vpn_profile(int index) {
    m_config.removeVpnProfile(index);
}

bool VpnController::rename_vpn_profile(int index, const QString& new_name) {
    const std::optional<VpnProfile> renamed = profileAt(index);
    const QString name = safe_string(new_name);
    if (!renamed || name.isEmpty())
        return false;
    const QString path = renamed->path;
    // The state holds the profile itself: the new name shows at the next redraw.
    if (m_activeProfile && m_activeProfile->path == path)
        m_activeProfile->name = name;
    // These maps hold copies of the profile, so changing the document alone would leave the old
    // name in the footer and in the callbacks. The document is changed last, when the copies
    // already carry the new name.
    for (ProfileMap* map : {&m_active, &m_connecting}) {
        for (auto& entry : *map) {
            if (entry.second.path == path)
                entry.second.name = name;
        }
    }
    // A running direct connection records its profile again at every success line.
    if (m_run && m_run->profile.path == path)
        m_run->profile.name = name;
    m_config.renameVpnProfile(index, name);
    return true;
}

// OpenVPN GUI profile folders

int VpnController::sync_openvpn_gui_profiles() {
    return m_config.mergeVpnProfiles(
        discover_openvpn_gui_profiles(get_openvpn_gui_config_dirs(m_platform), windows()));
}

// The programs

std::optional<QString> VpnController::adoptFoundProgram(const ProgramSearch& found, const char* setting_name,
                                                        const QString& foundLine) {
    // An empty path means the search found nothing; the stored setting is then left as it is.
    if (found.path.isEmpty())
        return std::nullopt;
    // A program found by the search, not the stored choice, is remembered for the next time.
    if (found.store) {
        storeSetting(setting_name, found.path);
        consoleLine(foundLine, found.path);
    }
    return found.path;
}

std::optional<QString> VpnController::find_openvpn() {
    return adoptFoundProgram(searchOpenVpn(setting("openvpn_path"), m_platform, m_systemProgramFolders),
                             "openvpn_path", QStringLiteral("OpenVPN automatisch gefunden"));
}

// Shared by both program pickers. The dialog opens in the folder of the saved program if that file
// still exists. Cancelling or picking a refused file leaves the setting untouched. The result
// carries the path as picked and the absolute one that was stored: select_openvpn_path returns the
// first, select_openvpn_gui_path the second.
std::optional<VpnController::ChosenProgram>
VpnController::chooseProgram(const char* setting_name, const QString& title, const QString& filter,
                             const std::function<bool(const QString&)>& accepted, const QString& refusedTitle,
                             const QString& refusedText) {
    const QString saved = setting(setting_name);
    const QString folder =
        !saved.isEmpty() && QFileInfo::exists(saved) ? folderFor(saved, windows()) : QString();
    const QString chosen = m_prompts.openFileName(m_dialogParent, title, folder, filter);
    if (chosen.isEmpty())
        return std::nullopt;
    if (!accepted(chosen)) {
        m_prompts.warning(m_dialogParent, refusedTitle, refusedText);
        return std::nullopt;
    }
    QString absolute = absolutePathFor(chosen, windows());
    if (windows())
        absolute = QDir::toNativeSeparators(absolute);
    storeSetting(setting_name, absolute);
    return ChosenProgram{chosen, absolute};
}

// The check on the file name applies on Windows only; elsewhere any chosen file is accepted.
std::optional<QString> VpnController::select_openvpn_path() {
    const std::optional<ChosenProgram> program = chooseProgram(
        "openvpn_path", QStringLiteral("OpenVPN-Programmdatei auswählen"),
        QStringLiteral("OpenVPN (openvpn.exe);;Programme (*.exe);;Alle Dateien (*.*)"),
        [this](const QString& chosen) { return !windows() || isOpenVpnExe(chosen, true); },
        QStringLiteral("Falsche Datei"),
        QStringLiteral("Bitte die Datei openvpn.exe auswählen.\n\nNicht openvpn-gui.exe."));
    if (!program)
        return std::nullopt;
    consoleLine(QStringLiteral("OpenVPN-Pfad gespeichert"), program->chosen);
    return program->chosen;
}

std::optional<QString> VpnController::reset_openvpn_path() {
    // Cleared first, so that the search that follows has no stored choice to go by; what it finds
    // may be stored again straight away.
    storeSetting("openvpn_path", QString());
    return find_openvpn();
}

std::optional<QString> VpnController::find_openvpn_gui() {
    return adoptFoundProgram(searchOpenVpnGui(setting("openvpn_gui_path"), m_platform), "openvpn_gui_path",
                             QStringLiteral("OpenVPN GUI automatisch gefunden"));
}

std::optional<QString> VpnController::select_openvpn_gui_path() {
    const std::optional<ChosenProgram> program = chooseProgram(
        "openvpn_gui_path", QStringLiteral("OpenVPN GUI auswählen"),
        QStringLiteral("OpenVPN GUI (openvpn-gui.exe);;Programme (*.exe);;Alle Dateien (*.*)"),
        [this](const QString& chosen) { return isOpenVpnGuiExe(chosen, windows()); },
        QStringLiteral("OpenVPN GUI"), QStringLiteral("Bitte openvpn-gui.exe auswählen."));
    if (!program)
        return std::nullopt;
    return program->stored;
}

// Runtime state and the footer

bool VpnController::is_vpn_profile_active(const VpnProfile& profile) const {
    const QString k = key(profile);
    return !k.isEmpty() && containsKey(m_active, k);
}

bool VpnController::is_vpn_profile_connecting(const VpnProfile& profile) const {
    const QString k = key(profile);
    return !k.isEmpty() && containsKey(m_connecting, k);
}

// Covers the span from a successful process start to the first success line or the end of the
// process, whichever comes first. Before and after that there is no starting profile.
std::optional<VpnProfile> VpnController::startingDirectProfile() const {
    if (m_held != Held::Direct || !m_run || m_run->up || m_run->ended)
        return std::nullopt;
    return m_run->profile;
}

bool VpnController::isStartingDirectly(const VpnProfile& profile) const {
    const std::optional<VpnProfile> starting = startingDirectProfile();
    const QString k = key(profile);
    return starting && !k.isEmpty() && key(*starting) == k;
}

QList<VpnProfile> VpnController::activeProfiles() const {
    QList<VpnProfile> result;
    for (const auto& entry : m_active)
        result << entry.second;
    return result;
}

void VpnController::putActive(const QString& profileKey, const VpnProfile& profile) {
    putInto(m_active, profileKey, profile);
}

void VpnController::removeActive(const QString& profileKey) {
    removeFrom(m_active, profileKey);
}

void VpnController::setActiveProfileToLast() {
    if (m_active.isEmpty())
        m_activeProfile.reset();
    else
        m_activeProfile = m_active.last().second;
}

// A profile without a path changes no entry, but the shown profile and the footer are still
// refreshed. When the shown profile is removed, the last remaining one takes its place: with A and
// B active, removing B shows A.
void VpnController::set_dashboard_vpn_status(const std::optional<VpnProfile>& profile, bool active) {
    if (profile && !profile->path.trimmed().isEmpty()) {
        if (active)
            putActive(key(*profile), *profile);
        else
            removeActive(key(*profile));
    }
    setActiveProfileToLast();
    update_dashboard_vpn_status();
}

void VpnController::update_dashboard_vpn_status() {
    QStringList names;
    for (const auto& entry : m_active)
        names << entry.second.name;
    m_vpnStatusVar.set(vpnFooterText(names));
    const QColor colour(names.isEmpty() ? QStringLiteral("#64748B") : QStringLiteral("#16A34A"));
    // Emitted only when the colour really changes: going from no connection to one emits, going
    // from one to two does not.
    if (colour != m_statusColour) {
        m_statusColour = colour;
        emit vpnStatusColourChanged(colour);
    }
}

// Direct connections

Result<QString> VpnController::create_vpn_auth_file(const QString& user_name, const QString& password) {
    // m_authFile remembers a single path, so an earlier file has to be removed before its path is
    // overwritten.
    cleanup_vpn_auth_file();
    Result<QString> path = vpn_auth_file::create(QDir::tempPath(), user_name, password);
    if (!path.ok()) {
        consoleLine(QStringLiteral("VPN Auth-Datei anlegen"), path.error());
        return path;
    }
    m_authFile = path.value();
    return path;
}

void VpnController::cleanup_vpn_auth_file() {
    // The path is forgotten before the removal, so the many places that clean up as a precaution
    // can call this repeatedly; without a file it returns at once.
    const QString path = std::exchange(m_authFile, QString());
    if (path.isEmpty())
        return;
    if (const Result<> removed = vpn_auth_file::remove(path); !removed.ok())
        consoleLine(QStringLiteral("VPN Auth-Datei löschen"), removed.error());
}

// The first element is the program and the rest are its arguments, which is how start_vpn splits
// the list. With openvpn at /usr/sbin/openvpn, a profile /home/u/a.ovpn and no credentials, the
// result outside Windows is: sudo -A /usr/sbin/openvpn --config /home/u/a.ovpn.
Result<QStringList> VpnController::build_vpn_command(const QString& profilePath,
                                                     const std::optional<QString>& authFile) {
    const std::optional<QString> program = find_openvpn();
    if (!program)
        return Result<QStringList>::failure(
            QStringLiteral("OpenVPN wurde nicht gefunden.\n\nInstalliere OpenVPN und stelle sicher, dass "
                           "openvpn.exe erreichbar ist."));
    consoleLine(QStringLiteral("OpenVPN verwendet"), *program);
    QStringList command{*program, QStringLiteral("--config"), profilePath};
    if (authFile)
        command << QStringLiteral("--auth-user-pass") << *authFile;
    // sudo has no terminal here (the connection runs in a session of its own): a password it
    // needs is asked for by this program's askpass mode.
    if (!windows())
        command = QStringList{QStringLiteral("sudo"), QStringLiteral("-A")} + command;
    return command;
}

// The checks that leave nothing behind come first, then the credentials file, then the process.
// From the moment the credentials file exists, each failing path removes it again. Failures up to
// the process start reach on_failure before this method returns; later ones come from
// directProcessEnded. on_success can run more than once for the same start.
void VpnController::start_vpn(const VpnProfile& profile, ProfileCallback on_success,
                              FailureCallback on_failure, const std::optional<QString>& user_name,
                              const std::optional<QString>& password) {
    auto fail = [&](const QString& text) {
        if (on_failure)
            on_failure(text);
    };
    const QString path = profile.path.trimmed();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        fail(QStringLiteral("Die OpenVPN-Konfigurationsdatei wurde nicht gefunden."));
        return;
    }
    const QList<MissingProfileFile> missing = check_vpn_profile_files(path, m_platform);
    if (!missing.isEmpty()) {
        QStringList lines;
        for (const MissingProfileFile& entry : missing)
            lines << entry.directive + QStringLiteral(": ") + entry.parameter;
        fail(QStringLiteral("Zum VPN-Profil fehlen benötigte Dateien:\n\n") + lines.join(QLatin1Char('\n')) +
             QStringLiteral(
                 "\n\nDie Dateien müssen im gleichen Ordner wie die .ovpn-Datei liegen oder der Pfad in "
                 "der .ovpn-Datei muss angepasst werden."));
        return;
    }
    // One connection at a time, whether direct, through the GUI or found running. This also keeps
    // the single credentials file from being replaced under a direct run that is still held.
    if (m_held != Held::Nothing || !m_found.isEmpty()) {
        fail(QStringLiteral("Es ist bereits eine VPN-Verbindung aktiv."));
        return;
    }
    std::optional<QString> authFile;
    if (vpn_profile_needs_credentials(path)) {
        if (!user_name || !password) {
            fail(QStringLiteral("Dieses VPN-Profil benötigt Benutzername und Passwort."));
            return;
        }
        const Result<QString> created = create_vpn_auth_file(*user_name, *password);
        if (!created.ok()) {
            fail(QStringLiteral("Die Anmeldedaten konnten nicht für OpenVPN abgelegt werden."));
            return;
        }
        authFile = created.value();
    }
    // OpenVPN runs in the profile's folder: a relative path would be looked up from there.
    QString configPath = path;
    if (!isAbsolutePathFor(path, windows())) {
        configPath = absolutePathFor(path, windows());
        if (windows())
            configPath = QDir::toNativeSeparators(configPath);
    }
    const Result<QStringList> command = build_vpn_command(configPath, authFile);
    if (!command.ok()) {
        cleanup_vpn_auth_file();
        fail(command.error());
        return;
    }
    const QString folder = folderFor(absolutePathFor(path, windows()), windows());
    consoleLine(QStringLiteral("OpenVPN Arbeitsordner"), folder);

    QProcess* process = m_processes.newProcess(command->first(), command->mid(1), this);
    // Error output is merged into standard output, because readDirectOutput reads just that one
    // stream and the failure message quotes from it.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setWorkingDirectory(folder);
    if (!windows())
        process->setProcessEnvironment(sudoEnvironment());
    // sudo and the OpenVPN it runs form one group, so that a stop reaches both.
    process_group::startInOwnGroup(*process);
    process->start(QIODevice::ReadOnly);
    // Blocks until the process runs or fails to start. A failure is dealt with right here, before
    // any handler is connected, so directProcessEnded does not report it a second time.
    if (!process->waitForStarted()) {
        const QString error = process->errorString();
        delete process;
        cleanup_vpn_auth_file();
        fail(error);
        return;
    }

    auto run = std::make_shared<DirectRun>();
    run->process = process;
    run->profile = profile;
    run->on_success = std::move(on_success);
    // Moved only now: fail refers to this parameter, so it must stay intact until the last call of
    // fail is behind.
    run->on_failure = std::move(on_failure);
    m_held = Held::Direct;
    m_process = process;
    m_run = run;
    // Set before the tunnel is up and without an entry in m_active, so the profile counts as the
    // current one but not yet as connected.
    m_activeProfile = profile;

    connect(process, &QProcess::readyRead, this, [this, run] { readDirectOutput(run, false); });
    connect(process, &QProcess::finished, this, [this, run](int exitCode, QProcess::ExitStatus status) {
        // A process ended by signal N reports -N.
        directProcessEnded(run, status == QProcess::CrashExit ? -exitCode : exitCode);
    });
    // Writes a console line and stops nothing. Comparing m_run keeps the timer of an earlier start
    // from speaking for a later one.
    QTimer::singleShot(30000, this, [this, run] {
        if (m_run == run && m_process && m_process->state() == QProcess::Running && m_activeProfile &&
            *m_activeProfile == run->profile)
            consoleLine(QStringLiteral("OpenVPN: Verbindung läuft länger als 30 Sekunden."));
    });
}

QProcessEnvironment VpnController::sudoEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!m_askpassProgram.isEmpty())
        sudo_askpass::prepareEnvironment(environment, m_askpassProgram);
    return environment;
}

// Output arrives in arbitrary pieces, so an unfinished line waits in partial. For example,
// "abc\nde" yields the line "abc" and keeps "de"; a following "f\n" completes it to "def".
void VpnController::readDirectOutput(const std::shared_ptr<DirectRun>& run, bool toTheEnd) {
    if (run->process)
        run->partial += run->process->readAll();
    QList<QByteArray> complete;
    qsizetype start = 0;
    for (;;) {
        const qsizetype lineEnd = run->partial.indexOf('\n', start);
        if (lineEnd < 0)
            break;
        complete << run->partial.mid(start, lineEnd - start);
        start = lineEnd + 1;
    }
    run->partial.remove(0, start);
    // At the end of the process the rest counts as a line even without a line break. A rest above
    // 64 KiB is handed on as well, so partial cannot grow without limit.
    if ((toTheEnd && !run->partial.isEmpty()) || run->partial.size() > MaxLineBytes)
        complete << std::exchange(run->partial, QByteArray());

    for (const QByteArray& bytes : complete) {
        QString line = QString::fromLocal8Bit(bytes);
        qsizetype end = line.size();
        // Trailing white space goes, including the carriage return that Windows line ends leave
        // before the line break.
        while (end > 0 && line.at(end - 1).isSpace())
            --end;
        line.truncate(end);
        consoleLine(QStringLiteral("[OpenVPN] ") + line);
        run->lines << line;
        if (run->lines.size() > KeptLines)
            run->lines.removeFirst();
        if (line.contains(VPN_UP_MARKER)) {
            // OpenVPN says it again after an internal restart: recorded once, reported each time.
            run->up = true;
            set_dashboard_vpn_status(run->profile, true);
            if (run->on_success)
                run->on_success(run->profile);
        }
    }
}

void VpnController::dropDirectProcess() {
    if (m_held == Held::Direct)
        m_held = Held::Nothing;
    // Deleted later, not at once, because this can run inside the process's own finished handler.
    // Resetting m_run gives up only this reference; the handlers still hold the run.
    if (m_process)
        m_process->deleteLater();
    m_process = nullptr;
    m_run.reset();
}

// Three outcomes. A run that was never up is a failed start: it is dropped and on_failure gets the
// exit code with the last messages. One that was up and ended with a code other than 0 is dropped
// and leaves the footer. One that was up and ended with 0 stays held and listed.
void VpnController::directProcessEnded(const std::shared_ptr<DirectRun>& run, int exitCode) {
    readDirectOutput(run, true);
    run->ended = true;
    // A run that is no longer the current one must not tear down the connection that replaced it.
    const bool current = m_run == run;
    if (!run->up) {
        if (current)
            dropDirectProcess();
        m_activeProfile.reset();
        cleanup_vpn_auth_file();
        // With 30 lines kept this starts at index 22 and gives the last 8; with fewer than 8 it
        // starts at 0 and gives them all.
        const QStringList last = run->lines.mid(std::max<qsizetype>(0, run->lines.size() - ShownLines));
        if (run->on_failure)
            run->on_failure(
                QStringLiteral("OpenVPN konnte keine Verbindung aufbauen.\n\nExit-Code: %1\n\nLetzte "
                               "OpenVPN-Meldungen:\n")
                    .arg(exitCode) +
                last.join(QLatin1Char('\n')));
    } else if (exitCode != 0) {
        if (current)
            dropDirectProcess();
        set_dashboard_vpn_status(run->profile, false);
        cleanup_vpn_auth_file();
    } else {
        // Up and ended cleanly: recorded until the stop or the next status detection.
        cleanup_vpn_auth_file();
    }
    // A stop that was asked for ends in the callbacks and is not reported as lost. A start that
    // failed without a stop was already reported through on_failure, hence the check of up.
    if (run->stopRequested)
        finishStop(run);
    else if (run->up)
        emit connectionLost(run->profile.name);
}

void VpnController::finishStop(const std::shared_ptr<DirectRun>& run) {
    if (m_run == run)
        dropDirectProcess();
    set_dashboard_vpn_status(run->profile, false);
    cleanup_vpn_auth_file();
    // The list is moved out before the loop, so a callback that adds another stop does not change
    // the list being walked, and each callback runs once.
    for (const DoneCallback& done : std::exchange(run->onStopped, {})) {
        if (done)
            done();
    }
}

// A held direct run comes first, then tunnels found running; with neither, on_done runs at once.
// The profile argument matters only for found tunnels, as there is at most one direct run. Further
// calls during a stop just add their callback.
void VpnController::stop_vpn(DoneCallback on_done, const std::optional<VpnProfile>& profile) {
    if ((m_held != Held::Direct || !m_run) && !m_found.isEmpty()) {
        stopFoundTunnels(profile, std::move(on_done));
        return;
    }
    if (m_held != Held::Direct || !m_run) {
        cleanup_vpn_auth_file();
        if (on_done)
            on_done();
        return;
    }
    const std::shared_ptr<DirectRun> run = m_run;
    run->onStopped << std::move(on_done);
    if (run->stopRequested)
        return;
    run->stopRequested = true;
    // Deferred to the event loop, so that on_done runs after this method has returned, as it does
    // when a process really has to end.
    if (run->ended || !run->process || run->process->state() == QProcess::NotRunning) {
        // Ended already (up, exit code 0): nothing to wait for.
        QTimer::singleShot(0, this, [this, run] { finishStop(run); });
        return;
    }
    // Only the request is sent here. The end of the process leads through directProcessEnded to
    // finishStop, which runs the callbacks.
    process_group::terminate(*run->process);
    // One that ignores the request is killed, with everything it started. A precise timer: a
    // coarse one may fire half a second early.
    QTimer::singleShot(10000, Qt::PreciseTimer, run->process.data(), [run] {
        if (run->process && run->process->state() != QProcess::NotRunning)
            process_group::kill(*run->process);
    });
}

// OpenVPN GUI

void VpnController::start_vpn_via_gui(const VpnProfile& profile, ProfileCallback on_success,
                                      FailureCallback on_failure) {
    // The GUI runs the tunnel itself and gives no result back, so a successful launch says nothing
    // about the connection. The outcome comes from the log file, which
    // watch_openvpn_gui_connection follows.
    auto fail = [&](const QString& text) {
        if (on_failure)
            on_failure(text);
    };
    const std::optional<QString> gui = find_openvpn_gui();
    if (!gui) {
        fail(QStringLiteral("OpenVPN GUI (openvpn-gui.exe) wurde nicht gefunden."));
        return;
    }
    const QString path = profile.path.trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        fail(QStringLiteral("Die .ovpn-Datei wurde nicht gefunden."));
        return;
    }
    const QString id = get_gui_profile_id(path, windows());
    consoleLine(QStringLiteral("OpenVPN GUI verwendet"), *gui);
    consoleLine(QStringLiteral("OpenVPN GUI Profil"), path);
    consoleLine(QStringLiteral("OpenVPN GUI Profil-ID"), id);
    // Taken before the launch, so that log output caused by this start cannot be older than it.
    const double started = wallSeconds(m_clock);

    Result<> launched;
    // A profile in one of the GUI's own folders is addressed by its id. For any other, the GUI is
    // pointed at the profile's folder: C:\vpn\office.ovpn becomes --config_dir C:\vpn --connect
    // office.ovpn.
    if (is_profile_in_gui_config(path, get_openvpn_gui_config_dirs(m_platform), windows())) {
        launched = m_processes.startDetached(
            *gui, {QStringLiteral("--command"), QStringLiteral("connect"), id}, QString());
    } else {
        const QString absolute = absolutePathFor(path, windows());
        QString folder = folderFor(absolute, windows());
        if (windows())
            folder = QDir::toNativeSeparators(folder);
        launched = m_processes.startDetached(*gui,
                                             {QStringLiteral("--config_dir"), folder,
                                              QStringLiteral("--connect"), fileNameFor(absolute, windows())},
                                             folder);
    }
    if (!launched.ok()) {
        fail(QStringLiteral("OpenVPN GUI konnte nicht gestartet werden:\n\n") + launched.error());
        return;
    }
    watch_openvpn_gui_connection(profile, started, std::move(on_success), std::move(on_failure));
}

void VpnController::watch_openvpn_gui_connection(const VpnProfile& profile, double startTime,
                                                 ProfileCallback on_success, FailureCallback on_failure,
                                                 int timeout_seconds) {
    const QString profileKey = key(profile);
    putInto(m_connecting, profileKey, profile);
    // A new connect cancels an earlier disconnect request; otherwise a later loss of this
    // connection would be taken for the requested end and not reported.
    m_disconnectAsked.remove(profileKey);

    // Shared, because poll is copied into both the timer's connection and the first immediate
    // call; both copies must see the same done flag and the same last text.
    struct Watch {
        VpnProfile profile;
        QString profileKey;
        QString logPath;
        double startTime;
        qint64 deadline;
        int timeoutSeconds;
        QString lastText;
        ProfileCallback on_success;
        FailureCallback on_failure;
        bool done = false;
    };
    // Refers to the clock object itself, not to a local copy, so poll can capture it by reference
    // and use it after this method has returned. The deadline uses its monotonic time: at 5000 ms,
    // a timeout of 60 seconds ends at 65000 ms, even if the system time is changed.
    const Clock& clock = m_clock;
    auto watch = std::make_shared<Watch>(
        Watch{profile, profileKey, get_openvpn_gui_log_path(profile.path.trimmed(), m_platform), startTime,
              clock.monotonicMs() + qint64(timeout_seconds) * 1000, timeout_seconds, QString(),
              std::move(on_success), std::move(on_failure)});
    auto* timer = new QTimer(this);
    timer->setInterval(1000);
    auto poll = [this, watch, timer, &clock] {
        if (watch->done)
            return;
        // Called before the callbacks, so that one of them can start a new watch for the same
        // profile without its fresh connecting entry being removed here.
        auto finish = [&] {
            watch->done = true;
            timer->stop();
            timer->deleteLater();
            removeFrom(m_connecting, watch->profileKey);
        };
        if (clock.monotonicMs() >= watch->deadline) {
            finish();
            if (watch->on_failure)
                watch->on_failure(
                    guiConnectTimeoutText(watch->timeoutSeconds, lastNonBlankLines(watch->lastText, 8)));
            return;
        }
        // Reads at most the last 64 KiB of the log. An empty result is no failure: the next tick
        // tries again until the deadline. The last text that was not empty is kept for the timeout
        // message.
        const QString tail = logTailOrNothing(watch->logPath, 65536);
        if (tail.isEmpty())
            return;
        watch->lastText = tail;
        // A verdict that is neither up nor failed changes nothing, and the polling goes on.
        const GuiLogVerdict verdict =
            judgeGuiConnectLog(tail, logModificationTime(watch->logPath), watch->startTime);
        if (verdict.kind == GuiLogVerdict::Up) {
            // The connecting entry carries a rename made while the watch ran.
            for (const auto& entry : m_connecting) {
                if (entry.first == watch->profileKey && entry.second.path == watch->profile.path)
                    watch->profile = entry.second;
            }
            // Must come after the search above, since it removes the connecting entry that carries
            // the new name.
            finish();
            putActive(watch->profileKey, watch->profile);
            m_activeProfile = watch->profile;
            m_held = Held::Gui;
            update_dashboard_vpn_status();
            if (watch->on_success)
                watch->on_success(watch->profile);
        } else if (verdict.kind == GuiLogVerdict::Failed) {
            finish();
            if (watch->on_failure)
                watch->on_failure(guiConnectFailureText(verdict.lines));
        }
    };
    connect(timer, &QTimer::timeout, this, poll);
    timer->start();
    // Polls once right away instead of after the first second. With the timer as context, the call
    // is dropped if the timer is gone by then.
    QTimer::singleShot(0, timer, poll);
}

void VpnController::stop_vpn_via_gui(const std::optional<VpnProfile>& profileArgument, DoneCallback on_done) {
    // Without an argument the profile shown last is disconnected. If there is none, or no GUI is
    // found, the state stays as it is and on_done runs at once.
    const std::optional<VpnProfile> profile = profileArgument ? profileArgument : m_activeProfile;
    const std::optional<QString> gui = profile ? find_openvpn_gui() : std::nullopt;
    if (!profile || !gui) {
        if (on_done)
            on_done();
        return;
    }
    const QString id = get_gui_profile_id(profile->path.trimmed(), windows());
    if (const Result<> launched = m_processes.startDetached(
            *gui, {QStringLiteral("--command"), QStringLiteral("disconnect"), id}, QString());
        launched.ok())
        consoleLine(QStringLiteral("OpenVPN GUI Disconnect"), id);
    else
        consoleLine(QStringLiteral("OpenVPN GUI trennen"), launched.error());
    const QString profileKey = key(*profile);
    // The entries go without waiting for the GUI to finish. A detection that runs in the meantime
    // may still see the connection and list it again; the mark in m_disconnectAsked then keeps its
    // later disappearance from being reported as a loss.
    if (!profileKey.isEmpty()) {
        removeFrom(m_active, profileKey);
        removeFrom(m_connecting, profileKey);
        m_disconnectAsked.insert(profileKey);
    }
    setActiveProfileToLast();
    // Other GUI connections may remain: with A and B active, disconnecting A keeps the GUI as
    // holder, and only the last disconnect frees the place.
    m_held = m_active.isEmpty() ? Held::Nothing : Held::Gui;
    update_dashboard_vpn_status();
    // Runs after a fixed 800 ms, not on a confirmed disconnect.
    if (on_done)
        QTimer::singleShot(800, this, on_done);
}

namespace {
// Carries the worker's findings back to the main thread. The numbers in guiUp are positions in the
// profile snapshot the worker was given, as is profileIndex in each direct tunnel.
struct SystemVpnState {
    QList<int> guiUp;
    QList<DirectTunnel> direct;
};
} // namespace

void VpnController::refresh_vpn_status_from_system(DoneCallback on_done) {
    // The worker gets a copy and does not touch the document. Its results are positions in this
    // copy, so a profile added or deleted in the meantime cannot shift them to another profile.
    const QList<VpnProfile> snapshot = profiles();
    const Platform& platform = m_platform;
    // Outside Windows a direct tunnel may run from an earlier start of the program.
    const bool lookForDirect = !windows();
    // Searched before the worker starts, because it reads the document. Only the path is used;
    // unlike find_openvpn, this stores nothing in the settings.
    const QString openvpn =
        lookForDirect ? searchOpenVpn(setting("openvpn_path"), platform, m_systemProgramFolders).path
                      : QString();
    auto* watcher = new QFutureWatcher<SystemVpnState>(this);
    connect(watcher, &QFutureWatcher<SystemVpnState>::finished, this, [this, watcher, snapshot, on_done] {
        const SystemVpnState state = watcher->result();
        watcher->deleteLater();
        ProfileMap fresh;
        for (const int index : state.guiUp)
            putInto(fresh, key(snapshot.at(index)), snapshot.at(index));
        // A running direct connection is not the detection's to judge.
        const bool directRunning =
            m_held == Held::Direct && m_process && m_process->state() != QProcess::NotRunning;
        QStringList lost;
        // While a direct run is alive, the active list, the holder and the found tunnels stay as
        // they are; the detection then affects only the console line.
        if (!directRunning) {
            // A direct run that ended was reported when it ended.
            const QString endedRun = m_held == Held::Direct && m_run ? key(m_run->profile) : QString();
            // This clears m_run, so the key of the ended run had to be read before.
            if (m_held == Held::Direct)
                dropDirectProcess();
            adoptFoundTunnels(state.direct, snapshot);
            for (const auto& found : std::as_const(m_found))
                putInto(fresh, key(found->profile), found->profile);
            // What was active but is no longer detected counts as lost, unless its end was
            // reported already or was asked for. With A and B active and only A detected, B is
            // reported, but not if its disconnect was requested.
            for (const auto& [profileKey, profile] : std::as_const(m_active)) {
                if (!containsKey(fresh, profileKey) && profileKey != endedRun &&
                    !m_disconnectAsked.contains(profileKey))
                    lost << profile.name;
            }
            // A disconnect asked for is done once the detection no longer sees the connection.
            m_disconnectAsked.removeIf([&](const QString& asked) { return !containsKey(fresh, asked); });
            m_active = fresh;
            setActiveProfileToLast();
            // Found direct tunnels do not count as held here; start_vpn checks m_found separately
            // for them.
            m_held = state.guiUp.isEmpty() ? Held::Nothing : Held::Gui;
        }
        update_dashboard_vpn_status();
        consoleLine(QStringLiteral("VPN-Status synchronisiert"),
                    QStringLiteral("%1 aktiv").arg(fresh.size()));
        // Emitted after the list and the footer are up to date, so receivers already see the new
        // state.
        for (const QString& name : std::as_const(lost))
            emit connectionLost(name);
        if (on_done)
            on_done();
    });
    // Runs on a pool thread and uses only its captures: copies of the values and a reference to
    // the platform, but not this object.
    watcher->setFuture(QtConcurrent::run([snapshot, &platform, lookForDirect, openvpn] {
        SystemVpnState state;
        state.guiUp = detectActiveProfiles(snapshot, platform);
        if (lookForDirect)
            state.direct = findDirectTunnels(snapshot, readRunningProcesses(), openvpn, currentRealUid());
        return state;
    }));
}

// Direct tunnels found running

QList<VpnProfile> VpnController::foundTunnels() const {
    QList<VpnProfile> result;
    for (const auto& found : m_found)
        result << found->profile;
    return result;
}

// Merges a new detection into the known tunnels. With P1 and P2 known, P2 being stopped, and P1
// and P3 detected, the result is P1 as the same object, P3 as a new one, and P2 kept. If P2 has
// really ended, the next tick of the watch completes it.
void VpnController::adoptFoundTunnels(const QList<DirectTunnel>& tunnels, const QList<VpnProfile>& snapshot) {
    QList<std::shared_ptr<FoundTunnel>> adopted;
    for (const DirectTunnel& tunnel : tunnels) {
        // One already known keeps its state, a stop under way included.
        std::shared_ptr<FoundTunnel> known;
        for (const auto& found : std::as_const(m_found)) {
            if (found->tunnel.openvpn.sameProcess(tunnel.openvpn))
                known = found;
        }
        if (!known) {
            known = std::make_shared<FoundTunnel>();
            known->tunnel = tunnel;
            consoleLine(QStringLiteral("OpenVPN läuft bereits"),
                        snapshot.at(tunnel.profileIndex).path +
                            QStringLiteral(" (PID %1)").arg(tunnel.openvpn.pid));
        }
        // Set for known tunnels too, so that a changed name or position in the list is taken over.
        known->profile = snapshot.at(tunnel.profileIndex);
        adopted << known;
    }
    // A stop under way ends with its callbacks even when the detection no longer sees the tunnel.
    for (const auto& found : std::as_const(m_found)) {
        if (found->stopping && !adopted.contains(found))
            adopted << found;
    }
    m_found = adopted;
    // A timer that is already running keeps its interval, so a detection does not slow down the
    // faster polling during a stop.
    if (m_found.isEmpty())
        m_foundWatch->stop();
    else if (!m_foundWatch->isActive())
        m_foundWatch->start(1000);
}

void VpnController::stopFoundTunnels(const std::optional<VpnProfile>& profile, DoneCallback on_done) {
    QList<std::shared_ptr<FoundTunnel>> targets;
    for (const auto& found : std::as_const(m_found)) {
        if (!profile || key(found->profile) == key(*profile))
            targets << found;
    }
    if (targets.isEmpty()) {
        cleanup_vpn_auth_file();
        if (on_done)
            on_done();
        return;
    }
    // One count shared by the callbacks of all targets. With two tunnels it goes from 2 to 1 to 0,
    // and on_done runs once, after the last of them has ended.
    auto remaining = std::make_shared<qsizetype>(targets.size());
    auto counted = [remaining, on_done] {
        if (--*remaining == 0 && on_done)
            on_done();
    };
    for (const auto& found : targets) {
        // A tunnel already being stopped only gets the further callback, not a second signal or a
        // second kill timer.
        found->onStopped << counted;
        if (found->stopping)
            continue;
        found->stopping = true;
        signalFoundTunnel(*found, false);
        // One that ignores the request is killed. A precise timer: a coarse one may fire early.
        const std::weak_ptr<FoundTunnel> weak = found;
        QTimer::singleShot(10000, Qt::PreciseTimer, this, [this, weak] {
            const std::shared_ptr<FoundTunnel> late = weak.lock();
            if (!late || !m_found.contains(late))
                return;
            // The tunnel counts as ended as soon as the kill is sent, without waiting for its
            // process to vanish, so the callbacks are not held up any longer.
            signalFoundTunnel(*late, true);
            foundTunnelEnded(late);
        });
    }
    m_foundWatch->start(100);
}

void VpnController::signalFoundTunnel(const FoundTunnel& found, bool kill) {
    // The owner is checked again right before the signal, since it may have ended after the
    // detection. If it is gone, cannot be signalled, or a kill is wanted, the OpenVPN process is
    // addressed directly, for example with sudo -A kill -TERM 4321.
    const std::optional<RunningProcess>& owner = found.tunnel.owner;
    // sudo passes a termination request on to OpenVPN; a kill it could not pass on.
    if (!kill && owner && stillRunning(*owner) && process_group::terminatePid(owner->pid)) {
        consoleLine(QStringLiteral("OpenVPN beenden"), QStringLiteral("sudo (PID %1)").arg(owner->pid));
        return;
    }
    const QStringList arguments{QStringLiteral("-A"), QStringLiteral("kill"),
                                kill ? QStringLiteral("-KILL") : QStringLiteral("-TERM"),
                                QString::number(found.tunnel.openvpn.pid)};
    consoleLine(QStringLiteral("OpenVPN beenden"),
                QStringLiteral("sudo ") + arguments.join(QLatin1Char(' ')));
    QProcess* process = m_processes.newProcess(QStringLiteral("sudo"), arguments, this);
    process->setProcessEnvironment(sudoEnvironment());
    process_group::startInOwnGroup(*process);
    // The result of the helper only goes to the console. Whether the tunnel has ended is decided
    // by checkFoundTunnels or by the kill timer.
    connect(process, &QProcess::finished, process, [process](int exitCode, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || exitCode != 0)
            consoleLine(QStringLiteral("OpenVPN beenden"),
                        QStringLiteral("sudo kill: Exit-Code %1").arg(exitCode));
        process->deleteLater();
    });
    // A process that failed to start emits no finished signal, so it has to be deleted here. Other
    // errors are left to the handler above.
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            consoleLine(QStringLiteral("OpenVPN beenden"), process->errorString());
            process->deleteLater();
        }
    });
    process->start(QIODevice::ReadOnly);
}

void VpnController::checkFoundTunnels() {
    bool anyStopping = false;
    // Walks a copy, because foundTunnelEnded removes from m_found and its callbacks may change the
    // list further.
    for (const auto& found : QList(m_found)) {
        if (!stillRunning(found->tunnel.openvpn))
            foundTunnelEnded(found);
        else
            anyStopping = anyStopping || found->stopping;
    }
    // With nothing left to watch the timer stops; once no stop is pending, it goes back from 100
    // ms to 1000 ms.
    if (m_found.isEmpty())
        m_foundWatch->stop();
    else if (!anyStopping && m_foundWatch->interval() != 1000)
        m_foundWatch->start(1000);
}

void VpnController::foundTunnelEnded(const std::shared_ptr<FoundTunnel>& found) {
    // Both the watch and the kill timer can get here for the same tunnel. Only the first call
    // finds it in the list, so the callbacks and the loss report happen once.
    if (!m_found.removeOne(found))
        return;
    set_dashboard_vpn_status(found->profile, false);
    cleanup_vpn_auth_file();
    if (!found->stopping)
        emit connectionLost(found->profile.name);
    for (const DoneCallback& done : std::exchange(found->onStopped, {})) {
        if (done)
            done();
    }
}

void VpnController::sync_vpn_profiles_and_status() {
    // Merged first, so that the detection's snapshot already contains the newly added profiles and
    // can recognise their connections.
    const int added = sync_openvpn_gui_profiles();
    consoleLine(QStringLiteral("OpenVPN GUI Profile synchronisiert"), QStringLiteral("%1 neu").arg(added));
    refresh_vpn_status_from_system();
}
