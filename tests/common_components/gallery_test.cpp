// Builds every control of the UI kit in the light and the dark theme, at a desktop and a
// mobile window width, and writes one picture per control and theme:
// screenshots/ui_kit_<control>_<theme>.png (desktop on the left, mobile on the right).

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/material_icons.h"
#include "common_components/notification_controller.h"
#include "common_components/views/floating_notifications.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/ordering_selector.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_clickable_path.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/views/zavoriz_date_pickers.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_icon.h"
#include "common_components/views/zavoriz_icon_svg.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <functional>
#include <memory>

namespace zavoriz {
namespace {

constexpr int kDesktopWidth = 1000;
constexpr int kMobileWidth = 420;

// Owns one top-level window; layout belongs to that window, so the pointer is valid only while the
// window lives.
struct Host {
    std::unique_ptr<QWidget> window;
    QVBoxLayout *layout;
};

// Makes an empty window with a vertical layout for a builder to fill. The size is what is asked
// for: the layout's minimum size can still make the shown window larger.
Host makeHost(int width, int height)
{
    Host host{std::make_unique<QWidget>(), nullptr};
    // Lets show() run layout and make the children visible without putting a window on the screen.
    host.window->setAttribute(Qt::WA_DontShowOnScreen);
    host.window->setAutoFillBackground(true);
    host.window->resize(width, height);
    host.layout = new QVBoxLayout(host.window.get());
    host.layout->setContentsMargins(16, 16, 16, 16);
    host.layout->setSpacing(12);
    return host;
}

// Lines up parentless widgets from the left. Adding them to the layout makes the new widget their
// parent, and the caller's layout in turn takes over the returned one.
QWidget *row(QList<QWidget *> widgets)
{
    auto *w = new QWidget;
    auto *layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Top alignment keeps each control at its own height; without it the shorter ones could be
    // stretched to the height of the row.
    for (QWidget *child : widgets)
        layout->addWidget(child, 0, Qt::AlignTop);
    // Takes the leftover width, so the controls stay together at the left in the desktop window.
    layout->addStretch(1);
    return w;
}

QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(textFont(TextStyle::SmallLabel, 10));
    return label;
}

using Builder = std::function<QPixmap(QWidget *window, QVBoxLayout *layout)>;

// Shows the window and works off pending events. Builders that open a dialog, snackbar or menu
// call it first, so that these open over a page that is already laid out; grabWindow calls it
// again for whatever was added since.
void settle(QWidget *window)
{
    window->show();
    refreshKitControls(window);
    // Several rounds, because handling one event can post another, such as a layout request after
    // a polish or resize.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Turns the window's current content into a picture. It covers the window and its child widgets
// only; a popup that is a window of its own has to be drawn in separately, as the context menu
// entry does.
QPixmap grabWindow(QWidget *window)
{
    settle(window);
    // Pictures show controls at rest: entrance and expansion animations at their end.
    for (QVariantAnimation *animation : window->findChildren<QVariantAnimation *>()) {
        // Endless animations have a loop count of -1 and no end to jump to, so they are left as
        // they are. QPropertyAnimation derives from QVariantAnimation and is therefore found too.
        if (animation->loopCount() == 1 && animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(animation->duration());
    }
    // Handles the repaints and layout changes caused by the jump before the picture is taken.
    QApplication::processEvents();
    return window->grab();
}

// Each gallery entry: a name, the height of its window and the builder.
struct Entry {
    const char *name;
    // Height of the desktop window; the mobile one gets 140 px more, so 330 becomes 470.
    int height;
    Builder build;
};

// Only collects the builders; no widget exists until the test calls one. Each builder runs once
// per width and theme, so it must create fresh widgets every time and leave no state behind for
// its next run. The name becomes part of the picture's file name and has to be unique, or a later
// entry would write to the same name.
QList<Entry> entries()
{
    QList<Entry> list;
    list.append({"buttons", 330, [](QWidget *w, QVBoxLayout *l) {
        auto *icon = new ZavorizIconButton(materialIcon(u"settings"), [] {}, 16);
        auto *borderless = new ZavorizIconButton(materialIcon(u"refresh"), [] {}, 16);
        borderless->setBorderless(true);
        auto *destructiveIcon = new ZavorizIconButton(materialIcon(u"delete"), [] {}, 16);
        destructiveIcon->setDestructive(true);
        auto *withIcon = new ZavorizButton("Save", [] {});
        withIcon->setGlyph(materialIcon(u"save"));
        l->addWidget(caption("Primary, destructive, disabled"));
        // The button labelled Disabled is built without a callback, while the others get one that
        // does nothing.
        l->addWidget(row({new ZavorizButton("Continue", [] {}), withIcon, new ZavorizButtonDestructive("Delete", [] {}),
                          new ZavorizButton("Disabled")}));
        l->addWidget(caption("Outlined and text buttons"));
        l->addWidget(row({new ZavorizOutlinedButton("Cancel", [] {}), new ZavorizOutlinedIconButton(materialIcon(u"logout"), "Sign out", [] {}),
                          new ZavorizTextButton("Learn more", [] {}), new ZavorizTextIconButton(materialIcon(u"add"), "Add widget", [] {})}));
        l->addWidget(caption("Icon buttons and checkboxes"));
        l->addWidget(row({icon, borderless, destructiveIcon, new ZavorizCheckbox(true, {}, "Show zones"),
                          new ZavorizCheckbox(false, {}, "Smooth")}));
        l->addStretch(1);
        return grabWindow(w);
    }});
    list.append({"cards", 300, [](QWidget *w, QVBoxLayout *l) {
        auto text = [](const QString &s) {
            auto *label = new QLabel(s);
            label->setFont(textFont(TextStyle::MediumBody));
            return label;
        };
        l->addWidget(new ZavorizCard(text("A card with the kit's border"), ZavorizCard::Options{std::nullopt, 0, 16, false, true}));
        l->addWidget(new ZavorizCard(text("A selected card"), ZavorizCard::Options{std::nullopt, 0, 16, true, false}));
        l->addWidget(new ZavorizPlatformCard(text("Platform card, no padding"), 4, 0, true));
        l->addStretch(1);
        return grabWindow(w);
    }});
    list.append({"dialog_alert", 420, [](QWidget *w, QVBoxLayout *l) {
        l->addWidget(new QLabel("Page behind the dialog"));
        l->addStretch(1);
        settle(w);
        // The picture is taken right after this call, so the builder relies on it returning while
        // the dialog is still open. The dialog is left open here and dismissed by the test once
        // both widths are drawn. The other dialog and picker entries work the same way.
        ZavorizDialog::confirmDestructive(w, "Delete dashboard", "This removes the dashboard and all its widgets.", "Delete");
        return grabWindow(w);
    }});
    list.append({"dialog_content", 520, [](QWidget *w, QVBoxLayout *l) {
        l->addWidget(new QLabel("Page behind the dialog"));
        l->addStretch(1);
        settle(w);
        // Combines a custom content widget with a title, a message and two actions, where the
        // alert entry has just texts and a confirm label.
        ZavorizTextFieldOptions name;
        name.label = "Name";
        name.hint = "Morning run";
        ZavorizDialogOptions options;
        options.title = "Rename session";
        options.message = "The new name shows in the explorer and on the calendar.";
        options.actions = {{"Cancel", std::nullopt, ZavorizDialogActionStyle::Cancel, {}}, {"Rename", QVariant(true), ZavorizDialogActionStyle::Primary, {}}};
        options.maxWidth = 480;
        ZavorizDialog::show(new ZavorizTextField(name), w, options);
        return grabWindow(w);
    }});
    list.append({"bottom_sheet", 520, [](QWidget *w, QVBoxLayout *l) {
        l->addWidget(new QLabel("Page behind the sheet"));
        l->addStretch(1);
        settle(w);
        ZavorizDialog::showPickerWithLabel(w, {}, "Select Speed Unit", QVariant("km/h"), {"km/h", "mph", "m/s", "min/km"});
        return grabWindow(w);
    }});
    list.append({"number_picker", 420, [](QWidget *w, QVBoxLayout *l) {
        l->addStretch(1);
        settle(w);
        ZavorizDialog::showNumberPicker(w, 300, 1000, 1, "W", "FTP (Functional Threshold Power)");
        return grabWindow(w);
    }});
    list.append({"list_picker", 460, [](QWidget *w, QVBoxLayout *l) {
        l->addStretch(1);
        settle(w);
        // Turns an option into the widget that represents it, here a label in the body font.
        ZavorizDialog::showPicker(w, "Select Speed Unit", {"km/h", "mph", "m/s"}, QVariant("mph"), [](const QVariant &v) {
            auto *label = new QLabel(v.toString());
            label->setFont(textFont(TextStyle::MediumBody));
            return label;
        });
        return grabWindow(w);
    }});
    list.append({"date_picker", 520, [](QWidget *w, QVBoxLayout *l) {
        l->addStretch(1);
        settle(w);
        // Fixed dates, none taken from the current day, so the chosen week and the allowed range
        // are the same in every run.
        ZavorizDatePickers::showDateRangePicker(w, QDate(2024, 12, 9), QDate(2024, 12, 15), QDate(2020, 1, 1), QDate(2025, 12, 31));
        return grabWindow(w);
    }});
    list.append({"dropdowns", 330, [](QWidget *w, QVBoxLayout *l) {
        // Shared by the three dropdowns below: one with a chosen value, one with none, and one
        // with its last argument false.
        const QList<QVariant> units{"km/h", "mph", "m/s"};
        l->addWidget(row({new ZavorizDropdownButton({units, QVariant("mph"), {}, {}, "Unit", "Speed unit", 180, true}),
                          new ZavorizDropdownButton({units, std::nullopt, {}, {}, "Choose a unit", "Empty", 180, true}),
                          new ZavorizDropdownButton({units, QVariant("km/h"), {}, {}, "Unit", "Disabled", 140, false})}));
        l->addWidget(row({new ZavorizChipWithDropdown({"Power Zones", true, {}, QVariant("left"), {}, {"left", "right"}, "Axis", {}}),
                          new ZavorizChipWithDropdown({"HR Zones", false, {}, std::nullopt, {}, {"left", "right"}, "Axis", {}})}));
        l->addWidget(new ZavorizListTile({"Morning run", "12.4 km, 01:02:05", materialIcon(u"chevron_right"), [] {}, false, {}, {}, {}, 8}));
        l->addWidget(new ZavorizListTile({"Evening ride", "Selected row", QChar(), [] {}, true, {}, {}, {}, 8}));
        l->addStretch(1);
        return grabWindow(w);
    }});
    list.append({"notifications", 420, [](QWidget *w, QVBoxLayout *l) {
        // Static, so it outlives the FloatingNotifications widget that is handed it and that stays
        // in the window after this builder returns. Every run of the entry therefore shares one
        // controller.
        static NotificationController controller;
        // Clears anything an earlier run left in the shared controller, so the picture holds one
        // notification.
        controller.dismissAll();
        controller.show({{"Download", [] {}}, {"Later", [] {}}}, "Version 1.4.0 is available with faster imports.");
        auto *page = new QLabel("Page content");
        page->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        // Drops the 16 px margins from makeHost so that the notification area reaches the window's
        // edges.
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new FloatingNotifications(controller, page));
        settle(w);
        showZavorizSuccessSnackbar(w, "Copied", "Path copied to clipboard");
        // Taken before the notifications are dismissed; the pixmap is a finished picture and does
        // not change when they go.
        QPixmap shot = grabWindow(w);
        controller.dismissAll();
        return shot;
    }});
    list.append({"settings_rows", 560, [](QWidget *w, QVBoxLayout *l) {
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new IosUserAccountHeader(AccountHeaderUser{"Ada Lovelace", "ada@example.com"}, [] {}));
        // The same header with no user, to picture the state without an account beside the one
        // with it.
        l->addWidget(new IosUserAccountHeader(std::nullopt, {}));
        l->addWidget(new IosSettingsSection(
            "Data", {new IosSettingsListTile({"Storage location", {}, nullptr, [] {}, IosSettingsListTileType::Navigation, "Default"}),
                     new IosSettingsListTile({"Database size", {}, nullptr, {}, IosSettingsListTileType::Info, "42 MB"}),
                     new IosSettingsListTile({"Back up now", "Creates an iCloud backup", nullptr, [] {}, IosSettingsListTileType::Action, {}})},
            "Backups run after every sync."));
        auto *value = new QLabel("dd.MM.yyyy");
        l->addWidget(new IosSettingsSection("Formats", {new IosFormRow("Date format", value)}));
        l->addStretch(1);
        return grabWindow(w);
    }});
    list.append({"icons", 380, [](QWidget *w, QVBoxLayout *l) {
        QList<QWidget *> glyphs;
        for (const char *name : {"home", "directions_bike", "bedtime", "insights", "settings", "sell", "search", "auto_awesome", "calendar_today", "folder_open"})
            glyphs.append(new ZavorizIcon(materialIcon(QString::fromLatin1(name)), 20));
        l->addWidget(caption("Material icons"));
        l->addWidget(row(glyphs));
        QList<QWidget *> sports;
        // Goes over the whole list of workout types, so a type added there shows up in the picture
        // without a change here.
        for (WorkoutType type : allWorkoutTypes)
            sports.append(new SportTypeIcon(type, 20));
        l->addWidget(caption("Sports"));
        l->addWidget(row(sports));
        auto *bike = new ZavorizIconSvg(ZavorizSvgVariant::Bike);
        bike->setFixedSize(40, 40);
        auto *ai = new ZavorizIconSvg(ZavorizSvgVariant::AiAssistant);
        ai->setFixedSize(40, 40);
        l->addWidget(row({bike, ai, caption("Help"), new ZavorizHelpIcon("Explains the control")}));
        l->addWidget(new ZavorizClickablePath("FIT Export Path", "/home/athlete/Documents/zavoriz/fit_exports", materialIcon(u"folder_open")));
        l->addStretch(1);
        return grabWindow(w);
    }});
    list.append({"text_fields", 600, [](QWidget *w, QVBoxLayout *l) {
        ZavorizTextFieldOptions plain;
        plain.label = "Session name";
        plain.hint = "Morning run";
        // Starts as a copy of plain, so label and hint have to be set before this line to carry
        // over. denseError takes its label and width of 200 from dense in the same way.
        ZavorizTextFieldOptions error = plain;
        error.text = "x";
        error.error = "At least three characters";
        ZavorizTextFieldOptions dense;
        dense.label = "Max items";
        dense.width = 200;
        dense.text = "25";
        ZavorizTextFieldOptions denseError = dense;
        denseError.text = "-1";
        denseError.error = "Must be positive";
        l->addWidget(new ZavorizTextField(plain));
        l->addWidget(new ZavorizTextField(error));
        ZavorizTextFieldOptions notes;
        notes.label = "Notes";
        notes.multiline = true;
        notes.maxLines = 4;
        notes.text = "Easy first hour.\nThen 3 x 10 min at threshold.";
        l->addWidget(new ZavorizTextField(notes));
        l->addWidget(row({new ZavorizDenseTextField(dense), new ZavorizDenseTextField(denseError)}));
        auto *date = new ZavorizDateTextField("dd.MM.yyyy HH:mm", "Date");
        date->setFixedWidth(220);
        l->addWidget(date);
        l->addWidget(new ZavorizSaveableTextField("Threshold ride", {}, "Template name", {}, 320));
        auto *withSave = new ZavorizTextFieldWithSave("250", {}, "FTP", "Watts", ZavorizTextFieldType::Number);
        // Replaces the initial 250, so the picture shows a field whose text differs from the value
        // it was built with.
        withSave->field()->setText("265");
        withSave->setFixedWidth(320);
        l->addWidget(withSave);
        l->addStretch(1);
        return grabWindow(w);
    }});
    list.append({"context_menu", 460, [](QWidget *w, QVBoxLayout *l) {
        l->addWidget(new QLabel("Right-click target"));
        l->addStretch(1);
        settle(w);
        // Covers the different kinds of item: a date line with no action, two plain entries and
        // one that holds a nested entry.
        const QList<ZavorizMenuItem> items{
            {materialIcon(u"calendar_today"), "31.12.2024", {}, {}, QChar(), false},
            {materialIcon(u"directions_bike"), "Open garmin activity", [] {}, {}, QChar(), true},
            {materialIcon(u"sell"), "Assign Tag", [] {}, {}, QChar(), true},
            {materialIcon(u"more_horiz"), "More", {}, {{materialIcon(u"edit"), "Custom Metric Manual Input", [] {}, {}, QChar(), true}}, QChar(), true}};
        showZavorizContextMenu(w, items, QPoint(40, 40), "31.12.2024");
        QPixmap shot = grabWindow(w);
        // Without an open menu of this kind the window picture is returned as it is.
        if (QMenu *menu = openContextMenu(w)) {
            // The desktop menu is its own popup: draw it over the window picture.
            QApplication::processEvents();
            const QPixmap menuShot = menu->grab();
            // Lives only inside this block, so painting on shot has ended before shot is returned.
            QPainter p(&shot);
            // The same offset the menu was asked to open at, so it appears at its place in the
            // window.
            p.drawPixmap(40, 40, menuShot);
            // Closed here because the test's clean-up loop handles dialogs only; the menu would
            // otherwise still be open when the next window is built.
            menu->close();
        }
        return shot;
    }});
    list.append({"labeled_data", 440, [](QWidget *w, QVBoxLayout *l) {
        l->addWidget(row({new LabeledData("Avg HR", "142 bpm", QString("139 bpm")), new LabeledData("Distance", "12.35 km", std::nullopt, DataOrientation::Horizontal),
                          new CompactLabeledData("Duration", "01:02:05"), new CompactLabeledData("Power", "245", "W"),
                          new OutlinedText("Connected"), new OutlinedText("Beta", QColor(0xE8, 0x65, 0x48))}));
        // The sample holds strings, a decimal and a negative number, a boolean and a null, nested
        // in an object and an array, so the highlighter meets each kind of JSON value.
        l->addWidget(new JsonHighlightedWidget(R"({"name":"Morning","widgets":[{"type":"graph","height":2.5,"visible":true,"tag":null}],"count":-3})"));
        l->addStretch(1);
        return grabWindow(w);
    }});
    list.append({"ordering", 400, [](QWidget *w, QVBoxLayout *l) {
        l->addWidget(new OrderingSelector({25, QString("garmin.training.distance"),
                                           {{"garmin.training.distance", "Distance"}, {"garmin.training.duration", "Duration"}},
                                           OrderType::Descending, {}, {}, {}}));
        l->addWidget(row({new ZavorizTextFilterChip("DEEP", true, {}), new ZavorizTextFilterChip("REM", false, {}),
                          new ZavorizTextFilterChip("LIGHT", true, {}), new ZavorizTextFilterChip("AWAKE", false, {})}));
        l->addStretch(1);
        return grabWindow(w);
    }});
    return list;
}

// Puts two pictures next to each other with a 24 px gap, using their real sizes because a window
// may have grown past its requested width. With 1000 x 330 and 420 x 470 the result is 1444 x 470;
// the grey fill shows in the gap and below the shorter picture.
QPixmap sideBySide(const QPixmap &left, const QPixmap &right)
{
    QPixmap out(left.width() + 24 + right.width(), std::max(left.height(), right.height()));
    out.fill(QColor(0x80, 0x80, 0x80));
    QPainter p(&out);
    p.drawPixmap(0, 0, left);
    p.drawPixmap(left.width() + 24, 0, right);
    return out;
}

class UiKitGallery : public ::testing::TestWithParam<bool> {};

// Draws all entries in one theme; the parameter is true for dark. Nothing is compared with a
// stored picture: the test fails if no path comes back for a saved file, and the pictures are for
// a person to look at.
TEST_P(UiKitGallery, DrawsEveryControlAtBothWidths)
{
    const bool dark = GetParam();
    // Has to come before any builder runs, so that the controls are created under the theme being
    // pictured. It is set for each parameter, so the two cases do not depend on their order.
    applyApplicationTheme(dark);
    const QString theme = dark ? "dark" : "light";
    for (const Entry &entry : entries()) {
        // Both windows live until the end of the loop body, which keeps the desktop one, and any
        // dialog over it, in existence while the mobile one is drawn.
        Host desktop = makeHost(kDesktopWidth, entry.height);
        const QPixmap wide = entry.build(desktop.window.get(), desktop.layout);
        Host mobile = makeHost(kMobileWidth, entry.height + 140);
        const QPixmap narrow = entry.build(mobile.window.get(), mobile.layout);
        // saveScreenshot is given a widget, so the joined picture goes into a label. The label is
        // in no layout and must be sized by hand to hold the whole pixmap.
        QLabel picture;
        picture.setPixmap(sideBySide(wide, narrow));
        picture.resize(picture.pixmap().size());
        // The entry "buttons" in the dark theme gives ui_kit_buttons_dark.
        const QString path = zavoriz::testing::saveScreenshot(picture, QString("ui_kit_%1_%2").arg(entry.name, theme));
        EXPECT_FALSE(path.isEmpty()) << entry.name;
        // Dismiss what the entry left open before the windows go.
        while (ZavorizDialog *dialog = ZavorizDialog::topmost(nullptr))
            dialog->dismiss();
        // Lets events posted by the dismissals run while both windows still exist.
        QApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, UiKitGallery, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? std::string("Dark") : std::string("Light"); });

// Checks that the fonts really load and contain the characters the kit draws. QFontInfo reports
// the font Qt ends up using, so a silent fallback to another family shows up here, which the
// requested family name alone would not reveal.
TEST(UiKitFonts, IconGlyphsAndMonospaceResolve)
{
    // Stops here on failure, since the checks below would then be looking at fallback fonts.
    ASSERT_TRUE(loadApplicationFonts());
    EXPECT_TRUE(QFontInfo(monoFont(12)).family().contains("JetBrains")) << QFontInfo(monoFont(12)).family().toStdString();
    EXPECT_TRUE(QFontInfo(monoFont(12, 600)).family().contains("JetBrains"));
    const QFontMetrics icons(iconFont(16));
    EXPECT_EQ(QFontInfo(iconFont(16)).family(), materialIconsFamily());
    // Checks every entry of both icon tables, so a newly added icon that the font lacks is
    // reported by name.
    for (const MaterialIconEntry &entry : materialIconTable())
        EXPECT_TRUE(icons.inFont(QChar(entry.glyph))) << "missing glyph for " << entry.name;
    for (const OutlineIconEntry &entry : outlineIconTable())
        EXPECT_TRUE(icons.inFont(outlineIcon(entry.codePoint))) << "missing glyph for " << entry.material;
    const QFontMetrics mono(monoFont(12));
    // Digits, letters, the slash and the non-ASCII plus-minus sign. A failure prints the
    // character's code as a number, which is readable even when the character is not.
    for (QChar c : QString("Zavoriz 0123456789 km/h ±"))
        EXPECT_TRUE(mono.inFont(c)) << int(c.unicode());
}

}  // namespace
}  // namespace zavoriz
