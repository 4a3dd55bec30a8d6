// SPDX-License-Identifier: MIT
#include "dialogs/new_tab_dialog.h"

#include "core/child_placement.h"
#include "ui/dialog_placement.h"
#include "ui/prompts.h"

#include <QColor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Asks for the name and colour of a new tab in a modal dialog whose fixed size, also used to place
// it over the parent, comes from these constants. m_color starts as the caller's colour and
// changes only when the chooser returns a valid one; showColor then brings the swatch into line.
// Only ok fills m_result. The other ways out end in cancel, which empties it, so run returns
// nullopt for them.
constexpr int DIALOG_WIDTH = 430;
constexpr int DIALOG_HEIGHT = 230;
} // namespace

// default_color is kept as given, even if it is no valid colour name; showColor and choose_color
// each have a substitute for that case.
NewTabDialog::NewTabDialog(QWidget* parent, const QString& default_color, Prompts& prompts)
    : QDialog(parent), m_prompts(prompts), m_color(default_color) {
    setWindowTitle(QStringLiteral("Neuer Karteireiter"));
    setModal(true);
    setFixedSize(DIALOG_WIDTH, DIALOG_HEIGHT);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);

    auto* nameCaption = new QLabel(QStringLiteral("&Name des neuen Karteireiters:"), this);
    nameCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(nameCaption);
    column->addSpacing(6);
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("name_edit"));
    nameCaption->setBuddy(m_nameEdit);
    column->addWidget(m_nameEdit);
    column->addSpacing(16);

    column->addWidget(new QLabel(QStringLiteral("Farbe:"), this));
    column->addSpacing(6);
    auto* colorRow = new QHBoxLayout;
    colorRow->setSpacing(0);
    m_swatch = new QLabel(this);
    m_swatch->setObjectName(QStringLiteral("color_swatch"));
    // The swatch is sized from its own font: with a text height of 16 px it becomes 16 + 12 + 2 =
    // 30 px high.
    const QFontMetrics metrics = m_swatch->fontMetrics();
    // Six characters wide plus the border; 6 px above and below the (empty) text line.
    m_swatch->setFixedSize(metrics.horizontalAdvance(QString(6, QLatin1Char('0'))) + 2 + 4,
                           metrics.height() + 12 + 2);
    colorRow->addWidget(m_swatch);
    colorRow->addSpacing(10);
    auto* colorButton = new QPushButton(QStringLiteral("&Farbe auswählen"), this);
    colorButton->setObjectName(QStringLiteral("color_button"));
    colorButton->setAutoDefault(false);
    colorRow->addWidget(colorButton);
    colorRow->addStretch(1);
    column->addLayout(colorRow);
    column->addSpacing(18);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(0);
    buttonRow->addStretch(1);
    m_createButton = new QPushButton(QStringLiteral("&Erstellen"), this);
    m_createButton->setObjectName(QStringLiteral("create_button"));
    // Return anywhere in the dialog means "Erstellen", also while another button has the focus.
    m_createButton->setAutoDefault(false);
    m_createButton->setDefault(true);
    buttonRow->addWidget(m_createButton);
    buttonRow->addSpacing(8);
    auto* cancelButton = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cancelButton->setObjectName(QStringLiteral("cancel_button"));
    cancelButton->setAutoDefault(false);
    buttonRow->addWidget(cancelButton);
    column->addLayout(buttonRow);
    column->addStretch(1);

    connect(colorButton, &QPushButton::clicked, this, &NewTabDialog::choose_color);
    connect(m_createButton, &QPushButton::clicked, this, &NewTabDialog::ok);
    connect(cancelButton, &QPushButton::clicked, this, &NewTabDialog::cancel);

    // Needs the swatch created above; without this call it would have neither colour nor border
    // until the user chose a colour.
    showColor();
}

std::optional<NewTabDialog::Result> NewTabDialog::run() {
    m_result.reset();
    placeDialogOverParent(this, QSize(DIALOG_WIDTH, DIALOG_HEIGHT));
    focusNameField();
    // Once the window is mapped, bring it to the front again: some window managers activate
    // the parent after a modal child was shown.
    QPointer<NewTabDialog> self(this);
    // Has to be set up before exec, which blocks until the dialog closes; the timer then fires
    // from the event loop that exec runs. The visibility test covers a dialog that was closed
    // before that.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        self->raise();
        self->activateWindow();
        self->focusNameField();
    });
    exec();
    return m_result;
}

void NewTabDialog::focusNameField() {
    m_nameEdit->setFocus(Qt::OtherFocusReason);
}

void NewTabDialog::showColor() {
    // An invalid name is replaced only for display. m_color itself stays as it is and would still
    // be returned by ok.
    const QString background = QColor::isValidColorName(m_color) ? m_color : QStringLiteral("transparent");
    m_swatch->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; border: 1px solid #000000; }").arg(background));
}

// Opens the chooser on the current colour, or on white if m_color is no valid name. Cancelling
// leaves colour and swatch alone. A choice is kept as "#rrggbb" without transparency, so white
// becomes "#ffffff".
void NewTabDialog::choose_color() {
    const QColor initial = QColor::isValidColorName(m_color) ? QColor(m_color) : QColor(Qt::white);
    const std::optional<QColor> chosen =
        m_prompts.chooseColor(this, initial, QStringLiteral("Farbe des Karteireiters"));
    if (!chosen || !chosen->isValid())
        return;
    m_color = chosen->name(QColor::HexRgb);
    showColor();
}

// The name is trimmed first, so "  Wetter " is returned as "Wetter" and a name of blanks only
// counts as empty. In that case the dialog stays open with the focus back in the field.
void NewTabDialog::ok() {
    const QString name = m_nameEdit->text().trimmed();
    if (name.isEmpty()) {
        m_prompts.warning(this, QStringLiteral("Neuer Karteireiter"),
                          QStringLiteral("Bitte einen Namen eingeben."));
        focusNameField();
        return;
    }
    m_result = Result{name, m_color};
    accept();
}

void NewTabDialog::cancel() {
    m_result.reset();
    // The qualified call is needed: reject is overridden below to call cancel, so a plain reject()
    // here would recurse without end.
    QDialog::reject();
}

// QDialog calls this virtual method for Escape and the close box, so they take the same path as
// the cancel button and leave no result behind.
void NewTabDialog::reject() {
    cancel();
}
