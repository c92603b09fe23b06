/*
 * Shows the athlete's settings as tappable rows and writes edits back through
 * AthleteSettingsNotifier. There are two paths. The pickers for heart rate, FTP and speed unit
 * change a copy of the settings and hand it to the notifier directly. The zone sheets first save
 * to storage and update the notifier after that has succeeded. On both paths the rows change when
 * the notifier emits settingsChanged, which runs render(). Without a notifier the page shows
 * default settings and edits do nothing.
 */
#include "settings_pages/mobile/athlete_settings_mobile.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "settings/controllers/zone_editing_notifiers.h"
#include "settings_pages/mobile/ios_settings_scroll_view.h"
#include "settings_pages/mobile/zone_editors/zone_mobile_editors.h"
#include "settings_pages/mobile/zone_editors/zone_selection_bottom_sheet.h"
#include "utils/future_outcome.h"
#include "utils/when_done.h"

#include <QLabel>
#include <QPromise>
#include <QVBoxLayout>

#include <memory>

namespace zavoriz {
namespace {

constexpr qint64 kResetMaxHeartRate = 190;

struct SpeedUnitOption {
    SpeedUnit unit;
    const char *label;
};
// The picker offers the units in this order, and the first is preselected when there is no
// notifier.
constexpr SpeedUnitOption kSpeedUnitOptions[] = {{SpeedUnit::Meters, "Kilometers (/km)"},
                                                 {SpeedUnit::Miles, "Miles (/mi)"}};

// Gathers the fields of a row in one call. An empty subtitle or detail is passed on as an empty
// string, and the title colour stays unset unless one is given.
IosSettingsListTile *tile(const QString &title, const QString &subtitle, const QString &detail,
                          IosSettingsListTileType type, std::function<void()> onTap,
                          std::optional<QColor> titleColor = std::nullopt)
{
    IosSettingsListTile::Options options;
    options.titleColor = titleColor;
    options.title = title;
    options.subtitle = subtitle;
    options.detail = detail;
    options.type = type;
    options.onTap = std::move(onTap);
    return new IosSettingsListTile(options);
}

} // namespace

AthleteSettingsMobile::AthleteSettingsMobile(AthleteSettingsNotifier *notifier, StorageEnvironment environment,
                                             QWidget *parent)
    : QWidget(parent), m_notifier(notifier), m_environment(environment)
{
    setObjectName(QStringLiteral("AthleteSettingsMobile"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new IosSettingsScrollView;
    layout->addWidget(m_scroll);
    // The constructor still renders once by itself below, since the signal reports later changes.
    if (notifier)
        connect(notifier, &AthleteSettingsNotifier::settingsChanged, this, &AthleteSettingsMobile::render);
    render();
}

// The lookup may yield no notifier; the page is made all the same. It has no parent, so the caller
// must take ownership.
AthleteSettingsMobile *AthleteSettingsMobile::create()
{
    return new AthleteSettingsMobile(ServiceRegistry::instance().find<AthleteSettingsNotifier>());
}

// Returns a copy, so changing the result does not change the settings; that takes update().
AthleteSettings AthleteSettingsMobile::current() const
{
    return m_notifier ? m_notifier->settings() : AthleteSettings{};
}

QString AthleteSettingsMobile::maxHeartRateText() const
{
    return QString::number(current().maxHeartRate) + QStringLiteral(" bpm");
}

QString AthleteSettingsMobile::ftpText() const
{
    return QString::number(current().ftp) + QStringLiteral(" W");
}

// Any unit other than Miles reads as "/km".
QString AthleteSettingsMobile::speedUnitText() const
{
    return current().speedUnit == SpeedUnit::Miles ? QStringLiteral("/mi") : QStringLiteral("/km");
}

// Makes all sections anew with the values of the moment. The row callbacks hold this page, not the
// values, so an editor opened later reads the settings again.
void AthleteSettingsMobile::render()
{
    using Type = IosSettingsListTileType;
    QList<QWidget *> children;
    children << new IosSettingsSection(
        QStringLiteral("Heart Rate"),
        {tile(QStringLiteral("Max Heart Rate"), {}, maxHeartRateText(), Type::Navigation, [this] { editMaxHeartRate(); }),
         tile(QStringLiteral("Reset to Default"), {}, {}, Type::Action, [this] { resetMaxHeartRate(); },
              currentTheme().avatar)});
    children << new IosSettingsSection(
        QStringLiteral("Power"), {tile(QStringLiteral("FTP (Functional Threshold Power)"), {}, ftpText(), Type::Navigation,
                                       [this] { editFtp(); })});
    children << new IosSettingsSection(
        QStringLiteral("Units"),
        {tile(QStringLiteral("Speed Unit"), {}, speedUnitText(), Type::Navigation, [this] { editSpeedUnit(); })});
    children << new IosSettingsSection(
        QStringLiteral("Training Zones"),
        {tile(QStringLiteral("Heart Rate Zones"), QStringLiteral("Customize your training zones"), {}, Type::Navigation,
              [this] { openZoneSheet(ZoneSheet::HeartRate); }),
         tile(QStringLiteral("Power Zones"), QStringLiteral("Set FTP and power zones"), {}, Type::Navigation,
              [this] { openZoneSheet(ZoneSheet::Power); }),
         tile(QStringLiteral("Pace Zones"), QStringLiteral("Configure running pace zones"), {}, Type::Navigation,
              [this] { openZoneSheet(ZoneSheet::Pace); })},
        QStringLiteral("Configure your heart rate, power, and pace zones for accurate training analysis."));
    m_scroll->setChildren(children);
    m_scroll->addGap(32);
}

// Takes a complete set of settings, not a difference. Callers start from current() and change
// single fields, as whatever they leave out would be replaced too.
void AthleteSettingsMobile::update(const AthleteSettings &settings)
{
    if (m_notifier)
        m_notifier->updateSettings(settings);
}

void AthleteSettingsMobile::editMaxHeartRate()
{
    whenDone(ZavorizDialog::showNumberPicker(this, int(current().maxHeartRate), 1000, 1, QStringLiteral("bpm"),
                                             QStringLiteral("Max Heart Rate")),
             this, [this](const std::optional<int> &value) {
                 // An empty value means that the picker was closed without a choice.
                 if (!value || !m_notifier)
                     return;
                 AthleteSettings::Changes changes;
                 changes.maxHeartRate = *value;
                 // current() is read again here, not before the dialog, so settings changed while
                 // it was open are kept. copyWith() gets a single changed field.
                 update(current().copyWith(changes));
             });
}

void AthleteSettingsMobile::resetMaxHeartRate()
{
    whenDone(ZavorizDialog::confirm(this, QStringLiteral("Reset Max Heart Rate"),
                                    QStringLiteral("This will reset your max heart rate to the age-based estimate used to "
                                                   "assign ranges to your heart rate zones."),
                                    QStringLiteral("Reset")),
             this, [this](const std::optional<bool> &confirmed) {
                 if (!confirmed.value_or(false) || !m_notifier)
                     return;
                 AthleteSettings::Changes changes;
                 changes.maxHeartRate = kResetMaxHeartRate;
                 update(current().copyWith(changes));
             });
}

void AthleteSettingsMobile::editFtp()
{
    whenDone(ZavorizDialog::showNumberPicker(this, int(current().ftp), 1000, 1, QStringLiteral("W"),
                                             QStringLiteral("FTP (Functional Threshold Power)")),
             this, [this](const std::optional<int> &value) {
                 if (!value || !m_notifier)
                     return;
                 AthleteSettings::Changes changes;
                 changes.ftp = *value;
                 update(current().copyWith(changes));
             });
}

void AthleteSettingsMobile::editSpeedUnit()
{
    QList<QVariant> items;
    // The picker deals in QVariants, so the unit travels as its integer value and is cast back
    // when chosen.
    for (const SpeedUnitOption &option : kSpeedUnitOptions)
        items << QVariant(int(option.unit));
    const QVariant selected(int(m_notifier ? current().speedUnit : kSpeedUnitOptions[0].unit));
    // Finds the text by the unit's integer value; an item outside the table gets an empty label.
    const auto label = [](const QVariant &item) -> QWidget * {
        for (const SpeedUnitOption &option : kSpeedUnitOptions)
            if (int(option.unit) == item.toInt())
                return new QLabel(QString::fromLatin1(option.label));
        return new QLabel;
    };
    whenDone(ZavorizDialog::showPicker(this, QStringLiteral("Select Speed Unit"), items, selected, label), this,
             [this](const ZavorizDialog::Result &chosen) {
                 if (!chosen || !m_notifier)
                     return;
                 // The pace zones are converted into the new unit; the same unit changes nothing.
                 update(current().withSpeedUnit(SpeedUnit(chosen->toInt())));
             });
}

// Opens the sheet for one kind of zones. The switch prepares the four things in which the kinds
// differ: the editor, its title, the success message and a function that turns the edited state
// into settings. The rest is common to all three.
QFuture<std::optional<bool>> AthleteSettingsMobile::openZoneSheet(ZoneSheet sheet)
{
    // Without a notifier there is nothing to edit; the caller gets a finished future holding an
    // empty optional, and no sheet opens.
    if (!m_notifier)
        return QtFuture::makeReadyFuture(std::optional<bool>());
    // This one snapshot both fills the editor and is the base for the saved settings. With the
    // heart rate sheet, for example, FTP is written as it was when the sheet opened.
    const AthleteSettings s = current();
    QWidget *editor = nullptr;
    QString title;
    QString savedMessage;
    // Reads the edited zones into the settings; throws on a text that does not read.
    std::function<AthleteSettings()> edited;
    switch (sheet) {
    case ZoneSheet::HeartRate: {
        auto *notifier = new HeartRateZoneNotifier;
        notifier->initialize(s.maxHeartRate, s.heartRateZones);
        editor = new HeartRateZonesMobileEditor(*notifier);
        // The editor needs a reference to the notifier, so the notifier is made first and can be
        // given its parent only now. From here the editor deletes it.
        notifier->setParent(editor);
        title = QStringLiteral("Heart Rate Zones");
        savedMessage = QStringLiteral("Heart rate zones saved");
        // Holds the notifier as a plain pointer, so it may be called only while the editor exists.
        edited = [s, notifier] {
            AthleteSettings::Changes changes;
            changes.maxHeartRate = notifier->getMaxHeartRate();
            changes.heartRateZones = notifier->getZones();
            return s.copyWith(changes);
        };
        break;
    }
    case ZoneSheet::Power: {
        auto *notifier = new PowerZoneNotifier;
        notifier->initialize(s.ftp, s.powerZones);
        editor = new PowerZonesMobileEditor(*notifier);
        notifier->setParent(editor);
        title = QStringLiteral("Power Zones");
        savedMessage = QStringLiteral("Power zones saved");
        // The Power sheet edits FTP together with its zones, so both are saved in one step.
        edited = [s, notifier] {
            AthleteSettings::Changes changes;
            changes.ftp = notifier->getFtp();
            changes.powerZones = notifier->getZones();
            return s.copyWith(changes);
        };
        break;
    }
    case ZoneSheet::Pace: {
        auto *notifier = new PaceZoneNotifier;
        notifier->initialize(s.speedUnit, s.paceZones);
        // The editor is told the unit as well as the notifier; both must get the same one, as the
        // zones in the snapshot belong to it.
        editor = new PaceZonesMobileEditor(*notifier, s.speedUnit);
        notifier->setParent(editor);
        title = QStringLiteral("Pace Zones");
        savedMessage = QStringLiteral("Pace zones saved");
        // Only the zones are taken over; the speed unit is left as it was and is changed through
        // editSpeedUnit().
        edited = [s, notifier] {
            AthleteSettings::Changes changes;
            changes.paceZones = notifier->getZones();
            return s.copyWith(changes);
        };
        break;
    }
    }
    // The editor (and with it the zone notifier) lives as long as the sheet; the save runs on it.
    const QPointer<AthleteSettingsMobile> page(this);
    const QPointer<QWidget> context(editor);
    const StorageEnvironment environment = m_environment;
    // Captures copies and guarded pointers, not this, because the page may be gone by the time a
    // save ends.
    auto onSave = [page, context, environment, edited, savedMessage]() -> QFuture<void> {
        const AthleteSettings next = edited(); // a format error ends the save before any write
        // Shared because a QPromise cannot be copied, and it has to live until the callback has
        // run, after this function has returned.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        // settle() hands a failed save to the callback as an Outcome, so success and failure are
        // both dealt with in one place.
        whenDone(settle(saveAthleteSettings(next, environment)), context.data(),
                 [page, next, savedMessage, promise](const Outcome<void> &outcome) {
                     if (!outcome.ok()) {
                         // The error text is passed on as an exception in the returned future.
                         // finish() must follow here as well, or whoever waits on the future would
                         // not be told.
                         promise->setException(std::make_exception_ptr(std::runtime_error(outcome.error.toStdString())));
                         promise->finish();
                         return;
                     }
                     // Reached only after a successful write, so a failed save leaves the notifier
                     // and the rows at their old values. If the page or notifier has gone, the
                     // saved file stands and the future still completes.
                     if (page && page->m_notifier) {
                         page->m_notifier->updateSettings(next);
                         showZavorizSuccessSnackbar(page, QStringLiteral("Success"), savedMessage);
                     }
                     promise->finish();
                 });
        return promise->future();
    };
    return ZoneSelectionBottomSheet::show(this, editor, onSave, title);
}

// A full render is needed because the colour of the reset row is read from the theme when the row
// is made.
void AthleteSettingsMobile::refreshKitStyle()
{
    render();
}

} // namespace zavoriz

#include "moc_athlete_settings_mobile.cpp"
