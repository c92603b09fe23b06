/*
 * Aligns the series of a graph's legend on shared x values and measures how strongly each pair
 * moves together. The lists from prepareDataForCorrelation go to calculateCorrelationMatrix, which
 * runs calculatePearsonCorrelation on each pair of differently named series; the remaining methods
 * turn one coefficient into a word, a text or a colour. NaN carries "nothing here" through the
 * whole path: first as a gap in a list, then as a coefficient that can't be computed. The position
 * in a list is what pairs two values, so the alignment has to come before the calculation.
 */
#include "common_components/graph/correlation_service.h"

#include "common_components/graph/graph_rows.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace zavoriz {

namespace {

// The order is a priority: a first row that holds both "date" and "time" is aligned by "date".
const QStringList &correlationXKeys()
{
    static const QStringList keys{QStringLiteral("date"), QStringLiteral("week"), QStringLiteral("month"),
                                  QStringLiteral("time"), QStringLiteral("category")};
    return keys;
}

// Orders x values: date-times by time, texts by code units, other pairs by their texts.
bool xLess(const Value &a, const Value &b)
{
    if (a.isDateTime() && b.isDateTime())
        return isEarlierDateTime(a, b);
    if (a.isString() && b.isString())
        return a.toQString() < b.toQString();
    return a.toString() < b.toString();
}

// The set of all x values and the map of each series share this order, so an x taken from the set
// finds its counterpart in the map.
struct XLess {
    bool operator()(const Value &a, const Value &b) const { return xLess(a, b); }
};

}  // namespace

PreparedCorrelationData CorrelationService::prepareDataForCorrelation(const LegendSeriesData &series)
{
    // Points into `series` instead of copying its rows, so it is valid no longer than that
    // argument.
    struct Prepared {
        const ZavorizVariable *variable;
        const ValueList *rows;
        QString valueKey;
        QString xKey;
    };
    std::vector<Prepared> usable;
    std::set<Value, XLess> xValues;
    for (const auto &[variable, rows] : series) {
        if (rows.empty())
            continue;
        // The first row alone decides which keys a series uses; later rows are read under the same
        // two keys.
        const Value &first = rows.front();
        Prepared p{&variable, &rows, {}, {}};
        for (const QString &key : correlationXKeys())
            if (first.contains(key)) {
                p.xKey = key;
                break;
            }
        const QString ownKey = valueKey(variable);
        if (first.contains(ownKey)) {
            p.valueKey = ownKey;
        } else {
            // Without the variable's own key, the first numeric entry in map order that isn't an x
            // key stands in for it.
            for (const auto &[key, value] : first.asMap())
                if (value.isNumber() && !correlationXKeys().contains(key)) {
                    p.valueKey = key;
                    break;
                }
        }
        // The union over the series is collected before any list is built, because each list needs
        // one slot for every x in it.
        if (!p.xKey.isEmpty())
            for (const Value &row : rows)
                if (!row[p.xKey].isNull())
                    xValues.insert(row[p.xKey]);
        if (!p.valueKey.isEmpty())
            usable.push_back(p);
    }
    const std::vector<Value> sortedX(xValues.begin(), xValues.end());

    PreparedCorrelationData out;
    for (const Prepared &p : usable) {
        std::vector<double> list;
        // Without an x key the values keep their row order, and such a list pairs with another
        // only when both have the same length.
        if (p.xKey.isEmpty()) {
            for (const Value &row : *p.rows)
                list.push_back(row[p.valueKey].isNumber() ? row[p.valueKey].toDouble() : std::nan(""));
        } else {
            // When several rows share an x, the last one with a number wins.
            std::map<Value, double, XLess> byX;
            for (const Value &row : *p.rows) {
                const Value &x = row[p.xKey];
                const Value &v = row[p.valueKey];
                if (!x.isNull() && v.isNumber())
                    byX[x] = v.toDouble();
            }
            // With the x values 1, 2, 3 and a series that has 1 and 3, the list becomes v1, NaN,
            // v3.
            for (const Value &x : sortedX) {
                const auto it = byX.find(x);
                list.push_back(it == byX.end() ? std::nan("") : it->second);
            }
        }
        if (list.empty())
            continue;
        const QString name = getVariableDisplayName(*p.variable);
        // Names stay unique in the result: a later series with the same display name replaces the
        // earlier values but keeps their position.
        const auto existing = std::find_if(out.begin(), out.end(), [&](const auto &e) { return e.first == name; });
        if (existing != out.end())
            existing->second = std::move(list);
        else
            out.emplace_back(name, std::move(list));
    }
    return out;
}

double CorrelationService::calculatePearsonCorrelation(const std::vector<double> &xs, const std::vector<double> &ys)
{
    const double nan = std::nan("");
    if (xs.empty() || ys.empty() || xs.size() != ys.size())
        return nan;
    // A pair is dropped when either side is NaN or infinite, so the means below cover the same
    // points in both lists.
    std::vector<std::pair<double, double>> pairs;
    for (size_t i = 0; i < xs.size(); ++i)
        if (std::isfinite(xs[i]) && std::isfinite(ys[i]))
            pairs.emplace_back(xs[i], ys[i]);
    // Two points always lie on a line and would give a perfect but meaningless coefficient.
    if (pairs.size() < 3)
        return nan;
    double mx = 0, my = 0;
    for (auto [x, y] : pairs) {
        mx += x;
        my += y;
    }
    mx /= double(pairs.size());
    my /= double(pairs.size());
    // For 1, 2, 3 against 2, 4, 6 the means are 2 and 4, sxy is 4, sxx 2 and syy 8, so the result
    // is 4 / sqrt(16) = 1.
    double sxy = 0, sxx = 0, syy = 0;
    for (auto [x, y] : pairs) {
        sxy += (x - mx) * (y - my);
        sxx += (x - mx) * (x - mx);
        syy += (y - my) * (y - my);
    }
    const double denominator = std::sqrt(sxx * syy);
    if (denominator == 0)
        return nan;
    // Rounding can push the quotient slightly past 1 in size.
    return std::clamp(sxy / denominator, -1.0, 1.0);
}

CorrelationMatrix CorrelationService::calculateCorrelationMatrix(const PreparedCorrelationData &data)
{
    CorrelationMatrix matrix;
    for (const auto &[a, xs] : data) {
        std::vector<std::pair<QString, double>> row;
        // Equal names mean the diagonal, which is 1 even for a series too short or too constant
        // for a coefficient.
        for (const auto &[b, ys] : data)
            row.emplace_back(b, a == b ? 1.0 : calculatePearsonCorrelation(xs, ys));
        matrix.emplace_back(a, std::move(row));
    }
    return matrix;
}

QString CorrelationService::getCorrelationStrength(double r)
{
    if (std::isnan(r))
        return QStringLiteral("No data");
    const double a = std::abs(r);
    if (a >= 0.8)
        return QStringLiteral("Very strong");
    if (a >= 0.6)
        return QStringLiteral("Strong");
    if (a >= 0.4)
        return QStringLiteral("Moderate");
    if (a >= 0.2)
        return QStringLiteral("Weak");
    return QStringLiteral("Very weak");
}

QString CorrelationService::formatCorrelation(double r)
{
    if (std::isnan(r))
        return QStringLiteral("N/A");
    return QString::number(r, 'f', 3);
}

QString CorrelationService::correlationDirection(double r)
{
    if (std::isnan(r))
        return {};
    return r > 0 ? QStringLiteral("positive") : r < 0 ? QStringLiteral("negative") : QStringLiteral("none");
}

QColor CorrelationService::correlationColor(double r)
{
    if (std::isnan(r))
        return QColor::fromRgba(0xFF9E9E9E);
    // These bounds are exclusive, unlike those of getCorrelationStrength: exactly 0.8 is "Very
    // strong" there but takes the second shade here.
    const double a = std::abs(r);
    const bool positive = r > 0;
    if (a > 0.8)
        return QColor::fromRgba(positive ? 0xFF388E3C : 0xFFD32F2F);
    if (a > 0.6)
        return QColor::fromRgba(positive ? 0xFF4CAF50 : 0xFFF44336);
    if (a > 0.4)
        return QColor::fromRgba(positive ? 0xFF81C784 : 0xFFE57373);
    if (a > 0.2)
        return QColor::fromRgba(positive ? 0xFFA5D6A7 : 0xFFEF9A9A);
    return QColor::fromRgba(0xFFBDBDBD);
}

}  // namespace zavoriz
