/*
 * Edits the athlete's maximum heart rate, FTP, speed unit and three zone tables on one card, with
 * the data held by AthleteSettingsController. What is typed goes to the controller, and its
 * updated signal makes the view rebuild the table rows and the unit buttons from the controller's
 * state. The two number fields are written back only after a load, which starts when the view is
 * first shown or when the refresh button is pressed. Rows are addressed by kind and index, so the
 * widget lists must be replaced together with the widgets they point to.
 */
#include "settings_pages/athlete_settings/views/athlete_settings_view.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/snackbar_type.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "utils/when_done.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace zavoriz {
namespace {

using ZoneKind = AthleteSettingsController::ZoneKind;

// What a zone table of one kind says.
struct TableTexts {
    const char *add;
    const char *lowerLabel;
    const char *lowerHint;
    const char *upperLabel;
    const char *upperHint;
};

// Power is handled after the switch, so a kind without its own case would get the power texts.
TableTexts tableTexts(ZoneKind kind)
{
    switch (kind) {
    case ZoneKind::HeartRate:
        return {"Add Zone", "Lower", "Lower", "Upper", "Upper"};
    case ZoneKind::Pace:
        return {"Add Pace Zone", "Lower (min:sec)", "5:00", "Upper (min:sec)", "6:00"};
    case ZoneKind::Power:
        break;
    }
    return {"Add Power Zone", "Lower (%)", "0", "Upper (%)", "100"};
}

// index counts from 0, so heart rate row 0 reads "Zone 1 Name"; the other kinds have no number in
// the label.
QString nameLabel(ZoneKind kind, int index)
{
    return kind == ZoneKind::HeartRate ? QStringLiteral("Zone %1 Name").arg(index + 1) : QStringLiteral("Zone Name");
}

SnackbarType snackbarTypeOf(AthleteSettingsController::MessageKind kind)
{
    switch (kind) {
    case AthleteSettingsController::MessageKind::Error:
        return SnackbarType::Error;
    case AthleteSettingsController::MessageKind::Success:
        return SnackbarType::Success;
    case AthleteSettingsController::MessageKind::Info:
        break;
    }
    return SnackbarType::Info;
}

ZavorizDenseTextField *field(const QString &label, const QString &hint, const QString &text, bool number,
                             TextCallback onChanged)
{
    ZavorizTextFieldOptions options;
    options.label = label;
    options.hint = hint;
    options.text = text;
    options.numberKeyboard = number;
    options.onChanged = std::move(onChanged);
    return new ZavorizDenseTextField(options);
}

} // namespace

AthleteSettingsView::AthleteSettingsView(AthleteSettingsController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("AthleteSettingsView"));
    // One empty list per kind. m_rows is indexed by the number of the kind, so those numbers must
    // stay within 0 to 2, while m_tables and m_adds are indexed by the order in which the tables
    // are built.
    m_rows = {{}, {}, {}};
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(12);
    const auto title = [this, layout](const QString &text) {
        auto *label = new QLabel(text);
        m_titles << label;
        layout->addWidget(label);
        return label;
    };
    const auto numberLine = [layout](ZavorizDenseTextField *input, KitButton *button) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(input, 1);
        line->addWidget(button);
        layout->addLayout(line);
    };

    auto *head = new QHBoxLayout;
    auto *heartTitle = new QLabel(QStringLiteral("Heart Rate Settings"));
    // Added by hand because this title shares its line with the refresh button; a title missing
    // from m_titles would get no font or colour from refreshKitStyle.
    m_titles << heartTitle;
    head->addWidget(heartTitle, 1);
    m_refresh = new ZavorizOutlinedIconButton(materialIcon("refresh"), QStringLiteral("Refresh settings"),
                                              [this] { refresh(); });
    head->addWidget(m_refresh);
    layout->addLayout(head);
    m_maxHeartRate = field(QStringLiteral("Max Heart Rate"), QString(), controller.maxHeartRateText(), true,
                           [this](const QString &text) { m_controller.setMaxHeartRateText(text); });
    // The button acts only while the typed value can be used; a press does nothing otherwise.
    m_calculateZones = new ZavorizOutlinedIconButton(materialIcon("auto_awesome"), QStringLiteral("Calculate Zones"), [this] {
        if (m_controller.canCalculateZones())
            m_controller.calculateAutomaticZones();
    });
    numberLine(m_maxHeartRate, m_calculateZones);
    title(QStringLiteral("Heart Rate Zones"));
    layout->addWidget(buildTable(ZoneKind::HeartRate));

    title(QStringLiteral("Power Settings"));
    m_ftp = field(QStringLiteral("FTP (Functional Threshold Power)"), QString(), controller.ftpText(), true,
                  [this](const QString &text) { m_controller.setFtpText(text); });
    m_calculatePower = new ZavorizOutlinedIconButton(materialIcon("auto_awesome"), QStringLiteral("Calculate Zones"), [this] {
        if (m_controller.canCalculatePowerZones())
            m_controller.calculateAutomaticPowerZones();
    });
    numberLine(m_ftp, m_calculatePower);
    title(QStringLiteral("Power Zones"));
    m_powerNote = new QLabel(QStringLiteral(
        "Power zones are defined as percentages of your FTP. For example, Zone 2 is typically 56-75% of FTP."));
    m_powerNote->setWordWrap(true);
    layout->addWidget(m_powerNote);
    layout->addWidget(buildTable(ZoneKind::Power));

    title(QStringLiteral("Speed Unit"));
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_kilometres = new ZavorizButton(QStringLiteral("/km"), [this] { m_controller.setSpeedUnit(SpeedUnit::Meters); });
    m_miles = new ZavorizButton(QStringLiteral("/mi"), [this] { m_controller.setSpeedUnit(SpeedUnit::Miles); });
    segments->addWidget(m_kilometres);
    segments->addWidget(m_miles);
    segments->addStretch(1);
    layout->addLayout(segments);
    title(QStringLiteral("Pace Zones"));
    layout->addWidget(buildTable(ZoneKind::Pace));

    // Makes the same call as the Save button under each table; it takes no kind, so all four
    // buttons do the same.
    auto *lastSave = new ZavorizButton(QStringLiteral("Save"), [this] { m_controller.saveSettings(); });
    m_saves << lastSave;
    layout->addWidget(lastSave, 0, Qt::AlignRight);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ZavorizPlatformCard(content, 0, 16));

    connect(&controller, &AthleteSettingsController::updated, this, [this] {
        renderTables();
        renderUnit();
    });
    connect(&controller, &AthleteSettingsController::message, this,
            [this](const QString &title, const QString &text, AthleteSettingsController::MessageKind kind) {
                showZavorizSnackbar(this, title, text, snackbarTypeOf(kind));
            });
    // Shows what the controller holds already, before any load by this view. All three tables must
    // have been built, since m_tables.at(t) is read for each.
    renderTables();
    renderUnit();
    refreshKitStyle();
}

// Builds the fixed frame of one table: an empty rows layout above a line with the Add and Save
// buttons. renderTables clears and fills only the inner layout, so the buttons survive each
// rebuild.
QWidget *AthleteSettingsView::buildTable(ZoneKind kind)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *rows = new QVBoxLayout;
    rows->setSpacing(8);
    layout->addLayout(rows);
    // This list and m_adds grow by one entry per call, so the order of the calls in the
    // constructor decides the indexes used in renderTables and addButton; a new or moved table
    // needs a change in all three places.
    m_tables << rows;
    auto *actions = new QHBoxLayout;
    auto *add = new ZavorizOutlinedIconButton(materialIcon("add"), QString::fromLatin1(tableTexts(kind).add),
                                              [this, kind] { m_controller.addNewZone(kind); });
    m_adds << add;
    actions->addWidget(add);
    actions->addStretch(1);
    auto *save = new ZavorizButton(QStringLiteral("Save"), [this] { m_controller.saveSettings(); });
    m_saves << save;
    actions->addWidget(save);
    layout->addLayout(actions);
    return box;
}

int AthleteSettingsView::rowCount(ZoneKind kind) const
{
    return int(m_rows.at(int(kind)).size());
}

// value() gives an empty RowWidgets for an index out of range instead of failing, which the sync
// callbacks in renderTables rely on.
AthleteSettingsView::RowWidgets AthleteSettingsView::row(ZoneKind kind, int index) const
{
    return m_rows.at(int(kind)).value(index);
}

KitButton *AthleteSettingsView::addButton(ZoneKind kind) const
{
    // m_adds is in the order the tables were built: heart rate, power, pace.
    switch (kind) {
    case ZoneKind::HeartRate:
        return m_adds.at(0);
    case ZoneKind::Power:
        return m_adds.at(1);
    case ZoneKind::Pace:
        break;
    }
    return m_adds.at(2);
}

void AthleteSettingsView::refresh()
{
    // Set before the load ends, so that showing the view again meanwhile does not start a second
    // load.
    m_loadedOnce = true;
    m_loading = true;
    m_refresh->setEnabledFlag(false);
    whenDone(m_controller.loadSettings(), this, [this] {
        m_loading = false;
        m_refresh->setEnabledFlag(true);
        renderNumbers();
        renderTables();
        renderUnit();
    });
}

void AthleteSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_loadedOnce)
        refresh();
}

void AthleteSettingsView::renderNumbers()
{
    if (m_maxHeartRate->text() != m_controller.maxHeartRateText())
        m_maxHeartRate->setText(m_controller.maxHeartRateText());
    if (m_ftp->text() != m_controller.ftpText())
        m_ftp->setText(m_controller.ftpText());
}

void AthleteSettingsView::renderTables()
{
    // Tables are built in the order heart rate, power, pace.
    const ZoneKind kinds[] = {ZoneKind::HeartRate, ZoneKind::Power, ZoneKind::Pace};
    // The focus on a row about to go (a remove button just pressed, a field) is parked on the
    // card first: hiding the focused widget would pass the focus down the chain, and the page
    // would scroll to wherever it lands. It comes back to the same place of the new rows.
    struct FocusPlace {
        ZoneKind kind;
        int row;
        int column; // name, lower, upper, remove
    };
    std::optional<FocusPlace> focus;
    // Only a focus inside this view is remembered, so a rebuild does not pull it away from another
    // part of the window.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        for (const ZoneKind kind : kinds) {
            const QList<RowWidgets> &rows = m_rows.at(int(kind));
            for (int i = 0; i < rows.size() && !focus; ++i) {
                // The order here is the meaning of FocusPlace::column and must match the list used
                // to restore the focus below. A cell may hold an inner widget that has the focus,
                // hence the isAncestorOf test.
                const QWidget *cells[] = {rows[i].name, rows[i].lower, rows[i].upper, rows[i].remove};
                for (int c = 0; c < 4; ++c)
                    if (cells[c] && (cells[c] == focused || cells[c]->isAncestorOf(focused)))
                        focus = FocusPlace{kind, i, c};
            }
        }
        if (focus)
            setFocus(Qt::OtherFocusReason);
    }
    for (int t = 0; t < 3; ++t) {
        const ZoneKind kind = kinds[t];
        QVBoxLayout *table = m_tables.at(t);
        // The rebuild can start from a press on one of these remove buttons, so the old widgets
        // must not be destroyed while that press is still being handled.
        clearLayoutLater(table);
        QList<RowWidgets> &widgets = m_rows[int(kind)];
        widgets.clear();
        const std::vector<ZoneRowTexts> &rows = m_controller.rows(kind);
        const TableTexts texts = tableTexts(kind);
        for (int i = 0; i < int(rows.size()); ++i) {
            const ZoneRowTexts &texts_ = rows[size_t(i)];
            // Sends all three texts of the row, whichever field changed. The widgets are looked up
            // when the callback runs, not captured: a row still being built is not in the list
            // yet, so row() returns null pointers and nothing is sent.
            const auto sync = [this, kind, i](const QString &) {
                const RowWidgets w = row(kind, i);
                if (w.name && w.lower && w.upper)
                    m_controller.setRow(kind, size_t(i), {w.name->text(), w.lower->text(), w.upper->text()});
            };
            RowWidgets w;
            w.name = field(nameLabel(kind, i), QString(), texts_.name, false, sync);
            // A pace bound is typed as min:sec, such as 5:00, so it does not get the number
            // keyboard.
            w.lower = field(QString::fromLatin1(texts.lowerLabel), QString::fromLatin1(texts.lowerHint),
                            texts_.lowerBound, kind != ZoneKind::Pace, sync);
            w.upper = field(QString::fromLatin1(texts.upperLabel), QString::fromLatin1(texts.upperHint),
                            texts_.upperBound, kind != ZoneKind::Pace, sync);
            // The index is fixed when the row is built, so a removal needs a rebuild: with rows 0,
            // 1 and 2, removing 1 makes the former row 2 the new row 1, whose button must then
            // carry 1.
            w.remove = new ZavorizIconButton(materialIcon("remove_circle_outline"),
                                             [this, kind, i] { m_controller.removeZone(kind, size_t(i)); }, 16);
            w.remove->setTooltipText(QStringLiteral("Remove zone"));
            auto *line = new QHBoxLayout;
            line->setSpacing(8);
            // The name is twice as wide as each bound.
            line->addWidget(w.name, 2);
            line->addWidget(w.lower, 1);
            line->addWidget(w.upper, 1);
            line->addWidget(w.remove);
            table->addLayout(line);
            widgets << w;
        }
    }
    if (focus) {
        const QList<RowWidgets> &rows = m_rows.at(int(focus->kind));
        if (rows.isEmpty()) {
            // With no row left, the table's Add button takes the focus, as it exists without rows.
            addButton(focus->kind)->setFocus(Qt::OtherFocusReason);
        } else {
            // Stays on the same index, or on the last row when that index is gone: removing row 4
            // of five leaves four rows, and min(4, 3) gives row 3, again on its remove button.
            const RowWidgets &w = rows.at(std::min(focus->row, int(rows.size()) - 1));
            QWidget *cells[] = {w.name, w.lower, w.upper, w.remove};
            cells[focus->column]->setFocus(Qt::OtherFocusReason);
        }
    }
}

void AthleteSettingsView::renderUnit()
{
    const ThemeColors &t = currentTheme();
    const bool miles = m_controller.speedUnit() == SpeedUnit::Miles;
    for (KitButton *button : {m_kilometres, m_miles}) {
        // True for the button that matches the unit. With Miles, /mi gives true == true and /km
        // gives false == true, so only /mi is selected; with the other unit both results turn
        // round.
        const bool selected = (button == m_miles) == miles;
        // The chosen segment is filled; the other one sits on the muted colour.
        button->setBackgroundColor(selected ? std::nullopt : std::optional<QColor>(t.kitMuted));
        button->setCustomLabelColor(selected ? std::nullopt : std::optional<QColor>(t.onSurface));
    }
}

// The style sheets hold fixed colour values, so this has to run again after a theme change.
void AthleteSettingsView::refreshKitStyle()
{
    const ThemeColors &t = currentTheme();
    for (QLabel *title : m_titles) {
        title->setFont(textFont(TextStyle::MediumTitle, 0, 600));
        title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.onSurface)));
    }
    m_powerNote->setFont(textFont(TextStyle::SmallBody));
    m_powerNote->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.kitMutedForeground)));
    // Belongs here because the segment that is not chosen takes its colours from the theme too.
    renderUnit();
}

} // namespace zavoriz

#include "moc_athlete_settings_view.cpp"
