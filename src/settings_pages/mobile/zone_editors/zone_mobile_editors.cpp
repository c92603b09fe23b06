/*
 * Builds the three zone editors from one generic column. Each subclass describes itself in a Spec
 * of texts, limits and callbacks into its notifier, and ZonesMobileEditor turns that into widgets.
 * Edits go from a row or the number field to the notifier, whose changed signal leads back to
 * rebuild, which discards the whole column and creates it anew. The notifier is held by reference,
 * here and in the callbacks, so it must outlive the editor.
 */
#include "settings_pages/mobile/zone_editors/zone_mobile_editors.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "settings/controllers/zone_editing_notifiers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavoriz {

ZonesMobileEditor::ZonesMobileEditor(ZoneEditingNotifier &notifier, Spec spec, QWidget *parent)
    : QWidget(parent), m_notifier(notifier), m_spec(std::move(spec))
{
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("zoneEditorContent"));
    content->setStyleSheet(QStringLiteral("#zoneEditorContent { background: transparent; }"));
    // The layout is installed before setWidget: QScrollArea does not show a widget whose layout is
    // added afterwards.
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    scroll->setWidget(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    connect(&notifier, &ZoneEditingNotifier::changed, this, &ZonesMobileEditor::rebuild);
    rebuild();
}

QString ZonesMobileEditor::noteText() const
{
    auto *note = qobject_cast<QLabel *>(m_note);
    return note ? note->text() : QString();
}

// Draws the column again from the Spec and the notifier's current rows. It can run inside a
// callback of a widget it discards, for instance when a swipe removes a zone, so the old widgets
// must not be deleted on the spot.
void ZonesMobileEditor::rebuild()
{
    clearLayoutLater(m_column);
    m_rows.clear();
    m_headings.clear();
    // These three are not created for every Spec, so they are reset here; otherwise the accessors
    // would return discarded widgets. m_add is replaced on each run.
    m_field = nullptr;
    m_calculate = nullptr;
    m_note = nullptr;
    const auto heading = [this](const QString &text) {
        auto *label = new QLabel(text);
        m_headings << label;
        m_column->addWidget(label);
    };
    heading(m_spec.heading);
    // Without a label the field callbacks are not called, so a Spec may leave them empty, as the
    // pace editor does; calling an empty std::function would throw.
    if (!m_spec.fieldLabel.isEmpty()) {
        ZavorizTextFieldOptions options;
        options.label = m_spec.fieldLabel;
        options.numberKeyboard = true;
        options.text = m_spec.fieldText();
        options.onChanged = m_spec.setFieldText;
        m_field = new ZavorizDenseTextField(options);
        m_calculate = new ZavorizOutlinedIconButton(materialIcon("auto_awesome"), QStringLiteral("Calculate"), [this] {
            // An exception must not leave a Qt event handler, so it ends here as a message.
            try {
                m_spec.calculate();
            } catch (const std::exception &e) {
                showZavorizErrorSnackbar(this, QStringLiteral("Error: ") + QString::fromUtf8(e.what()), QString());
            }
        });
        m_calculate->setEnabledFlag(m_spec.canCalculate());
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(m_field, 1);
        line->addWidget(m_calculate);
        m_column->addLayout(line);
    }
    if (!m_spec.zonesHeading.isEmpty())
        heading(m_spec.zonesHeading);
    if (!m_spec.note.isEmpty()) {
        auto *note = new QLabel(m_spec.note);
        note->setWordWrap(true);
        m_note = note;
        m_column->addWidget(note);
    }
    auto *rows = new QVBoxLayout;
    rows->setSpacing(0);
    const std::vector<ZoneRowTexts> &texts = m_notifier.rows();
    // The index is valid until the next rebuild. After removing zone 0 of three, the old zone 1 is
    // at position 0, and a row still holding index 1 would edit its neighbour; the rebuild hands
    // out fresh numbers.
    for (int i = 0; i < int(texts.size()); ++i) {
        // Rows are told apart by position: several may share a name.
        auto *row = new ZoneInputRow(
            texts[size_t(i)], [this, i](const ZoneRowTexts &edited) { m_notifier.setRow(size_t(i), edited); },
            [this, i] { m_notifier.removeZone(size_t(i)); }, m_spec.inputType, m_spec.unit, 0, m_spec.maxValue);
        rows->addWidget(row);
        m_rows << row;
    }
    m_column->addLayout(rows);
    // Adds to the notifier only; the new row shows up through the changed signal.
    m_add = new ZavorizOutlinedIconButton(materialIcon("add"), m_spec.addLabel, [this] { m_notifier.addNewZone(); });
    m_add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_column->addWidget(m_add);
    m_column->addStretch(1);
    refreshKitStyle();
}

void ZonesMobileEditor::refreshKitStyle()
{
    const ThemeColors &t = currentTheme();
    for (QWidget *heading : m_headings) {
        heading->setFont(textFont(TextStyle::MediumTitle, 0, 600));
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.onSurface)));
    }
    if (m_note) {
        m_note->setFont(textFont(TextStyle::SmallBody));
        m_note->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.kitMutedForeground)));
    }
}

// The Spec is filled by position, so its order must match the struct. The base constructor already
// calls some of these functions through rebuild; they reach the notifier alone and not the
// half-built editor.
HeartRateZonesMobileEditor::HeartRateZonesMobileEditor(HeartRateZoneNotifier &notifier, QWidget *parent)
    : ZonesMobileEditor(notifier,
                        Spec{QStringLiteral("Heart Rate Settings"), QStringLiteral("Max Heart Rate"),
                             [&notifier] { return notifier.maxHeartRateText(); },
                             [&notifier](const QString &text) { notifier.setMaxHeartRateText(text); },
                             [&notifier] { return notifier.canCalculateZones(); },
                             [&notifier] { notifier.calculateAutomaticZones(); }, QStringLiteral("Heart Rate Zones"),
                             QString(), ZoneInputType::Integer, QStringLiteral("bpm"), 1000, QStringLiteral("Add Zone")},
                        parent)
{
    setObjectName(QStringLiteral("HeartRateZonesMobileEditor"));
}

// The limit of 60 and the missing unit have no effect on the picker: for Pace, ZoneInputRow::pick
// uses its own 60 and "min". A unit other than Miles is described as kilometers.
PaceZonesMobileEditor::PaceZonesMobileEditor(PaceZoneNotifier &notifier, SpeedUnit unit, QWidget *parent)
    : ZonesMobileEditor(notifier,
                        Spec{QStringLiteral("Pace Zones"), QString(), {}, {}, {}, {}, QString(),
                             QStringLiteral("Configure your running pace zones. Pace is measured in minutes:seconds per %1.")
                                 .arg(unit == SpeedUnit::Miles ? QStringLiteral("mile") : QStringLiteral("kilometer")),
                             ZoneInputType::Pace, std::nullopt, 60, QStringLiteral("Add Pace Zone")},
                        parent)
{
    setObjectName(QStringLiteral("PaceZonesMobileEditor"));
}

// Bounds are percentages, not watts: with Decimal a bound of "56.5" opens the picker at 56, and
// picking a number replaces the fraction.
PowerZonesMobileEditor::PowerZonesMobileEditor(PowerZoneNotifier &notifier, QWidget *parent)
    : ZonesMobileEditor(notifier,
                        Spec{QStringLiteral("Power Settings"), QStringLiteral("FTP (Functional Threshold Power)"),
                             [&notifier] { return notifier.ftpText(); },
                             [&notifier](const QString &text) { notifier.setFtpText(text); },
                             [&notifier] { return notifier.canCalculateZones(); },
                             [&notifier] { notifier.calculateAutomaticZones(); }, QStringLiteral("Power Zones"),
                             QStringLiteral("Power zones are defined as percentages of your FTP. For example, Zone 2 is "
                                            "typically 56-75% of FTP."),
                             ZoneInputType::Decimal, QStringLiteral("%"), 500, QStringLiteral("Add Power Zone")},
                        parent)
{
    setObjectName(QStringLiteral("PowerZonesMobileEditor"));
}

} // namespace zavoriz

#include "moc_zone_mobile_editors.cpp"
