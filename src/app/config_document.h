// SPDX-License-Identifier: MIT
#pragma once

#include "core/config_store.h"
#include "core/json.h"
#include "core/restore_rules.h"
#include "core/vpn_profiles.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class CredentialStore;
class OperationGate;
class Prompts;
class QWidget;

// The configuration document and its file. Everything that changes the document goes through
// this object: every change is written at once (one save per change) and announced with
// changed(). A change stays in memory when its save fails; the failure is shown as "Speichern
// fehlgeschlagen", or handed to a caller that passes an error argument. Changes that can refuse
// (no such tab, an index outside the list, nothing to move) return false and save nothing.
class ConfigDocument : public QObject {
    Q_OBJECT
public:
    // What a change of the document touched.
    enum class Section {
        DashboardName,
        HeaderColor,
        Logo,
        StartupTab,
        Tabs,
        TabColors,
        Location,
        NotamSource,
        OpenVpnPaths,
        VpnProfiles,
        Webcams,
        Entries,
        ViewModes,
        LastActiveTab,
        AutoBackup,
        Document, // the whole document was replaced (backup import, factory reset)
    };
    Q_ENUM(Section)

    // Loads the file at once (defaults for a missing or broken one; nothing is written). window:
    // the main window that failure boxes are shown over unless a dialog is open.
    ConfigDocument(const QString& configFile, CredentialStore& credentials, bool windowsRules,
                   Prompts& prompts, QWidget* window, OperationGate& operations, QObject* parent = nullptr);
    ~ConfigDocument() override;

    const Json& config_data() const { return m_data; }

    // Writes the document; a failure is shown as "Speichern fehlgeschlagen", or handed to the
    // caller in *error instead when it asks for it. True when the file was written.
    bool save_config(QString* error = nullptr);
    // How often the document was written in this run (benchmarks check one save per gesture).
    int saveCount() const { return m_saveCount; }
    // The "Speichern fehlgeschlagen" box, for a caller that asked for the failure and shows it too.
    void showSaveFailure(const QString& failure);
    // Runs before every write of the file; a step that throws ends the change there (tests make a
    // gesture fail half-way with it).
    void setBeforeWrite(std::function<void()> step) { m_beforeWrite = std::move(step); }

    // Settings of the settings dialog. Values are stored as given; the dialogs trim them.
    void setDashboardName(const QString& name);
    void setHeaderColor(const QString& color);
    void setLogoPath(const QString& path);
    // mode "fixed" or "last"; an empty tab leaves the stored start-up tab as it is.
    void setStartupTab(const QString& mode, const QString& tab);
    // A null record: the place is found from the public IP address again.
    void setManualLocation(const Json& record);
    void setNotamSource(const QString& url, const QString& key, const QString& keyHeader);
    void setOpenVpnPath(const QString& path);
    void setOpenVpnGuiPath(const QString& path);
    // The daily automatic backup on or off.
    void setAutoBackupDaily(bool on);

    // The tab list. Every change also sends tabAdded, tabRenamed or tabDeleted.
    void addTab(const QString& name, const QString& color);
    void renameTab(const QString& from, const QString& to);
    // Returns the tab that takes the deleted one's place as start-up and last active tab.
    QString deleteTab(const QString& name);
    void setTabColor(const QString& tab, const QString& color);
    // The tab's colour; a missing or unreadable one is repaired in memory (written with the next save).
    QString tabColor(const QString& tab);
    void setViewMode(const QString& tab, const QString& mode);
    // True when it was saved.
    bool setLastActiveTab(const QString& tab, QString* error = nullptr);

    // The entry list of a link tab; nullptr when there is no such tab.
    const Json* entries(const QString& tab) const;
    // Appends to the tab's entries; selected: the tab is also stored as the last active one, in
    // the same save.
    bool addEntries(const QString& tab, const Json& added, bool selected = false);
    bool removeEntry(const QString& tab, int index);
    bool replaceEntry(const QString& tab, int index, const Json& entry);
    bool replaceEntries(const QString& tab, const Json& list);
    // One place towards the front (direction < 0) or the end.
    bool moveEntry(const QString& tab, int index, int direction);
    // To the front or the end; saved even when the order stays the same.
    bool moveEntryToEdge(const QString& tab, int index, bool toFront);
    // A mouse drop in front of target; the final index, nullopt when the order stays.
    std::optional<int> dropEntry(const QString& tab, int source, int target);
    // Moves a stray note entry back to the front; false when it is there already.
    bool putNoteFirst(const QString& tab);

    void addWebcams(const Json& records);
    bool removeWebcam(int index);

    void addVpnProfiles(const Json& records);
    bool removeVpnProfile(int index);
    bool renameVpnProfile(int index, const QString& name);
    // Adds the discovered profiles not listed yet; the number added (no save for none).
    int mergeVpnProfiles(const QList<VpnProfile>& discovered);

    // Deleted things put back (undo), each saved once and announced like the change it reverses.
    // false, with nothing saved, where it no longer fits (see core/restore_rules.h).
    bool restoreEntry(const QString& tab, int index, const Json& entry);
    bool restoreWebcam(int index, const Json& webcam);
    bool restoreTab(const RemovedTab& tab);

    // Puts another document in force (a backup's, or the defaults): saved and announced, or, when
    // it cannot be saved, the old document stays in force, nothing is announced, the failure is
    // shown or handed over as save_config does, and false is returned.
    bool replaceDocument(Json document, QString* error = nullptr);

    // The NOTAM key kept in the credential store (NotamKey reads it after the first frame).
    bool notamKeyLoaded() const { return m_store.notamKeyLoaded(); }
    bool notamKeyInFile() const { return m_store.notamKeyInFile(); }
    void loadNotamKey();
    void takeNotamKeyRead(const QString& stored);

signals:
    // After every change, saved or not; tab names the tab the change concerns, where it does.
    void changed(Section section, const QString& tab);
    // The tab list in more detail, sent before changed(Section::Tabs, ...).
    void tabAdded(const QString& name);
    void tabRenamed(const QString& from, const QString& to);
    void tabDeleted(const QString& name, const QString& fallback);
    // What a deletion removed and where it was, sent after the deletion was saved.
    void entryRemoved(const QString& tab, int index, const Json& entry);
    void webcamRemoved(int index, const Json& webcam);
    void tabRemoved(const RemovedTab& tab);
    // Something deleted is back, sent before changed(). shown: the tab is the last active one
    // again, as it was when it was deleted.
    void entryRestored(const QString& tab, int index);
    void webcamRestored(int index);
    void tabRestored(const QString& name, bool shown);
    // A store's answer changed whether the file holds the NOTAM key; the file has been written again.
    void notamKeyPlaceChanged();

private:
    Json& settings();
    // One text setting, saved and announced as section.
    void setSettingText(const char* key, const QString& value, Section section);
    Json& list(const char* section);
    // Appends to the list of section, saved and announced once.
    void appendRecords(const char* section, const Json& records, Section announced);
    Json* mutableEntries(const QString& tab);
    // Changes a tab's entry list; saved and announced once when change says it changed anything.
    bool changeEntries(const QString& tab, const std::function<bool(Json&)>& change);
    // Saves once and announces the change; true when it was saved.
    bool commit(Section section, const QString& tab = QString(), QString* error = nullptr);

    ConfigStore m_store;
    bool m_windowsRules = false;
    Prompts& m_prompts;
    QWidget* m_window;
    OperationGate& m_operations;
    Json m_data;
    int m_saveCount = 0;
    std::function<void()> m_beforeWrite;
};

using ConfigSection = ConfigDocument::Section;
