/*
 * Builds the planner's settings form and carries its save through to the end. The state lives in
 * members, and render() rebuilds the whole body from it when the switch or the saving flag
 * changes, so no widget is updated in place. save() hands the new settings to the given Saver, or
 * straight to the settings file when there is none, and folds success and failure into one
 * outcome. Both save() and cancel() end in close(), which emits finished(); open() listens for it,
 * dismisses the surrounding dialog and completes its future once that dialog is gone.
 */
#include "planning/settings/views/planning_settings_dialog.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_icon_svg.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "settings/athlete_settings/athlete_settings_controller.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace zavoriz {
namespace {

// Monospaced text ignores the style and has a fixed size of 12. The colour is written into the
// label's style sheet with its alpha, so a theme change shows only after a new render.
QLabel *settingsText(const QString &text, TextStyle style, double opacity = 1.0, bool mono = false)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(mono ? monoFont(12) : textFont(style));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(withOpacity(currentTheme().onSurface, opacity).name(QColor::HexArgb)));
    return label;
}

QWidget *infoBox(const QString &title, QList<QWidget *> lines)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("planningInfoBox"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    // The selector by object name keeps the background off the labels inside; a bare rule would
    // reach them too.
    box->setStyleSheet(QStringLiteral("#planningInfoBox { background: %1; border-radius: 8px; }")
                           .arg(withOpacity(currentTheme().onSurface, 0.05).name(QColor::HexArgb)));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    layout->addWidget(settingsText(title, TextStyle::MediumLabel));
    for (QWidget *line : lines)
        layout->addWidget(line);
    return box;
}

}  // namespace

PlanningSettingsDialog::PlanningSettingsDialog(PlanningSettings settings, Services services, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_services(std::move(services)), m_fitExport(settings.garminExportEnabled)
{
    if (m_services.appDirectory && !m_services.appDirectory->isEmpty())
        m_exportPath = PlanningSettings::getGarminExportPath(*m_services.appDirectory);
    // The controller starts from the stored metrics, so save() copies back the stored values
    // unless they were changed meanwhile.
    if (m_services.athleteSettings && m_services.athleteController) {
        const AthleteSettings &athlete = m_services.athleteSettings->settings();
        m_services.athleteController->setAcuteLoadMetric(athlete.acuteLoadMetric);
        m_services.athleteController->setChronicLoadMetric(athlete.chronicLoadMetric);
    }
    setMaximumSize(600, 700);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    render();
}

// Asks the widget inside the scroll area, whose own hint does not stand for the full content. A
// body of 520 by 760 gives 520 by 700, and the rest scrolls.
QSize PlanningSettingsDialog::sizeHint() const
{
    const auto *scroll = qobject_cast<const QScrollArea *>(m_body);
    if (!scroll || !scroll->widget())
        return QWidget::sizeHint();
    return scroll->widget()->sizeHint().boundedTo(maximumSize());
}

// Measures the body's layout at the given width, since the labels wrap: 760 needed at that width
// gives 700, the maximum height.
int PlanningSettingsDialog::heightForWidth(int width) const
{
    const auto *scroll = qobject_cast<const QScrollArea *>(m_body);
    const QLayout *column = scroll && scroll->widget() ? scroll->widget()->layout() : nullptr;
    if (!column || !column->hasHeightForWidth())
        return QWidget::heightForWidth(width);
    return std::min(column->totalHeightForWidth(width), maximumHeight());
}

void PlanningSettingsDialog::setFitExport(bool on)
{
    if (on == m_fitExport)
        return;
    m_fitExport = on;
    render();
}

void PlanningSettingsDialog::render()
{
    // m_body is the scroll area of the last render, so this removes the old widgets with it; on
    // the first call it is null and nothing happens.
    delete m_body;
    m_body = new QWidget;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addWidget(settingsText(QStringLiteral("Planning Settings"), TextStyle::LargeTitle));
    column->addWidget(settingsText(QStringLiteral("Configure settings for training session planning"), TextStyle::SmallBody, 0.7));

    auto *cardContent = new QWidget;
    auto *card = new QVBoxLayout(cardContent);
    card->setContentsMargins(16, 16, 16, 16);
    card->setSpacing(8);
    card->addWidget(settingsText(QStringLiteral("Garmin Export"), TextStyle::MediumTitle));
    card->addWidget(settingsText(QStringLiteral("Export planned sessions to Garmin Connect"), TextStyle::SmallBody, 0.7));
    // The change is queued because setFitExport() renders anew and deletes this checkbox, which
    // must not happen inside its own callback. With the dialog as context, the call is dropped
    // when the dialog is gone first.
    auto *toggle = new ZavorizCheckbox(
        m_fitExport,
        [this](bool on) { QMetaObject::invokeMethod(this, [this, on] { setFitExport(on); }, Qt::QueuedConnection); },
        QStringLiteral("Export FIT files for manual upload"));
    toggle->setObjectName(QStringLiteral("fitExportSwitch"));
    // Locked during a save: the settings to write were fixed when it began, and a later change
    // would show without being saved.
    toggle->setEnabled(!m_saving);
    card->addWidget(toggle);
    card->addWidget(settingsText(QStringLiteral("Create FIT files in your Zavoriz directory"), TextStyle::SmallBody, 0.6));
    column->addWidget(new ZavorizPlatformCard(cardContent));

    if (m_fitExport) {
        QLabel *path = m_exportPath.isEmpty() ? settingsText(QStringLiteral("Export path not available"), TextStyle::SmallBody, 0.7)
                                              : settingsText(m_exportPath, TextStyle::SmallBody, 0.9, true);
        path->setObjectName(QStringLiteral("exportPath"));
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(infoBox(QStringLiteral("FIT files will be saved to:"), {path}));
        column->addWidget(infoBox(
            QStringLiteral("Using FIT files with Garmin watches"),
            {settingsText(QStringLiteral("Move the workout .fit files to your Garmin watch's workout folder. This is typically located at:"),
                          TextStyle::SmallBody, 0.8),
             settingsText(QStringLiteral("YourWatch/Internal Storage/GARMIN/Workouts"), TextStyle::SmallBody, 0.9, true)}));
    }
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // During a save Cancel has an empty handler and a spinner stands in for Save, so neither
    // button can act on the form until the write has ended.
    auto *cancelButton = new ZavorizOutlinedButton(QStringLiteral("Cancel"), m_saving ? PressHandler{} : [this] { cancel(); });
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(cancelButton);
    if (m_saving) {
        auto *busy = new ZavorizIconSvgBouncySpinAnimated;
        busy->setFixedSize(24, 24);
        buttons->addWidget(busy);
    } else {
        auto *saveButton = new ZavorizButton(QStringLiteral("Save"), [this] { save(); });
        saveButton->setObjectName(QStringLiteral("saveButton"));
        buttons->addWidget(saveButton);
    }
    column->addLayout(buttons);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_body);
    // The dialog's panel shows behind the settings (a scroll area fills its content with the
    // window's colour, a darker box inside the panel in the dark theme).
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which switches the body's own background filling on.
    m_body->setAutoFillBackground(false);
    // The scroll area takes the body; keep the pointer to the area so a new render replaces it.
    m_layout->addWidget(scroll);
    m_body = scroll;
}

void PlanningSettingsDialog::save()
{
    if (m_saving)
        return;
    m_saving = true;
    render();
    // Only the FIT switch can differ from the settings the dialog was given; the calendar flag is
    // left out and so keeps its value.
    const PlanningSettings updated = m_settings.copyWith({.garminExportEnabled = m_fitExport,
                                                          .garminApiExportEnabled = m_settings.garminApiExportEnabled});
    struct Outcome {
        QString error;
        QList<PlanningNotice> notices;
    };
    // Without a Saver the file is written directly, and there is nothing else to report.
    QFuture<QList<PlanningNotice>> saved =
        m_services.save ? m_services.save(updated)
                        : andThen(savePlanningSettings(updated), [] { return QList<PlanningNotice>(); });
    // Reads from the inside out: a success becomes an Outcome without an error, a std::exception
    // one with its text, and ifFailed() takes what is left. The callback below thus has one type
    // to look at.
    QFuture<Outcome> outcome = ifFailed(recoverFailure(andThen(saved,
                                                               [](const QList<PlanningNotice> &notices) {
                                                                   return Outcome{{}, notices};
                                                               }),
                                                       [](const std::exception &e) {
                                                           return Outcome{QString::fromUtf8(e.what()), {}};
                                                       }),
                                        [] {
                                            return Outcome{QStringLiteral("unknown error"), {}};
                                        });
    whenDone(outcome, this, [this, updated](const Outcome &done) {
        m_saving = false;
        const QString &error = done.error;
        // The flag is already down, so the render below brings Save back, with the switch as the
        // user left it.
        if (!error.isEmpty()) {
            getLogger(QStringLiteral("PlanningSettings")).error(QStringLiteral("Failed to save planning settings"), error);
            showZavorizSnackbar(this, QStringLiteral("Failed to save settings: ") + error, QString(), SnackbarType::Error);
            render();
            return;
        }
        // Done after the settings were stored, so a failed save leaves the athlete's metrics
        // alone. The settings are read afresh and only the two metrics replaced; a failure of this
        // second save is logged and does not hold up the closing.
        if (m_services.athleteSettings && m_services.athleteController) {
            AthleteSettings athlete = m_services.athleteSettings->settings();
            athlete.acuteLoadMetric = m_services.athleteController->acuteLoadMetric();
            athlete.chronicLoadMetric = m_services.athleteController->chronicLoadMetric();
            logFailures(m_services.athleteSettings->updateSettings(athlete), QStringLiteral("Saving athlete settings"));
        }
        // One toast replaces another at once: what the save did besides goes into this one.
        QStringList lines;
        bool failed = false;
        // One failed notice colours the whole message: a saved file and a failed one give two
        // lines shown as an error, although the settings were stored.
        for (const PlanningNotice &n : done.notices) {
            lines.append(n.title + QStringLiteral(": ") + n.message);
            failed = failed || n.error;
        }
        showZavorizSnackbar(this, QStringLiteral("Planning settings saved successfully"),
                            lines.join(QLatin1Char('\n')),
                            failed ? SnackbarType::Error : SnackbarType::Success);
        close(updated);
    });
}

void PlanningSettingsDialog::cancel()
{
    close(std::nullopt);
}

// Hides QWidget::close() and closes no window itself; the handler in open() does that.
void PlanningSettingsDialog::close(const std::optional<PlanningSettings> &saved)
{
    emit finished(saved);
}

QFuture<std::optional<PlanningSettings>> PlanningSettingsDialog::open(QWidget *context, const PlanningSettings &settings,
                                                                      Services services)
{
    auto *content = new PlanningSettingsDialog(settings, std::move(services));
    content->setMinimumWidth(480);
    auto promise = std::make_shared<QPromise<std::optional<PlanningSettings>>>();
    promise->start();
    // Stays empty when the dialog goes away without finished(), and the caller then gets none, as
    // after a cancel.
    auto saved = std::make_shared<std::optional<PlanningSettings>>();
    ZavorizDialogOptions options;
    options.maxWidth = 600;
    QFuture<ZavorizDialog::Result> shown = ZavorizDialog::show(content, context, options);
    // The result is stored before dismiss(), because the continuation on the dialog's future reads
    // it. The walk up the parents finds the dialog at whatever depth it placed the content.
    connect(content, &PlanningSettingsDialog::finished, content, [content, saved](const std::optional<PlanningSettings> &result) {
        *saved = result;
        for (QWidget *w = content; w; w = w->parentWidget()) {
            if (auto *dialog = qobject_cast<ZavorizDialog *>(w)) {
                dialog->dismiss();
                return;
            }
        }
    });
    andThen(shown, [promise, saved](const ZavorizDialog::Result &) {
        promise->addResult(*saved);
        promise->finish();
    });
    return promise->future();
}

}  // namespace zavoriz

#include "moc_planning_settings_dialog.cpp"
