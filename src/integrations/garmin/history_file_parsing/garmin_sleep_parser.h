#pragma once

#include "core/value.h"

#include <QString>

#include <functional>
#include <optional>

namespace fit_codec {
struct ParsedSleep;
}

namespace zavoriz {

// Sleep of a Garmin Connect export as the Garmin sleep-summary map the sleep saver stores: the
// nights of a "*sleepData.json" file, and the night of a wellness sleep FIT file. JSON start and
// end times without a zone are read as UTC (the export names them GMT).
std::optional<ValueList> parseGarminSleepData(const QString &path);
// The same nights one at a time, in file order, each given to `each` once it is made (the file's
// values are let go as their nights are made): how many were given, or nullopt where the list
// form gives nullopt. Nothing is given for a file that does not parse.
std::optional<qsizetype> parseGarminSleepData(const QString &path, const std::function<void(Value)> &each);
std::optional<Value> parseSleepDataFromFit(const QString &path);
std::optional<Value> parseSleepDataFromFitBytes(const QByteArray &bytes);
// False only when the file, its records walked as the wellness reader walks them (a clean 12- or
// 14-byte ".FIT" header), defines no sleep_level message: parseSleepDataFromFitBytes then gives
// nothing, and a monitoring file need not be decoded as a sleep file first. True for anything
// else, and for bytes the walk cannot follow to the end.
bool mayHoldSleepLevels(const QByteArray &bytes);
Value convertParsedSleepToMap(const fit_codec::ParsedSleep &sleep);

// "EXCELLENT" from 80, "GOOD" from 60, "FAIR" from 40, else "POOR".
QString sleepScoreQualifier(qint64 score);

} // namespace zavoriz
