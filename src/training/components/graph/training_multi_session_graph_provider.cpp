/*
 * Builds the line series that compare several training sessions in one chart, with optional
 * averages and lines computed by custom scripts. Session maps come in through initialize; process
 * then works out the available variables, the start and clock offset of each session, the default
 * selection and the colours, and buildSeries turns the selected variables into series. Sample
 * lists are parsed once into m_columns and reused when the selection or the x axis changes.
 * Scripts finish later, so each build has a number, and a build that has been overtaken drops its
 * result. Hovering changes the style of the existing series without a rebuild. Changes are
 * announced through one delayed signal, however many happen before it is sent.
 */
#include "training/components/graph/training_multi_session_graph_provider.h"

#include "common_components/theme/color_rules.h"
#include "core/abstract_custom_script_repository.h"
#include "core/custom_script_runs.h"
#include "training/training_log.h"
#include "utils/future_outcome.h"
#include "utils/util.h"

#include <QDateTime>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace zavoriz {

namespace {

constexpr std::array<QRgb, 10> kPalette{0xFF2196F3, 0xFF4CAF50, 0xFFFF9800, 0xFF9C27B0, 0xFFF44336,
                                        0xFF009688, 0xFFE91E63, 0xFF3F51B5, 0xFF00BCD4, 0xFF795548};

QColor paletteColor(qsizetype i)
{
    // In C++ the remainder keeps the sign of the dividend, so 10 is added and the remainder taken
    // again to stay within 0 to 9. Index 12 gives 2, and -3 gives 7.
    return QColor::fromRgba(kPalette[size_t(((i % 10) + 10) % 10)]);
}

// A sample's time: an int, or its decimal text. Plain digits (with an optional minus) are read
// here, without a copy of the text; anything else goes through QString's parsing.
std::optional<qint64> parseMsecs(const Value &time)
{
    if (time.isInt())
        return time.toInt();
    const QStringView text = time.toQStringView();
    const bool negative = !text.isEmpty() && text.front() == u'-';
    const qsizetype digits = text.size() - (negative ? 1 : 0);
    if (digits > 0 && digits <= 18) {   // 18 digits cannot overflow
        qint64 msecs = 0;
        bool plain = true;
        for (qsizetype i = text.size() - digits; i < text.size() && plain; ++i) {
            const char16_t c = text[i].unicode();
            plain = c >= u'0' && c <= u'9';
            // For a character that is not a digit this adds a meaningless amount, but plain is
            // already false then: the loop ends and the sum is discarded.
            msecs = msecs * 10 + (c - u'0');
        }
        if (plain)
            return negative ? -msecs : msecs;
    }
    // Reached by empty text, a lone minus, more than 18 digits or other characters. A number that
    // does not fit or cannot be read, such as "12x", gives no value instead of 0.
    bool ok = false;
    const qint64 msecs = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(msecs) : std::nullopt;
}

// 1 January 2024, local midnight, in epoch milliseconds: the day of the time-of-day axis.
qint64 timeOfDayBase()
{
    // Computed at the first call and then fixed, so the points of all series share the same base
    // day.
    static const qint64 base = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    return base;
}

// Reads the "time" and "value" of sample records. The records are small maps of one shape, so
// each key is looked for first where it was in the previous record.
class SampleRecordReader {
public:
    // The result points into the record and is valid as long as the record is. It is null when the
    // key is missing, which is different from a key that holds a null value.
    const Value *time(const ValueMap &record) { return field(record, u"time", m_timeAt); }
    const Value *value(const ValueMap &record) { return field(record, u"value", m_valueAt); }

private:
    static bool isKey(const QString &key, QStringView wanted)
    {
        // Comparing length and characters directly avoids building a QString for the wanted key on
        // each lookup.
        if (key.size() != wanted.size())
            return false;
        const QChar *chars = key.constData();
        for (qsizetype i = 0; i < wanted.size(); ++i)
            if (chars[i] != wanted[i])
                return false;
        return true;
    }
    static const Value *field(const ValueMap &record, QStringView key, size_t &at)
    {
        // The remembered position may lie past the end of a shorter record, and another key may
        // stand there. Both are checked, so a wrong guess costs a scan but cannot return the wrong
        // field.
        if (at < record.size()) {
            const ValueMap::Entry &guess = *(record.begin() + ptrdiff_t(at));
            if (isKey(guess.first, key))
                return &guess.second;
        }
        size_t i = 0;
        for (const auto &[name, value] : record) {   // keys are unique: the first match is the one
            if (isKey(name, key)) {
                at = i;
                return &value;
            }
            ++i;
        }
        // The remembered position is kept when the key is missing, so a single incomplete record
        // does not spoil the guess for the next one.
        return nullptr;
    }

    // Starting guesses for a record with "time" first and "value" second. With another layout the
    // first scan replaces them.
    size_t m_timeAt = 0;
    size_t m_valueAt = 1;
};

bool sameColors(const std::optional<QHash<QString, QColor>> &a, const std::optional<QHash<QString, QColor>> &b)
{
    // Two absent sets are equal, but an absent set differs from an empty one.
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

} // namespace

const QStringList &TrainingMultiSessionGraphProvider::standardVariables()
{
    // The position in this list is the column index in m_columns, so the order must not change
    // while columns are cached.
    static const QStringList variables{QStringLiteral("hr"),      QStringLiteral("speed"),    QStringLiteral("pace"),
                                       QStringLiteral("power"),   QStringLiteral("cadence"),  QStringLiteral("distance"),
                                       QStringLiteral("altitude")};
    return variables;
}

TrainingMultiSessionGraphProvider::TrainingMultiSessionGraphProvider(AbstractCustomScriptRepository *scripts,
                                                                     QObject *parent)
    : QObject(parent), m_scriptRepository(scripts)
{
    // The colour table starts with one entry for each standard variable. updateChips relies on
    // these entries when it derives palette positions for scripts from the table's size.
    for (const QString &variable : standardVariables())
        m_variableColors.insert(variable, getTrainingVariableColor(variable));
}

YAxisSide TrainingMultiSessionGraphProvider::axisSide(const QString &variable) const
{
    const auto it = m_axisSides.find(variable);
    // A variable without an entry counts as left; the lookup does not add one.
    return it == m_axisSides.end() ? YAxisSide::Left : it->second;
}

bool TrainingMultiSessionGraphProvider::hasRightAxis() const
{
    return std::any_of(m_axisSides.begin(), m_axisSides.end(),
                       [](const auto &entry) { return entry.second == YAxisSide::Right; });
}

void TrainingMultiSessionGraphProvider::initialize(const std::vector<Value> &sessionMaps,
                                                   const QHash<QString, QColor> &sessionColors)
{
    m_sessions = sessionMaps;
    m_sessionColors = sessionColors;
    // One row per session and one cell per standard variable, all unset, meaning not read yet.
    // This throws away what was cached for the previous sessions and has to happen before
    // sampleColumn indexes the table.
    m_columns.assign(m_sessions.size(), std::vector<std::optional<SampleColumn>>(size_t(standardVariables().size())));
    QStringList ids;
    for (const Value &map : sessionMaps)
        if (map[QStringLiteral("id")].isString())
            ids << map[QStringLiteral("id")].toQString();
    // The ids are compared as sorted copies, while m_previousIds keeps them in the order given.
    QStringList sortedNew = ids, sortedOld = m_previousIds;
    sortedNew.sort();
    sortedOld.sort();
    const bool idsChanged = sortedNew != sortedOld;
    const bool colorsChanged = !sameColors(m_previousColors, m_sessionColors);
    // Stored after the comparison above; stored earlier, the new values would be compared with
    // themselves and no change would be found.
    m_previousIds = ids;
    m_previousColors = m_sessionColors;
    // The first call goes through loadScripts, which runs process itself. Later calls process
    // again when the ids or colours differ from the previous call.
    if (!m_initialised) {
        m_initialised = true;
        loadScripts();
        return;
    }
    if (idsChanged || colorsChanged)
        process();
}

void TrainingMultiSessionGraphProvider::loadScripts()
{
    m_scripts.clear();
    if (m_scriptRepository) {
        whenDone(settle(m_scriptRepository->getScripts()), this, [this](Outcome<QList<CustomZavorizScript>> loaded) {
            if (!loaded.ok())
                training_log::error(QStringLiteral("Error loading initial custom scripts: ") + loaded.error);
            // A failed load is treated as an empty script list, so the chart still works with the
            // standard variables.
            setScripts(loaded.ok() ? *loaded.value : QList<CustomZavorizScript>{});
        });
        // With this object as the receiver, Qt drops the connection when either side is destroyed.
        connect(m_scriptRepository, &AbstractCustomScriptRepository::scriptsChanged, this,
                [this](const QList<CustomZavorizScript> &scripts) {
                    training_log::info(QStringLiteral("Session comparison: %1 scripts").arg(scripts.size()));
                    setScripts(scripts);
                });
    }
    // Runs without waiting for the repository, so standard variables can be shown at once. When
    // the scripts arrive, setScripts processes everything again.
    process();
}

void TrainingMultiSessionGraphProvider::setScripts(const QList<CustomZavorizScript> &scripts)
{
    // The list is replaced as a whole, which ends the validity of pointers obtained earlier from
    // scriptNamed.
    m_scripts.clear();
    for (const CustomZavorizScript &script : scripts)
        if (script.scriptType == ScriptType::Session)
            m_scripts << script;
    process();
}

void TrainingMultiSessionGraphProvider::setHoveredSessionId(const std::optional<QString> &sessionId)
{
    if (sessionId == m_hovered)
        return;
    m_hovered = sessionId;
    // Width and opacity are set on the finished series, so hovering neither reads samples nor runs
    // scripts. The notification is marked as highlight only and leaves the content revision
    // unchanged.
    restyle();
    notifyLater(true);
}

void TrainingMultiSessionGraphProvider::toggleVariable(const QString &variable)
{
    // removeOne reports whether the variable was selected; if it was not, it is added at the end.
    // The selection order is also the order of the series within a session.
    if (!m_selected.removeOne(variable))
        m_selected << variable;
    // The chips depend on the selection, because a script is listed there while it is selected.
    updateChips();
    buildSeries();
}

void TrainingMultiSessionGraphProvider::toggleShowAverages()
{
    m_showAverages = !m_showAverages;
    buildSeries();
}

void TrainingMultiSessionGraphProvider::setXAxisMode(XAxisDisplayMode mode)
{
    m_xAxisMode = mode;
    // The parsed columns do not depend on the mode, so a switch recomputes the x values from the
    // cached times.
    buildSeries();
}

void TrainingMultiSessionGraphProvider::setVariableAxisSide(const QString &variable, YAxisSide side)
{
    m_axisSides[variable] = side;
    buildSeries();
}

QString TrainingMultiSessionGraphProvider::integrationOf(const Value &map)
{
    // Finds the prefix under which the session's keys are stored, trying the most explicit source
    // first. An empty result means that it is unknown, and callers then skip the standard
    // variables of the session.
    const Value &direct = map[QStringLiteral("integration")];
    if (direct.isString())
        return direct.toQString();
    if (!map.isMap())
        return {};
    for (const auto &[key, value] : map.asMap())
        if (key.endsWith(QLatin1String(".training.integration")))
            return key.section(QLatin1Char('.'), 0, 0);
    // Without an explicit entry, a key that starts with one of the listed names decides. The names
    // are tried in order, so the first wins when the map holds keys of both.
    for (const char *known : {"garmin", "polar"})
        for (const auto &[key, value] : map.asMap())
            if (key.startsWith(QLatin1String(known) + QStringLiteral(".training.")))
                return QString::fromLatin1(known);
    const Value &id = map[QStringLiteral("id")];
    training_log::warning(QStringLiteral("Session comparison: no integration in the map of session ") + id.toQString());
    // As a last resort the session's id may itself be the prefix, which counts when a matching
    // ".training.id" key exists.
    if (id.isString() && map.contains(id.toQString() + QStringLiteral(".training.id")))
        return id.toQString();
    return {};
}

QString TrainingMultiSessionGraphProvider::seriesName(const Value &map, int index, const QString &variable,
                                                      bool isScript)
{
    const QString integration = integrationOf(map);
    QString type;
    for (const QString &key : {integration + QStringLiteral(".training.type"), QStringLiteral("type"), QStringLiteral("name")}) {
        // The first key that holds a string ends the search, even if the string is empty; an empty
        // type then falls back to "Session 1" for index 0. The number is appended in both cases,
        // so two sessions of the same type keep different names.
        if (map[key].isString()) {
            type = map[key].toQString();
            break;
        }
    }
    const QString session = type.isEmpty() ? QStringLiteral("Session %1").arg(index + 1)
                                           : cap(type) + QLatin1Char(' ') + QString::number(index + 1);
    return session + QStringLiteral(" - ") + cap(variable) + (isScript ? QStringLiteral(" (Custom)") : QString());
}

QString TrainingMultiSessionGraphProvider::sessionId(int index) const
{
    const Value &id = m_sessions[size_t(index)][QStringLiteral("id")];
    // The substitute contains the index, so sessions without an id still have separate entries in
    // m_earliest and m_clocks.
    return id.isString() ? id.toQString() : QStringLiteral("unknown_session_%1").arg(index);
}

// Returns a pointer into m_scripts, valid until the list is changed, or null when no script has
// this name. Callers also use it to tell scripts from standard variables, so a script named like a
// standard variable takes precedence.
const CustomZavorizScript *TrainingMultiSessionGraphProvider::scriptNamed(const QString &name) const
{
    for (const CustomZavorizScript &script : m_scripts)
        if (script.name == name)
            return &script;
    return nullptr;
}

void TrainingMultiSessionGraphProvider::process()
{
    // The order matters: the default selection needs the available variables, and buildSeries
    // needs the start times, the clocks, the selection and one resolved colour per session.
    updateChips();
    calculateEarliest();
    selectDefaultVariable();
    resolveColors();
    buildSeries();
}

void TrainingMultiSessionGraphProvider::updateChips()
{
    QSet<QString> standard;
    for (const Value &session : m_sessions) {
        const QString integration = integrationOf(session);
        if (integration.isEmpty())
            continue;
        for (const QString &variable : standardVariables()) {
            // With the prefix "abc" and the variable "hr" the key is "abc.training.hr_samples".
            // One session with a non-empty list is enough to make a variable available.
            const Value &samples = session[integration + QStringLiteral(".training.") + variable + QStringLiteral("_samples")];
            if (samples.isList() && samples.size() > 0)
                standard.insert(variable);
        }
    }
    m_availableStandard = QStringList(standard.begin(), standard.end());
    // A QSet has no defined order, so sorting keeps the list the same from run to run.
    m_availableStandard.sort();
    QStringList chips = m_availableStandard;
    for (const QString &selected : m_selected)
        if (scriptNamed(selected) && !chips.contains(selected))
            chips << selected;
    chips.sort();
    m_availableChips = chips;
    for (const QString &chip : chips) {
        // try_emplace adds the left side for a new chip but leaves a side the user has already
        // chosen.
        m_axisSides.try_emplace(chip, YAxisSide::Left);
        // The index is the size of the colour table less the number of available standard
        // variables. With the seven seeded colours and four variables available, the first script
        // takes index 3; its entry enlarges the table, so the next takes 4. The contains test lets
        // a script keep its colour afterwards.
        if (scriptNamed(chip) && !m_variableColors.contains(chip))
            m_variableColors.insert(chip, paletteColor(m_variableColors.size() - m_availableStandard.size()));
    }
}

void TrainingMultiSessionGraphProvider::calculateEarliest()
{
    // Both tables are rebuilt together. A session without a prefix or a usable time gets no entry,
    // which the time-from-start mode checks for.
    m_earliest.clear();
    m_clocks.clear();
    for (int i = 0; i < int(m_sessions.size()); ++i) {
        const Value &session = m_sessions[size_t(i)];
        const QString integration = integrationOf(session);
        if (integration.isEmpty())
            continue;
        std::optional<qint64> earliest;
        std::optional<qint64> latest;
        for (qsizetype v = 0; v < standardVariables().size(); ++v) {
            // This is where a column is normally read for the first time; buildSeries later finds
            // it in the cache.
            const SampleColumn *column = sampleColumn(i, v, integration);
            if (!column)
                continue;
            // badTimes holds just the texts that could not be read, in entry order, so this
            // counter advances on unreadable entries alone.
            qsizetype bad = 0;
            for (const SampleColumn::Entry &entry : column->entries) {
                if (!entry.parsed) {
                    training_log::error(QStringLiteral("Error parsing timestamp for earliest calculation: %1. Error: not an integer")
                                            .arg(column->badTimes[bad++]));
                    continue;
                }
                if (!earliest || entry.time < *earliest)
                    earliest = entry.time;
                if (!latest || entry.time > *latest)
                    latest = entry.time;
            }
        }
        // Without sample times the first key containing "start_time" is used, in the map's order.
        // The search stops there even if its value is not an integer, and the session then stays
        // without a start.
        if (!earliest && session.isMap()) {
            for (const auto &[key, value] : session.asMap()) {
                if (key.contains(QLatin1String("start_time"))) {
                    if (value.isInt())
                        earliest = value.toInt();
                    break;
                }
            }
        }
        if (!earliest)
            continue;
        const QString id = sessionId(i);
        m_earliest.insert(id, *earliest);
        // The zone is asked once per session, not per sample: its offset at the start and, when the
        // clock changes before the last sample, the instant of the change and the offset after it.
        SessionClock clock;
        // Qt gives the offset in seconds and the clock keeps milliseconds: two hours ahead of UTC
        // is 7200, stored as 7200000.
        clock.offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(*earliest).offsetFromUtc()) * 1000;
        clock.offsetAfterMs = clock.offsetMs;
        if (latest && *latest > *earliest) {
            const QTimeZone zone = QTimeZone::systemTimeZone();
            const QTimeZone::OffsetData change = zone.nextTransition(QDateTime::fromMSecsSinceEpoch(*earliest));
            // A change of the clock after the last sample does not concern this session. Without
            // one in range, both offsets stay equal.
            if (change.atUtc.isValid() && change.atUtc.toMSecsSinceEpoch() <= *latest) {
                clock.changeAt = change.atUtc.toMSecsSinceEpoch();
                clock.offsetAfterMs = qint64(change.offsetFromUtc) * 1000;
            }
        }
        m_clocks.insert(id, clock);
    }
}

void TrainingMultiSessionGraphProvider::selectDefaultVariable()
{
    // An existing selection is kept, so new sessions or scripts do not override what the user
    // chose.
    if (!m_selected.isEmpty() || m_availableStandard.isEmpty())
        return;
    // The first available of these three is selected. If the sessions offer other variables only,
    // nothing is selected and the chart starts empty.
    for (const char *variable : {"hr", "speed", "pace"}) {
        if (m_availableStandard.contains(QLatin1String(variable))) {
            m_selected << QString::fromLatin1(variable);
            break;
        }
    }
    updateChips();
}

void TrainingMultiSessionGraphProvider::resolveColors()
{
    // The list gets exactly one colour per session, in session order, because sessionSeries
    // indexes it with the session index and does no check of its own.
    m_resolvedColors.clear();
    for (int i = 0; i < int(m_sessions.size()); ++i) {
        const Value &id = m_sessions[size_t(i)][QStringLiteral("id")];
        if (id.isString() && m_sessionColors && m_sessionColors->contains(id.toQString()))
            m_resolvedColors.push_back(m_sessionColors->value(id.toQString()));
        else
            m_resolvedColors.push_back(paletteColor(i));
    }
}

double TrainingMultiSessionGraphProvider::xOf(qint64 instant, qint64 earliest, const SessionClock &clock) const
{
    // Dropping the fraction also lets samples of different sessions meet at the same x, which the
    // averages need: 90100 ms and 90900 ms after the start both become 90.
    if (m_xAxisMode == XAxisDisplayMode::TimeFromStart)
        return double((instant - earliest) / 1000);   // whole seconds, toward zero
    const qint64 local = instant + clock.offsetAt(instant);
    // The second remainder keeps the result within one day for times before 1970 as well: -1
    // becomes 86399999. The date is dropped, so sessions from different days lie over each other
    // on the base day.
    const qint64 ofDay = ((local % 86400000) + 86400000) % 86400000;
    return double(timeOfDayBase() + ofDay);
}

// Parses one sample list into a column that does not depend on the x-axis mode. A record without a
// time is dropped, while one with an unreadable time is kept as unparsed, with its text in
// badTimes, so that later passes can report it.
TrainingMultiSessionGraphProvider::SampleColumn
TrainingMultiSessionGraphProvider::readSampleColumn(const ValueList &records)
{
    SampleColumn column;
    // Tells an existing but empty list from a missing one; sampleColumn returns null for the
    // latter.
    column.found = true;
    column.entries.reserve(records.size());
    SampleRecordReader reader;
    for (const Value &record : records) {
        const ValueMap &fields = record.asMap();
        const Value *time = reader.time(fields);
        if (!time || time->isNull())
            continue;
        const Value *value = reader.value(fields);
        const std::optional<qint64> instant = parseMsecs(*time);
        if (!instant)
            column.badTimes << time->toQString();
        // The last flag records whether the "value" key exists. A value that is present but not a
        // number becomes kNoValue and later a gap in the line, whereas a missing key leads to no
        // point at all.
        column.entries.push_back({instant.value_or(0), value && value->isNumber() ? value->toDouble() : kNoValue,
                                  instant.has_value(), value != nullptr});
    }
    return column;
}

// Stricter than readSampleColumn, since the items come from a user's script: bad items are logged
// and left out here. The entries that remain are all parsed and have a value, so pointsOfColumn
// finds nothing to report in them.
TrainingMultiSessionGraphProvider::SampleColumn
TrainingMultiSessionGraphProvider::readScriptOutput(const ValueList &items, const QString &name,
                                                    const QString &id)
{
    SampleColumn column;
    column.found = true;
    const QString prefix = QStringLiteral("Custom script '%1' for session '%2' output item ").arg(name, id);
    for (const Value &item : items) {
        if (!item.isMap()) {
            training_log::warning(
                prefix +
                QStringLiteral("is not a Map: %1, type: %2").arg(item.toString(), scriptValueTypeName(item)));
            continue;
        }
        const Value &time = item[QStringLiteral("time")];
        const Value &value = item[QStringLiteral("value")];
        if (time.isNull() || value.isNull()) {
            training_log::warning(prefix + QStringLiteral("has null time or value: %1").arg(item.toString()));
            continue;
        }
        if (!time.isInt() && !time.isString()) {
            training_log::warning(prefix + QStringLiteral("has unhandled time type: %1 for value '%2'")
                                               .arg(scriptValueTypeName(time), time.toString()));
            continue;
        }
        const std::optional<qint64> instant = parseMsecs(time);
        // A readable integer can still lie outside the range accepted as an epoch time; the log
        // message tells the two cases apart.
        if (!instant || !isReadableEpochMs(*instant)) {
            training_log::error(
                QStringLiteral(
                    "Error parsing timestamp from custom script '%1' for session '%2': %3. Error: %4")
                    .arg(name, id, time.toString(),
                         instant ? QStringLiteral("out of range") : QStringLiteral("not an integer")));
            continue;
        }
        // A value that is neither null nor a number is kept as kNoValue, so the line has a gap at
        // that time.
        column.entries.push_back({*instant, value.isNumber() ? value.toDouble() : kNoValue, true, true});
    }
    return column;
}

// Returns the cached column of one session and standard variable, reading it at the first request,
// or null when the session has no such list. The pointer refers into m_columns and is valid until
// initialize replaces the table.
const TrainingMultiSessionGraphProvider::SampleColumn *
TrainingMultiSessionGraphProvider::sampleColumn(int session, qsizetype variable, const QString &integration)
{
    std::optional<SampleColumn> &column = m_columns[size_t(session)][size_t(variable)];
    if (!column) {
        const Value &records = m_sessions[size_t(session)][integration + QStringLiteral(".training.") +
                                                           standardVariables()[variable] + QStringLiteral("_samples")];
        // A missing list is cached too, as a column that was not found, so the map is not searched
        // again for it.
        column = records.isList() ? readSampleColumn(records.asList()) : SampleColumn{};
    }
    return column->found ? &*column : nullptr;
}

std::vector<TrainingMultiSessionGraphProvider::Point>
TrainingMultiSessionGraphProvider::pointsOfColumn(const SampleColumn &column, const QString &id) const
{
    std::vector<Point> points;
    points.reserve(column.entries.size());
    // Looked up once for the session, not per sample.
    const qint64 earliest = m_earliest.value(id);
    const SessionClock clock = m_clocks.value(id);
    qsizetype bad = 0;
    for (const SampleColumn::Entry &entry : column.entries) {
        if (!entry.parsed) {
            // The counter must advance for each unparsed entry, even one that is not logged, or
            // later entries would be paired with the wrong text.
            const QString &text = column.badTimes[bad++];
            if (entry.hasValue)
                training_log::error(QStringLiteral("Error parsing timestamp string in _prepareStandardVariableDataForSession: "
                                                   "%1. Error: not an integer")
                                        .arg(text));
            continue;
        }
        if (entry.hasValue)
            points.push_back(Point{xOf(entry.time, earliest, clock), entry.value, entry.time});
    }
    const auto byX = [](const Point &a, const Point &b) { return a.x < b.x; };
    // The series needs ascending x. Samples are often in order already, and then the check saves
    // the sort. In time-of-day mode a session that runs past midnight goes from 23:59 back to
    // 00:00 and has to be reordered; the stable sort keeps the input order of points with equal x.
    if (!std::is_sorted(points.begin(), points.end(), byX))
        std::stable_sort(points.begin(), points.end(), byX);
    return points;
}

std::vector<TrainingMultiSessionGraphProvider::Point>
TrainingMultiSessionGraphProvider::samplePoints(int session, const QString &variable, const QString &integration,
                                                const QString &id)
{
    // Time from start has no origin without an earliest time. The time-of-day mode does not need
    // one and goes on.
    if (m_xAxisMode == XAxisDisplayMode::TimeFromStart && !m_earliest.contains(id)) {
        training_log::warning(QStringLiteral("Warning: sessionStartTimeForCalc is null for session %1 in timeFromStart "
                                             "mode for variable %2.")
                                  .arg(id, variable));
        return {};
    }
    const qsizetype standard = standardVariables().indexOf(variable);
    if (standard >= 0) {
        // Standard variables come from the cache; the path further down parses the list again on
        // each call.
        const SampleColumn *column = sampleColumn(session, standard, integration);
        return column ? pointsOfColumn(*column, id) : std::vector<Point>{};
    }
    const Value &records = m_sessions[size_t(session)][integration + QStringLiteral(".training.") + variable + QStringLiteral("_samples")];
    if (!records.isList())
        return {};
    return pointsOfColumn(readSampleColumn(records.asList()), id);
}

ChartSeries TrainingMultiSessionGraphProvider::sessionSeries(int index, const QString &variable, bool isScript,
                                                             const std::vector<Point> &points) const
{
    ChartSeries series = ChartSeries::ofKind(ChartSeriesKind::Spline,
                                             seriesName(m_sessions[size_t(index)], index, variable, isScript),
                                             m_resolvedColors[size_t(index)]);
    // Both points and averages pick the axis by the variable's side, so a variable's lines share
    // one scale.
    series.yAxis = QString::fromLatin1(axisSide(variable) == YAxisSide::Right ? kSecondaryYAxis : kPrimaryYAxis);
    series.emptyPoints = EmptyPointMode::Gap;
    series.points.reserve(points.size());
    for (const Point &p : points)
        series.points.push_back(ChartPoint{p.x, p.y});
    return series;
}

void TrainingMultiSessionGraphProvider::buildSeries()
{
    // Each call takes a new number. Scripts of an earlier call may still be running, and finish
    // compares numbers to discard their result.
    const quint64 build = ++m_build;
    // Loading is reported when there is nothing to show yet; otherwise the old series stay visible
    // until the new ones replace them.
    if (m_series.empty())
        m_loading = true;
    struct Slot {
        int session;
        QString variable;
        bool isScript;
        std::vector<Point> points;
    };
    // Shared, because the script callbacks fill in points after this function has returned. The
    // slots are created in session and selection order, which fixes the order of the series
    // whichever script finishes first.
    auto parts = std::make_shared<std::vector<Slot>>();
    std::vector<std::pair<size_t, QFuture<CustomScriptEvaluateResult>>> pendingScripts;
    for (int i = 0; i < int(m_sessions.size()); ++i) {
        const QString id = sessionId(i);
        const QString integration = integrationOf(m_sessions[size_t(i)]);
        for (const QString &variable : m_selected) {
            if (const CustomZavorizScript *script = scriptNamed(variable)) {
                // The same condition as in samplePoints, tested here so that no script is run
                // whose times could not be placed on the axis.
                if (m_xAxisMode == XAxisDisplayMode::TimeFromStart && !m_earliest.contains(id))
                    continue;
                parts->push_back(Slot{i, variable, true, {}});
                // The slot is remembered by index, since the vector may still grow and move its
                // elements.
                pendingScripts.emplace_back(parts->size() - 1,
                                            runCustomScript(*script, QList<ValueMap>{m_sessions[size_t(i)].asMap()}));
                continue;
            }
            if (integration.isEmpty()) {
                training_log::warning(QStringLiteral("Skipping standard variable %1 for session %2 due to missing integration.")
                                          .arg(variable, id));
                continue;
            }
            parts->push_back(Slot{i, variable, false, samplePoints(i, variable, integration, id)});
        }
    }
    const auto finish = [this, build, parts] {
        if (build != m_build)
            return;   // a later build owns the chart
        std::vector<ChartSeries> series;
        std::vector<int> owners;
        std::vector<std::vector<qint64>> originals;
        // The three lists are filled in step: entry i of owners and of originals belongs to series
        // i. Slots without points, such as those of failed scripts, leave no series.
        for (const Slot &slot : *parts) {
            if (slot.points.empty())
                continue;
            series.push_back(sessionSeries(slot.session, slot.variable, slot.isScript, slot.points));
            owners.push_back(slot.session);
            std::vector<qint64> times;
            times.reserve(slot.points.size());
            for (const Point &p : slot.points)
                times.push_back(p.original);
            originals.push_back(std::move(times));
        }
        if (m_showAverages && m_sessions.size() >= 2) {
            for (const QString &variable : m_selected) {
                if (scriptNamed(variable))
                    continue;
                // Every session's values at each x, in x order: a sorted list, not a tree of buckets.
                std::vector<std::pair<double, double>> values;
                for (const Slot &slot : *parts) {
                    if (slot.variable != variable || slot.isScript)
                        continue;
                    for (const Point &p : slot.points)
                        if (hasValue(p.y))
                            values.emplace_back(p.x, p.y);
                }
                // Sorting by x brings equal positions next to each other, so the loop below can
                // average each run in a single pass.
                std::stable_sort(values.begin(), values.end(),
                                 [](const auto &a, const auto &b) { return a.first < b.first; });
                ChartSeries average = ChartSeries::ofKind(ChartSeriesKind::Line, cap(variable) + QStringLiteral(" avg"),
                                                          QColor());
                QColor color = m_variableColors.value(variable, QColor(0xFF9E9E9E));
                color.setAlphaF(0.7f);
                average.color = color;
                average.lineWidth = 2.5;
                average.dashes = {8, 8};
                average.yAxis = QString::fromLatin1(axisSide(variable) == YAxisSide::Right ? kSecondaryYAxis : kPrimaryYAxis);
                // The inner loop advances i past one run of equal x and takes at least one step,
                // so the outer loop needs no increment. Values 140 and 150 at x 60 give 145; an x
                // with a single value gets no average point.
                for (size_t i = 0; i < values.size();) {
                    const double x = values[i].first;
                    double sum = 0;
                    int count = 0;
                    for (; i < values.size() && values[i].first == x; ++i, ++count)
                        sum += values[i].second;
                    if (count >= 2)
                        average.points.push_back(ChartPoint{x, sum / count});
                }
                if (average.points.empty())
                    continue;
                series.push_back(std::move(average));
                // An average belongs to no session. The -1 makes restyle pass over it, and the
                // empty time list keeps the three lists the same length.
                owners.push_back(-1);
                originals.emplace_back();
            }
        }
        // The lists are replaced together and before restyle, which uses the owner at the same
        // index. restyle then applies the current hover to the new series.
        m_series = std::move(series);
        m_seriesSession = std::move(owners);
        m_originalTimes = std::move(originals);
        m_loading = false;
        restyle();
        notifyLater();
    };
    if (pendingScripts.empty()) {
        // Without scripts the points are complete, so the series are ready before this function
        // returns.
        finish();
        return;
    }
    // The chart shows its progress indicator while the scripts run, when it has nothing to show yet.
    if (m_loading)
        notifyLater();
    // The count is set to the full number before the first callback is attached, so finish cannot
    // run while some scripts are still to be registered.
    auto remaining = std::make_shared<size_t>(pendingScripts.size());
    for (auto &[slotIndex, future] : pendingScripts) {
        const size_t at = slotIndex;
        const Slot &slot = (*parts)[at];
        // Copied for the callback, which runs after the local references are gone.
        const QString name = slot.variable, id = sessionId(slot.session);
        whenDone(settle(future), this, [this, parts, at, name, id, remaining, finish](Outcome<CustomScriptEvaluateResult> result) {
            if (!result.ok()) {
                training_log::error(QStringLiteral("Error evaluating custom script '%1' for session '%2': %3")
                                        .arg(name, id, result.error));
            } else {
                const Value &list = result.value->originalResult;
                // The script was given a single session, so its result is expected in the first
                // item of the list: a map that holds the samples under the script's own name.
                const Value first = list.isList() && list.size() > 0 ? list.at(0) : Value();
                if (!first.isMap()) {
                    training_log::error(QStringLiteral("Custom script '%1' evaluation for session '%2' returned empty "
                                                       "list or evaluation error.")
                                            .arg(name, id));
                } else if (!first[name].isList()) {
                    training_log::error(
                        QStringLiteral("Custom script '%1' for session '%2' output key '%1' was not a List. "
                                       "Actual type: %3, Value: %4. Full augmented map: %5")
                            .arg(name, id, scriptValueTypeName(first[name]), first[name].toString(),
                                 first.toString()));
                } else {
                    (*parts)[at].points =
                        pointsOfColumn(readScriptOutput(first[name].asList(), name, id), id);
                }
            }
            // Counted down after a failure too, so one broken script does not hold back the other
            // lines. The last callback completes the build.
            if (--*remaining == 0)
                finish();
        });
    }
}

void TrainingMultiSessionGraphProvider::restyle()
{
    for (size_t s = 0; s < m_series.size(); ++s) {
        const int owner = m_seriesSession[s];
        // Averages have owner -1 and keep the style they were built with. The upper bound protects
        // the lookup when there are fewer sessions now than when the series were built.
        if (owner < 0 || owner >= int(m_sessions.size()))
            continue;
        const bool hovered = m_hovered && sessionId(owner) == *m_hovered;
        m_series[s].lineWidth = hovered ? 4.5 : 2.0;
        // With nothing hovered, session lines have full opacity. Once a session is hovered, its
        // own lines stay at 1.0 and the other sessions fade to 0.4.
        m_series[s].opacity = !m_hovered || hovered ? 1.0 : 0.4;
    }
}

void TrainingMultiSessionGraphProvider::notifyLater(bool highlightOnly)
{
    // Counted before the pending check, so a content change that joins a waiting highlight
    // notification still shows in the revision.
    if (!highlightOnly)
        ++m_contentRevision;
    if (m_notifyPending)
        return;
    m_notifyPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so that a receiver which causes another change gets a new
        // notification scheduled.
        m_notifyPending = false;
        emit changed();
    });
}

} // namespace zavoriz

#include "moc_training_multi_session_graph_provider.cpp"
