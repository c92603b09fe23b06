/*
 * Turns the controller's settings into grouped rows and feeds the user's picks back to the
 * controller. No shown value is cached: render() reads the settings and builds new sections, a
 * pick calls the controller, and its settingsChanged signal leads back to render(). The pick
 * methods therefore don't touch the rows themselves. The storage location decides the shape of the
 * page, since the backup section, its frequency text and the iCloud footer all hang on
 * isBackupSectionShown().
 */
#include "settings_pages/mobile/general_settings_mobile.h"

#include "common_components/views/ios_settings.h"
#include "common_components/views/zavoriz_dialog.h"
#include "settings_pages/mobile/ios_settings_scroll_view.h"
#include "settings_pages/settings_page_controller.h"
#include "utils/when_done.h"

#include <QVBoxLayout>
#include <QVariant>

namespace zavoriz {
namespace {

constexpr auto kICloudFooter =
    "Configuration files like your dashboards and athlete settings will be stored to iCloud and are synced across "
    "your iCloud connected devices. Your data file will be synced based on your backup frequency configuration.";

IosSettingsListTile *navigationRow(const QString &title, const QString &detail, std::function<void()> onTap)
{
    IosSettingsListTile::Options options;
    options.title = title;
    options.detail = detail;
    options.onTap = std::move(onTap);
    return new IosSettingsListTile(options);
}

// The short names of the mobile rows, in the desktop page's order.
struct FrequencyName {
    ICloudBackupFrequency frequency;
    const char *title;
};
// Serves two uses: its order is the order of the picker's items, and frequencyTitle() looks the
// labels up here. A frequency without an entry can be neither offered nor named.
constexpr FrequencyName kFrequencyNames[] = {{ICloudBackupFrequency::AfterSync, "After Sync"},
                                             {ICloudBackupFrequency::OnAppClose, "On App Close"},
                                             {ICloudBackupFrequency::Manual, "Manual"},
                                             {ICloudBackupFrequency::Daily, "Daily"}};

// Searches the table from the top; a value without an entry gives a null QString, so its row would
// have an empty detail.
QString frequencyTitle(ICloudBackupFrequency frequency)
{
    for (const FrequencyName &name : kFrequencyNames)
        if (name.frequency == frequency)
            return QString::fromLatin1(name.title);
    return {};
}

} // namespace

GeneralSettingsMobile::GeneralSettingsMobile(SettingsController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("GeneralSettingsMobile"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new IosSettingsScrollView;
    layout->addWidget(m_scroll);
    // With this as the receiver, Qt drops the connection when the page is destroyed, while the
    // controller may live on.
    connect(&controller, &SettingsController::settingsChanged, this, &GeneralSettingsMobile::render);
    render();
}

QString GeneralSettingsMobile::storageText() const
{
    // Custom is not told apart here: whatever is not ICloudDrive reads as "Local Storage", whereas
    // pickStorage() preselects nothing for Custom.
    return m_controller.settings().storageLocation == StorageLocation::ICloudDrive ? QStringLiteral("iCloud Drive")
                                                                                   : QStringLiteral("Local Storage");
}

QString GeneralSettingsMobile::backupFrequencyText() const
{
    return isBackupSectionShown() ? frequencyTitle(m_controller.settings().backupFrequency) : QString();
}

QString GeneralSettingsMobile::dateFormatText() const
{
    return SettingsController::datePatternExample(m_controller.settings().dateFormat);
}

bool GeneralSettingsMobile::isBackupSectionShown() const
{
    return m_controller.settings().storageLocation == StorageLocation::ICloudDrive;
}

bool GeneralSettingsMobile::isICloudFooterShown() const
{
    return isBackupSectionShown();
}

void GeneralSettingsMobile::render()
{
    // The date-format row follows the settings too: its picker changes them from this page.
    QList<QWidget *> children;
    // Read once, so that the footer and the backup section agree within one build: with iCloud
    // Drive the page gets three sections, otherwise two.
    const bool iCloud = isBackupSectionShown();
    children << new IosSettingsSection(QStringLiteral("Storage Location"),
                                       {navigationRow(QStringLiteral("Data Storage"), storageText(), [this] { pickStorage(); })},
                                       iCloud ? QString::fromUtf8(kICloudFooter) : QString());
    // setChildren() empties the column, so it has to come first; the gaps and sections added after
    // it land below the storage section in call order.
    m_scroll->setChildren(children);
    m_scroll->addGap(32);
    if (iCloud) {
        m_scroll->addChild(new IosSettingsSection(
            QStringLiteral("Database Backup Frequency"),
            {navigationRow(QStringLiteral("Backup Frequency"), backupFrequencyText(), [this] { pickBackupFrequency(); })},
            QStringLiteral("Choose how often your database is backed up to iCloud.")));
        m_scroll->addGap(32);
    }
    m_scroll->addChild(new IosSettingsSection(
        QStringLiteral("Date & Time"),
        {navigationRow(QStringLiteral("Date Format"), dateFormatText(), [this] { pickDateFormat(); })}));
    m_scroll->addGap(32);
}

void GeneralSettingsMobile::pickStorage()
{
    const bool iCloud = isBackupSectionShown();
    const QList<QVariant> items{QStringLiteral("Local Storage"), QStringLiteral("iCloud Drive")};
    // A Custom location matches neither entry, so the picker opens without a preselected item;
    // otherwise index 1 is iCloud Drive and index 0 is Local Storage.
    whenDone(ZavorizDialog::showPickerWithLabel(
                 this, [](const QVariant &item) { return item.toString(); }, QStringLiteral("Data Storage"),
                 m_controller.settings().storageLocation == StorageLocation::Custom ? std::nullopt
                                                                                    : std::optional<QVariant>(items.at(iCloud ? 1 : 0)),
                 items),
             this, [this](const ZavorizDialog::Result &chosen) {
                 if (!chosen)
                     return;
                 // Read again instead of captured, as the settings may have changed while the
                 // picker was open. Picking the location already in use does nothing. From Custom
                 // both entries lead to a switch: Local Storage differs from Custom too, so
                 // useDefaultDirectory() runs.
                 const StorageLocation now = m_controller.settings().storageLocation;
                 if (chosen->toString() == QLatin1String("iCloud Drive")) {
                     if (now != StorageLocation::ICloudDrive)
                         m_controller.useICloudDrive();
                 } else if (chosen->toString() == QLatin1String("Local Storage")) {
                     if (now != StorageLocation::DefaultLocation)
                         m_controller.useDefaultDirectory();
                 }
             });
}

void GeneralSettingsMobile::pickBackupFrequency()
{
    QList<QVariant> items;
    // A frequency travels through the picker as an int inside a QVariant; the label function and
    // the result callback cast it back to the enum.
    for (const FrequencyName &name : kFrequencyNames)
        items << QVariant(int(name.frequency));
    whenDone(ZavorizDialog::showPickerWithLabel(
                 this, [](const QVariant &item) { return frequencyTitle(ICloudBackupFrequency(item.toInt())); },
                 QStringLiteral("Backup Frequency"), QVariant(int(m_controller.settings().backupFrequency)), items),
             this, [this, items](const ZavorizDialog::Result &chosen) {
                 // Only one of the offered values reaches the controller.
                 if (chosen && items.contains(*chosen))
                     m_controller.updateBackupFrequency(ICloudBackupFrequency(chosen->toInt()));
             });
}

void GeneralSettingsMobile::pickDateFormat()
{
    // The items are the raw patterns and the label function shows them as example dates, so the
    // value that comes back can be stored as it is.
    QList<QVariant> items;
    for (const DatePatternChoice &choice : SettingsController::datePatterns())
        items << QVariant(choice.pattern);
    whenDone(ZavorizDialog::showPickerWithLabel(
                 this, [](const QVariant &item) { return SettingsController::datePatternExample(item.toString()); },
                 QStringLiteral("Date Format"), QVariant(m_controller.shownDatePattern()), items),
             this, [this, items](const ZavorizDialog::Result &chosen) {
                 // The comparison is with the stored dateFormat, not with shownDatePattern():
                 // where the two differ, confirming the preselected entry still writes it.
                 if (chosen && items.contains(*chosen) && chosen->toString() != m_controller.settings().dateFormat)
                     m_controller.updateDateFormat(chosen->toString());
             });
}

} // namespace zavoriz

#include "moc_general_settings_mobile.cpp"
