// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class Prompts;
class QKeyEvent;
class QLineEdit;

// Asks for the name and address of a new webcam. Both come back exactly as typed; add_webcam
// trims and checks them.
class WebcamDialog : public QDialog {
    Q_OBJECT
public:
    struct Result {
        QString name;
        QString url;
    };

    WebcamDialog(QWidget* parent, Prompts& prompts);

    // Places the dialog over its parent and runs it modally; nullopt when cancelled or closed.
    std::optional<Result> run();

public slots:
    void add();
    void cancel();

    // The close box ends here.
    void reject() override;

protected:
    // Return does nothing here, as in the link dialog; Escape closes it as "Abbrechen" does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Kept for messages over this dialog; the input itself is checked by the caller.
    [[maybe_unused]] Prompts& m_prompts;
    std::optional<Result> m_result;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_urlEdit = nullptr;
};
