// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class Platform;
class Prompts;
class QComboBox;
class QKeyEvent;
class QLineEdit;

// Asks for the type, display name and address or path of a new entry. The fields come back as
// typed; add_link trims and checks them.
class LinkDialog : public QDialog {
    Q_OBJECT
public:
    struct Result {
        QString type; // "website", "file" or "program"
        QString name;
        QString path;
    };

    LinkDialog(QWidget* parent, Prompts& prompts, const Platform& platform);

    // Runs the dialog modally where the window system puts it; nullopt when cancelled or closed.
    std::optional<Result> run();

public slots:
    void choose_file();
    void save();

protected:
    // Return activates nothing; Escape closes it as "Abbrechen" does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Prompts& m_prompts;
    const Platform& m_platform;
    std::optional<Result> m_result;
    QComboBox* m_typeCombo = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_pathEdit = nullptr;
};
