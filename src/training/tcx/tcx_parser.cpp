#include "training/tcx/tcx_parser.h"

#include "training/util/speed_units.h"

#include <pugixml.hpp>

#include <QTime>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace zavoriz {
namespace {

constexpr const char *kTcxNamespace = "http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2";
constexpr const char *kExtensionNamespace = "http://www.garmin.com/xmlschemas/ActivityExtension/v2";

// What the athlete reads when a value of the file cannot be read.
QString unreadableValues()
{
    return QStringLiteral("The file is damaged (some of its values cannot be read)");
}

// Raised inside the parser and turned into the result's error at its edge, with what the
// athlete reads about it.
struct TcxError : std::runtime_error {
    TcxError(const QString &message, QString reason)
        : std::runtime_error(message.toStdString()), reason(std::move(reason))
    {
    }
    QString reason;
};

[[noreturn]] void fail(const QString &message, const QString &reason = unreadableValues())
{
    throw TcxError(message, reason);
}

QString noActivity()
{
    return QStringLiteral("The file holds no recorded activity");
}

std::string_view localName(const pugi::xml_node &node)
{
    const std::string_view name = node.name();
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view prefixOf(const pugi::xml_node &node)
{
    const std::string_view name = node.name();
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

// The namespace URI of an element: the nearest declaration of its prefix (or of the default
// namespace) on it or an ancestor; "" when none is declared.
std::string_view namespaceOf(const pugi::xml_node &node)
{
    const std::string_view prefix = prefixOf(node);
    const std::string attribute = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent())
        if (const pugi::xml_attribute a = n.attribute(attribute.c_str()))
            return a.value();
    return {};
}

// The element is `local` in namespace `ns`; an element of no declared namespace also matches,
// for files written without namespaces.
bool isElement(const pugi::xml_node &node, std::string_view ns, std::string_view local)
{
    if (node.type() != pugi::node_element || localName(node) != local)
        return false;
    const std::string_view actual = namespaceOf(node);
    return actual == ns || actual.empty();
}

pugi::xml_node child(const pugi::xml_node &parent, std::string_view local,
                     std::string_view ns = kTcxNamespace)
{
    if (!parent)
        return {};
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (isElement(c, ns, local))
            return c;
    return {};
}

pugi::xml_node path(pugi::xml_node node, std::initializer_list<std::string_view> locals)
{
    for (std::string_view local : locals)
        node = child(node, local);
    return node;
}

// The longest text of one element the import reads: its values are times, numbers, names and
// ids. A longer one is no value of a training file, and is refused before a copy of it is made.
constexpr size_t kMaxValueBytes = size_t(64) << 10;

// Every text and CDATA node below the element, in document order; nullopt for no element.
std::optional<QString> textOf(const pugi::xml_node &element)
{
    if (!element)
        return std::nullopt;
    struct Collector : pugi::xml_tree_walker {
        std::string *out = nullptr; // null: only counts
        size_t bytes = 0;
        bool for_each(pugi::xml_node &n) override
        {
            if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
                const std::string_view value = n.value();
                bytes += value.size();
                if (out)
                    out->append(value);
            }
            return true;
        }
    } collector;
    pugi::xml_node copy = element;
    copy.traverse(collector);
    if (collector.bytes > kMaxValueBytes)
        fail(QStringLiteral(
                 "The file has a text of %1 bytes in %2, more than a value of an activity file holds")
                 .arg(collector.bytes)
                 .arg(QString::fromUtf8(std::string(localName(element)).c_str())));
    std::string out;
    out.reserve(collector.bytes);
    collector.out = &out;
    copy.traverse(collector);
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

// Whether `text` is written as a decimal number: optional sign, digits with an optional fraction,
// optional exponent (`allowReal`), or one of the words NaN and Infinity.
bool isNumberSyntax(QStringView text, bool allowReal)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    if (allowReal && (text.mid(i) == u"Infinity" || text.mid(i) == u"NaN"))
        return true;
    auto digits = [&] {
        const qsizetype start = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i - start;
    };
    qsizetype count = digits();
    if (allowReal && i < text.size() && text[i] == u'.') {
        ++i;
        count += digits();
    }
    if (count == 0)
        return false;
    if (allowReal && i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
}

// A real of the file. Text that is no number fails the import; a number that is not finite or
// out of the range of a double (Infinity, 1e400) gives nullopt: that value is absent.
std::optional<double> parseReal(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const double v = trimmed.toDouble(&ok);
    if (ok && std::isfinite(v))
        return v;
    if (!isNumberSyntax(trimmed, true))
        fail(QStringLiteral("Invalid double: ") + text);
    return std::nullopt;
}

// An integer of the file; a whole number outside the 64-bit range gives nullopt (absent).
std::optional<qint64> parseInteger(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qint64 v = trimmed.toLongLong(&ok);
    if (ok)
        return v;
    if (!isNumberSyntax(trimmed, false))
        fail(QStringLiteral("Invalid integer: ") + text);
    return std::nullopt;
}

// A speed in km/h from metres per second; absent when the product is no longer finite.
std::optional<double> kmhFrom(std::optional<double> metresPerSecond)
{
    if (!metresPerSecond)
        return std::nullopt;
    const double kmh = metresPerSecondToKmh(*metresPerSecond);
    return std::isfinite(kmh) ? std::optional<double>(kmh) : std::nullopt;
}

// Whole seconds as a duration; a count the duration type cannot hold is absent.
std::optional<TrainingDuration> wholeSecondsOf(std::optional<double> seconds)
{
    constexpr double kMaxSeconds = double(std::numeric_limits<TrainingDuration::rep>::max() / 1000000);
    if (!seconds || !(std::fabs(*seconds) < kMaxSeconds))
        return std::nullopt;
    return std::chrono::seconds(qint64(std::trunc(*seconds)));
}

// Sums that cannot overflow: a total beyond the 64-bit range stays at its bound.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}

qint64 saturatingInteger(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(v);
}

// An ISO 8601 instant: with "Z" or an offset it becomes a UTC date-time, without either a local one.
QDateTime parseTime(const QString &raw)
{
    const QString text = raw.trimmed();
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        fail(QStringLiteral("Invalid date-time: ") + raw);
    if (t.timeSpec() != Qt::LocalTime)
        t = t.toUTC();
    return t;
}

// A lap total: 0 when the element is absent or its number is out of range.
std::optional<double> realOf(const pugi::xml_node &element)
{
    const std::optional<QString> text = textOf(element);
    return text ? parseReal(*text) : std::nullopt;
}

double realOr0(const pugi::xml_node &element)
{
    return realOf(element).value_or(0);
}

qint64 integerOr0(const pugi::xml_node &element)
{
    const std::optional<QString> text = textOf(element);
    return text ? parseInteger(*text).value_or(0) : 0;
}

// The non-empty text of the element, or nullopt when it is absent or empty.
std::optional<QString> nonEmpty(const pugi::xml_node &element)
{
    std::optional<QString> text = textOf(element);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

pugi::xml_node extension(const pugi::xml_node &trackpoint, std::string_view local)
{
    const pugi::xml_node tpx = child(child(trackpoint, "Extensions"), "TPX", kExtensionNamespace);
    return child(tpx, local, kExtensionNamespace);
}

void readTrackpoint(const pugi::xml_node &tp, Lap &lap)
{
    const QDateTime t = parseTime(textOf(child(tp, "Time")).value_or(QString()));
    const qint64 ms = t.toMSecsSinceEpoch();
    const pugi::xml_node position = child(tp, "Position");
    const std::optional<QString> lat = nonEmpty(child(position, "LatitudeDegrees"));
    const std::optional<QString> lng = nonEmpty(child(position, "LongitudeDegrees"));
    // A sample whose number is out of range or not finite is left out, as an empty one is.
    if (lat || lng) {
        const std::optional<double> latitude = parseReal(lat.value_or(QString()));
        const std::optional<double> longitude = parseReal(lng.value_or(QString()));
        if (latitude && longitude)
            lap.positionSamples.set(ms, GeoPosition{*latitude, *longitude});
    }
    if (auto text = nonEmpty(child(child(tp, "HeartRateBpm"), "Value")))
        if (const std::optional<qint64> hr = parseInteger(*text))
            lap.hrSamples.set(ms, *hr);
    if (auto text = nonEmpty(extension(tp, "Speed")))
        if (const std::optional<double> speed = kmhFrom(parseReal(*text)))
            lap.speedSamples.set(ms, *speed);
    std::optional<QString> cadence = nonEmpty(child(tp, "Cadence"));
    if (!cadence)
        cadence = nonEmpty(extension(tp, "RunCadence"));
    auto addReal = [&](SampleSeries<double> &series, const std::optional<QString> &text) {
        if (text)
            if (const std::optional<double> v = parseReal(*text))
                series.set(ms, *v);
    };
    addReal(lap.cadenceSamples, cadence);
    addReal(lap.powerSamples, nonEmpty(extension(tp, "Watts")));
    addReal(lap.altitudeSamples, nonEmpty(child(tp, "AltitudeMeters")));
    addReal(lap.distanceSamples, nonEmpty(child(tp, "DistanceMeters")));
}

std::optional<Lap> readLap(const pugi::xml_node &lapNode)
{
    const pugi::xml_node track = child(lapNode, "Track");
    if (!track)
        return std::nullopt; // skipped before anything else is read
    Lap lap;
    lap.startTime = parseTime(QString::fromUtf8(lapNode.attribute("StartTime").value()));
    pugi::xml_node last;
    for (pugi::xml_node c = track.last_child(); c; c = c.previous_sibling())
        if (c.type() == pugi::node_element) {
            last = c;
            break;
        }
    if (!last)
        fail(QStringLiteral("A lap's track has no trackpoint"));
    lap.endTime = parseTime(textOf(child(last, "Time")).value_or(QString()));
    lap.duration = wholeSecondsOf(realOf(child(lapNode, "TotalTimeSeconds"))).value_or(TrainingDuration{0});
    lap.totalDistance = realOr0(child(lapNode, "DistanceMeters"));
    lap.speedMax = kmhFrom(realOf(child(lapNode, "MaximumSpeed"))).value_or(0);
    lap.caloriesTotal = integerOr0(child(lapNode, "Calories"));
    lap.triggerMethod = textOf(child(lapNode, "TriggerMethod")).value_or(QString());
    lap.hrAverage = integerOr0(path(lapNode, {"AverageHeartRateBpm", "Value"}));
    lap.hrMax = integerOr0(path(lapNode, {"MaximumHeartRateBpm", "Value"}));
    for (pugi::xml_node tp = track.first_child(); tp; tp = tp.next_sibling())
        if (isElement(tp, kTcxNamespace, "Trackpoint"))
            readTrackpoint(tp, lap);
    lap.id = QString::number(lap.startTime.toMSecsSinceEpoch());
    lap.sessionId = lap.id;
    return lap;
}

Device readDevice(const pugi::xml_node &root, const pugi::xml_node &activity)
{
    const pugi::xml_node creator = child(activity, "Creator");
    Device device;
    device.serialNumber = textOf(child(creator, "ProductId")).value_or(QString());
    device.product = textOf(child(creator, "Name")).value_or(QString());
    device.manufacturer =
        parseManufacturer(textOf(path(root, {"Author", "Name"})).value_or(QString()), device.product);
    device.deviceType = QStringLiteral("unknown");
    return device;
}

TrainingSession buildSession(const pugi::xml_node &root)
{
    const pugi::xml_node activity = child(child(root, "Activities"), "Activity");
    if (!activity)
        fail(QStringLiteral("Activities holds no Activity"), noActivity());
    const QString sport = QString::fromUtf8(activity.attribute("Sport").value());
    std::vector<Lap> laps;
    for (pugi::xml_node c = activity.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c) == "Lap")
            if (std::optional<Lap> lap = readLap(c))
                laps.push_back(std::move(*lap));
    const Device device = readDevice(root, activity);
    if (laps.empty())
        fail(QStringLiteral("The activity has no lap with a track"), noActivity());

    TrainingSubSession sub;
    sub.id = laps.front().id;
    sub.sessionId = sub.id;
    sub.type = sport;
    sub.startTime = laps.front().startTime;
    sub.endTime = laps.back().endTime;
    sub.duration =
        std::chrono::milliseconds(sub.endTime.toMSecsSinceEpoch() - sub.startTime.toMSecsSinceEpoch());
    double hrSum = 0, speedMax = 0, distance = 0;
    qint64 calories = 0, hrMax = 0, lapsWithHr = 0;
    for (const Lap &lap : laps) {
        distance += lap.totalDistance;
        calories = saturatingAdd(calories, lap.caloriesTotal);
        speedMax = std::max(speedMax, lap.speedMax);
        hrMax = std::max(hrMax, lap.hrMax);
        if (lap.hrAverage > 0) {
            hrSum += double(lap.hrAverage);
            ++lapsWithHr;
        }
    }
    // Every lap of the format gives its distance, so the sum is recorded even when it is 0.
    sub.totalDistance = std::isfinite(distance) ? distance : 0; // finite lap distances whose sum is not
    // A lap keeps 0 for what its track does not give: the session has no heart rate or speed
    // when no lap has any.
    sub.caloriesTotal = calories;
    if (speedMax > 0)
        sub.speedMax = speedMax;
    if (hrMax > 0)
        sub.hrMax = hrMax;
    if (lapsWithHr > 0)
        sub.hrAverage = saturatingInteger(hrSum / double(lapsWithHr));
    for (Lap &lap : laps)
        lap.subSessionId = sub.id;
    sub.laps = std::move(laps);

    TrainingSession session;
    session.id = sub.id;
    session.type = sub.type;
    session.integration = device.manufacturer;
    session.startTime = sub.startTime;
    session.endTime = sub.endTime;
    session.duration = sub.duration;
    // The start's own calendar day, whatever the local zone.
    session.date = QDateTime(sub.startTime.date(), QTime(0, 0), Qt::LocalTime);
    session.device = device;
    session.speedMax = sub.speedMax;
    session.hrAverage = sub.hrAverage;
    session.hrMax = sub.hrMax;
    session.caloriesTotal = sub.caloriesTotal;
    session.totalDistance = sub.totalDistance;
    session.sessions.push_back(std::move(sub));
    return session;
}

} // namespace

QString parseManufacturer(const QString &authorName, const QString &creatorName)
{
    if (authorName == QLatin1String("Polar Flow Mobile Viewer"))
        return QStringLiteral("polar");
    if (authorName == QLatin1String("Connect Api"))
        return QStringLiteral("garmin");
    if (creatorName.contains(QLatin1String("polar"), Qt::CaseInsensitive))
        return QStringLiteral("polar");
    return QStringLiteral("unknown");
}

ActivityParseResult parseTcx(const QString &text)
{
    return parseTcx(text.toUtf8());
}

ActivityParseResult parseTcx(QByteArray utf8)
{
    pugi::xml_document document;
    // No DOCTYPE expansion, no external loading: pugixml never fetches anything, and without
    // parse_doctype a DTD's entity declarations are skipped. The document is read in place: its
    // texts are the file's own bytes, never copied whole.
    const pugi::xml_parse_result parsed = document.load_buffer_inplace(
        utf8.data(), size_t(utf8.size()), pugi::parse_default & ~pugi::parse_doctype, pugi::encoding_utf8);
    const QString malformed = QStringLiteral("The file is damaged (it is not well-formed XML)");
    if (!parsed)
        return ActivityParseResult::failure(QStringLiteral("Malformed XML at byte %1: %2")
                                                .arg(qint64(parsed.offset))
                                                .arg(QString::fromUtf8(parsed.description())),
                                            malformed);
    int roots = 0;
    for (pugi::xml_node c = document.first_child(); c; c = c.next_sibling())
        roots += c.type() == pugi::node_element ? 1 : 0;
    if (roots != 1)
        return ActivityParseResult::failure(
            QStringLiteral("Malformed XML: the document needs exactly one root element"), malformed);
    const pugi::xml_node root = document.document_element();
    if (!isElement(root, kTcxNamespace, "TrainingCenterDatabase"))
        return ActivityParseResult::skipped(QStringLiteral("Not a TrainingCenterDatabase document"),
                                            QStringLiteral("This is not a TCX activity file"));
    if (!child(root, "Activities"))
        return ActivityParseResult::skipped(
            QStringLiteral("The document holds no activities"),
            QStringLiteral("The file holds no recorded activity (only courses "
                           "or workouts)"));
    try {
        return ActivityParseResult::ofSession(buildSession(root));
    } catch (const TcxError &e) {
        return ActivityParseResult::failure(QString::fromStdString(e.what()), e.reason);
    }
}

} // namespace zavoriz
