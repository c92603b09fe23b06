#pragma once

#include "common_components/theme/views/application_theme.h"
#include "settings/athlete_settings/athlete_settings.h"
#include "settings_pages/mobile/zone_editors/zone_input_row.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace zavoriz {

class HeartRateZoneNotifier;
class KitButton;
class PaceZoneNotifier;
class PowerZoneNotifier;
class ZavorizDenseTextField;
class ZoneEditingNotifier;

// The content of a mobile zone sheet: headings, an optional number field with "Calculate", the
// zone rows and an add button, in one scrolling column. It draws the notifier's rows, hands
// edits back to it and is rebuilt when the notifier reports a change; it saves nothing itself.
// "Calculate" is enabled when the notifier could calculate at the last rebuild; a failed
// calculation shows "Error: <error>" and keeps the rows. UI thread.
class ZonesMobileEditor : public QWidget, public KitControl {
    Q_OBJECT
public:
    int rowCount() const { return int(m_rows.size()); }
    ZoneInputRow *row(int index) const { return m_rows.value(index); }
    ZavorizDenseTextField *numberField() const { return m_field; }
    KitButton *calculateButton() const { return m_calculate; }
    KitButton *addButton() const { return m_add; }
    QString noteText() const;

    void refreshKitStyle() override;

protected:
    struct Spec {
        QString heading;
        QString fieldLabel; // none: no number field
        std::function<QString()> fieldText;
        std::function<void(const QString &)> setFieldText;
        std::function<bool()> canCalculate;
        std::function<void()> calculate; // throws on bad input
        QString zonesHeading;            // none: no second heading
        QString note;
        ZoneInputType inputType = ZoneInputType::Integer;
        std::optional<QString> unit;
        int maxValue = 0;
        QString addLabel;
    };
    ZonesMobileEditor(ZoneEditingNotifier &notifier, Spec spec, QWidget *parent);

private:
    void rebuild();

    ZoneEditingNotifier &m_notifier;
    Spec m_spec;
    QVBoxLayout *m_column = nullptr;
    QList<ZoneInputRow *> m_rows;
    ZavorizDenseTextField *m_field = nullptr;
    KitButton *m_calculate = nullptr;
    KitButton *m_add = nullptr;
    QList<QWidget *> m_headings;
    QWidget *m_note = nullptr;
};

// Maximum heart rate and heart-rate zones (bpm, 0 to 1000).
class HeartRateZonesMobileEditor final : public ZonesMobileEditor {
    Q_OBJECT
public:
    explicit HeartRateZonesMobileEditor(HeartRateZoneNotifier &notifier, QWidget *parent = nullptr);
};

// Pace zones as whole minutes picked per row; the note names the athlete's unit.
class PaceZonesMobileEditor final : public ZonesMobileEditor {
    Q_OBJECT
public:
    PaceZonesMobileEditor(PaceZoneNotifier &notifier, SpeedUnit unit, QWidget *parent = nullptr);
};

// FTP and power zones (percent of the FTP, 0 to 500).
class PowerZonesMobileEditor final : public ZonesMobileEditor {
    Q_OBJECT
public:
    explicit PowerZonesMobileEditor(PowerZoneNotifier &notifier, QWidget *parent = nullptr);
};

} // namespace zavoriz
