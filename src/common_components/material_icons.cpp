/*
 * Turns icon names and outline code points into characters of one icon font by binary search over
 * two constant tables. An outline code point is first mapped to an icon name, which then takes the
 * same name lookup, so each glyph comes from the name table. Both tables must stay sorted by their
 * key, or the search can miss entries that are present. The one state that changes at run time is
 * the set of unknown names already reported, and a mutex guards it.
 */
#include "common_components/material_icons.h"

#include "utils/logging/zavoriz_logger.h"

#include <QSet>

#include <algorithm>
#include <mutex>

namespace zavoriz {

namespace {

// Code points of the Material Icons font shipped by Debian (fonts-material-design-icons-iconfont).
constexpr MaterialIconEntry kMaterialIcons[] = {
    {"access_time", 0xe192},
    {"account_circle", 0xe853},
    {"add", 0xe145},
    {"add_circle_outline", 0xe148},
    {"air", 0xefd8},
    {"area_chart", 0xe770},
    {"arrow_back", 0xe5c4},
    {"arrow_downward", 0xe5db},
    {"arrow_drop_down", 0xe5c5},
    {"arrow_forward", 0xe5c8},
    {"arrow_upward", 0xe5d8},
    {"auto_awesome", 0xe65f},
    {"autorenew", 0xe863},
    {"bar_chart", 0xe26b},
    {"bed", 0xefdf},
    {"bedtime", 0xef44},
    {"bolt", 0xea0b},
    {"bug_report", 0xe868},
    {"calendar_today", 0xe935},
    {"cancel", 0xe5c9},
    {"chat", 0xe0b7},
    {"check", 0xe5ca},
    {"check_box", 0xe834},
    {"check_box_outline_blank", 0xe835},
    {"check_circle", 0xe86c},
    {"chevron_left", 0xe5cb},
    {"chevron_right", 0xe5cc},
    {"circle", 0xef4a},
    {"close", 0xe5cd},
    {"close_fullscreen", 0xf1cf},
    {"cloud", 0xe2bd},
    {"cloud_done", 0xe2bf},
    {"cloud_download", 0xe2c0},
    {"cloud_upload", 0xe2c3},
    {"code", 0xe86f},
    {"content_copy", 0xe14d},
    {"copy_all", 0xe2ec},
    {"crop_square", 0xe3c6},
    {"dark_mode", 0xe51c},
    {"dashboard", 0xe871},
    {"date_range", 0xe916},
    {"delete", 0xe872},
    {"delete_outline", 0xe92e},
    {"description", 0xe873},
    {"directions_bike", 0xe52f},
    {"directions_boat", 0xe532},
    {"directions_car", 0xe531},
    {"directions_run", 0xe566},
    {"directions_walk", 0xe536},
    {"done", 0xe876},
    {"downhill_skiing", 0xe509},
    {"download", 0xf090},
    {"drag_handle", 0xe25d},
    {"drag_indicator", 0xe945},
    {"edit", 0xe3c9},
    {"edit_calendar", 0xe742},
    {"edit_note", 0xe745},
    {"error", 0xe000},
    {"error_outline", 0xe001},
    {"event", 0xe878},
    {"event_busy", 0xe615},
    {"expand_less", 0xe5ce},
    {"expand_more", 0xe5cf},
    {"extension", 0xe87b},
    {"favorite", 0xe87d},
    {"favorite_border", 0xe87e},
    {"file_open", 0xeaf3},
    {"filter_alt", 0xef4f},
    {"filter_alt_off", 0xeb32},
    {"filter_list", 0xe152},
    {"fingerprint", 0xe90d},
    {"fitness_center", 0xeb43},
    {"folder", 0xe2c7},
    {"folder_open", 0xe2c8},
    {"fullscreen", 0xe5d0},
    {"fullscreen_exit", 0xe5d1},
    {"grid_view", 0xe9b0},
    {"help", 0xe887},
    {"help_outline", 0xe8fd},
    {"hiking", 0xe50a},
    {"history", 0xe889},
    {"home", 0xe88a},
    {"hotel", 0xe53a},
    {"how_to_reg", 0xe174},
    {"hub", 0xe9f4},
    {"info", 0xe88e},
    {"info_outline", 0xe88f},
    {"insights", 0xf092},
    {"keyboard_arrow_down", 0xe313},
    {"keyboard_arrow_right", 0xe315},
    {"keyboard_arrow_up", 0xe316},
    {"label", 0xe892},
    {"light_mode", 0xe518},
    {"link", 0xe157},
    {"link_off", 0xe16f},
    {"list", 0xe896},
    {"local_fire_department", 0xef55},
    {"location_off", 0xe0c7},
    {"lock", 0xe897},
    {"lock_open", 0xe898},
    {"login", 0xea77},
    {"logout", 0xe9ba},
    {"mail", 0xe158},
    {"menu", 0xe5d2},
    {"menu_open", 0xe9bd},
    {"monitor_heart", 0xeaa2},
    {"monitor_weight", 0xf039},
    {"more_horiz", 0xe5d3},
    {"more_vert", 0xe5d4},
    {"nightlight", 0xf03d},
    {"nordic_walking", 0xe50e},
    {"notifications", 0xe7f4},
    {"notifications_none", 0xe7f5},
    {"open_in_full", 0xf1ce},
    {"open_in_new", 0xe89e},
    {"palette", 0xe40a},
    {"pause", 0xe034},
    {"pedal_bike", 0xeb29},
    {"person", 0xe7fd},
    {"person_outline", 0xe7ff},
    {"play_arrow", 0xe037},
    {"playlist_add", 0xe03b},
    {"pool", 0xeb48},
    {"power", 0xe63c},
    {"psychology", 0xea4a},
    {"radio_button_checked", 0xe837},
    {"radio_button_unchecked", 0xe836},
    {"refresh", 0xe5d5},
    {"remove", 0xe15b},
    {"remove_circle_outline", 0xe15d},
    {"restart_alt", 0xf053},
    {"rowing", 0xe921},
    {"save", 0xe161},
    {"scatter_plot", 0xe268},
    {"schedule", 0xe8b5},
    {"search", 0xe8b6},
    {"search_off", 0xea76},
    {"self_improvement", 0xea78},
    {"sell", 0xf05b},
    {"settings", 0xe8b8},
    {"show_chart", 0xe6e1},
    {"snowboarding", 0xe513},
    {"sort", 0xe164},
    {"speed", 0xe9e4},
    {"sports", 0xea30},
    {"sports_gymnastics", 0xebc4},
    {"sports_score", 0xf06e},
    {"stacked_bar_chart", 0xe9e6},
    {"stacked_line_chart", 0xf22b},
    {"star", 0xe838},
    {"stop", 0xe047},
    {"straighten", 0xe41c},
    {"swap_vert", 0xe8d5},
    {"sync", 0xe627},
    {"system_update", 0xe62a},
    {"tab", 0xe8d8},
    {"terrain", 0xe564},
    {"thermostat", 0xf076},
    {"timeline", 0xe922},
    {"timer", 0xe425},
    {"today", 0xe8df},
    {"tune", 0xe429},
    {"unfold_more", 0xe5d7},
    {"upload", 0xf09b},
    {"upload_file", 0xe9fc},
    {"view_list", 0xe8ef},
    {"view_sidebar", 0xf114},
    {"visibility", 0xe8f4},
    {"visibility_off", 0xe8f5},
    {"warning", 0xe002},
    {"warning_amber", 0xf083},
    {"watch", 0xe334},
    {"water", 0xf084},
    {"web_asset", 0xe069},
    {"widgets", 0xe1bd},
    {"wifi", 0xe63e},
    {"wifi_off", 0xe648},
};

// The outline set's code points named by screens, by meaning.
constexpr OutlineIconEntry kOutlineIcons[] = {
    {0xE067, "calendar_today"},   // calendar
    {0xE070, "check_circle"},     // circle check
    {0xE071, "expand_more"},      // chevron down
    {0xE07A, "error_outline"},    // circle alert
    {0xE097, "code"},             // code
    {0xE09E, "search"},           // search
    {0xE0B6, "download"},         // download
    {0xE0BB, "more_horiz"},       // ellipsis
    {0xE0D0, "description"},      // file text
    {0xE0F9, "home"},             // house
    {0xE0FF, "info_outline"},     // info
    {0xE112, "logout"},           // log out
    {0xE122, "dark_mode"},        // moon
    {0xE141, "add"},              // plus
    {0xE148, "refresh"},          // refresh, counter-clockwise
    {0xE149, "refresh"},          // refresh, clockwise
    {0xE151, "save"},             // save
    {0xE158, "settings"},         // settings
    {0xE17C, "light_mode"},       // sun
    {0xE183, "sell"},             // tag
    {0xE18D, "delete"},           // trash
    {0xE192, "warning_amber"},    // triangle alert
    {0xE19F, "how_to_reg"},       // user check
    {0xE1B2, "cancel"},           // x in a circle
    {0xE1C1, "dashboard"},        // layout dashboard
    {0xE1F9, "edit"},             // pencil
    {0xE20C, "bug_report"},       // bug
    {0xE247, "folder_open"},      // folder open
    {0xE2A2, "insights"},         // chart line
    {0xE2A3, "bar_chart"},        // chart column
    {0xE2A5, "show_chart"},       // chart spline
    {0xE417, "auto_awesome"},     // sparkles
    {0xE45D, "view_sidebar"},     // panel left
    {0xE48F, "scatter_plot"},     // chart scatter
    {0xE4D8, "area_chart"},       // chart area
    {0xE4FF, "hub"},              // plug / connections
    {0xE60F, "stacked_bar_chart"},// chart column stacked
};

}  // namespace

// Views the array in place without a copy. The array has static storage, so a caller may keep the
// span or a pointer into it.
std::span<const MaterialIconEntry> materialIconTable() { return kMaterialIcons; }
// Same lifetime as the name table. The mapping cannot be inverted, because several code points may
// share one name: 0xE148 and 0xE149 both give "refresh".
std::span<const OutlineIconEntry> outlineIconTable() { return kOutlineIcons; }

// The match is exact and case-sensitive: "add" gives 0xe145, while "Add" is a miss. A miss yields
// the null character, which a caller can test with isNull().
QChar materialIcon(QStringView name)
{
    // The table holds plain byte strings, so the name is converted once here instead of in each
    // comparison.
    const QByteArray key = name.toLatin1();
    const auto *end = std::end(kMaterialIcons);
    // Finds the first entry whose name is not less than the key, in the byte order of qstrcmp. A
    // new entry has to keep that order, in which "_" comes before the lower-case letters:
    // "play_arrow" stands before "playlist_add".
    const auto *it = std::lower_bound(std::begin(kMaterialIcons), end, key,
                                      [](const MaterialIconEntry &e, const QByteArray &k) { return qstrcmp(e.name, k.constData()) < 0; });
    // lower_bound returns the place where a missing name would go, not a match: "addx" stops at
    // "air", so the names must still be compared. The end is tested first because it must not be
    // dereferenced; "zzz" leads there.
    if (it == end || qstrcmp(it->name, key.constData()) != 0) {
        // Both statics are created on the first miss, which the language makes thread-safe, and a
        // lookup that succeeds never takes the lock. The set keeps one entry for each distinct
        // unknown name until the process ends.
        static std::mutex guard;
        static QSet<QByteArray> warned;
        const std::lock_guard lock(guard);
        // Without this test a wrong name that is looked up again and again would log each time.
        // The logger runs while the lock is held, so nothing it calls may look up an unknown icon
        // here: std::mutex is not recursive.
        if (!warned.contains(key)) {
            warned.insert(key);
            getLogger(QStringLiteral("Icons")).warning(QStringLiteral("No icon named \"%1\"").arg(QString::fromLatin1(key)));
        }
        return QChar(0);
    }
    return QChar(it->glyph);
}

// Works in two steps, code point to name and name to glyph: 0xE09E becomes "search" and then
// 0xe8b6. An unmapped code point gets the help glyph without a log entry, unlike an unknown name
// in materialIcon.
QChar outlineIcon(char16_t codePoint)
{
    const auto *end = std::end(kOutlineIcons);
    // Relies on ascending code points, so a new entry goes in by its number and not by its icon
    // name.
    const auto *it = std::lower_bound(std::begin(kOutlineIcons), end, codePoint,
                                      [](const OutlineIconEntry &e, char16_t c) { return e.codePoint < c; });
    // A code point between two entries stops at the next higher one: 0xE0B7 stops at 0xE0BB.
    // Without the equality test it would get that entry's icon.
    if (it == end || it->codePoint != codePoint)
        return materialIcon(u"help_outline");
    // A mapped name that is absent from the name table would come out as U+0000 with a warning,
    // not as the help glyph, so a new mapping needs its name in both tables.
    return materialIcon(QString::fromLatin1(it->material));
}

// Returns a string literal, so the caller neither frees it nor has to copy it. The names given
// here are all in the icon table and can go straight to materialIcon; a name added here needs an
// entry there too.
const char *sportIconName(SportKind kind)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when SportKind grows.
    switch (kind) {
    case SportKind::Ride:
        return "directions_bike";
    case SportKind::Swim:
        return "pool";
    case SportKind::Run:
        return "directions_run";
    case SportKind::Walk:
        return "directions_walk";
    case SportKind::Strength:
        return "fitness_center";
    // Leaves the switch to share the final return, which also covers a value that matches no
    // enumerator.
    case SportKind::Other:
        break;
    }
    return "sports";
}

}  // namespace zavoriz
