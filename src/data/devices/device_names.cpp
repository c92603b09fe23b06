/*
 * Turns a stored product text into a readable device name. The part after the first dot is matched
 * against a table of model line prefixes, and what follows the prefix is split into words by
 * modelWords. Texts that are already names pass through unchanged, and a value that matches no
 * prefix is split as a whole.
 */
#include "data/devices/device_names.h"

#include <QStringList>

#include <array>

namespace zavoriz {

namespace {

struct Family {
    const char *prefix; // of the profile's value name
    const char *name;
};

// The model lines whose names the profile's value names shorten; longest prefix first where one
// begins another ("edgeExplore" before "edge").
constexpr std::array<Family, 26> kFamilies{{
    {"edgeExplore", "Edge Explore"},
    {"edge", "Edge"},
    {"fr", "Forerunner"},
    {"fenix", "fēnix"},
    {"epix", "epix"},
    {"vivoActive", "vívoactive"},
    {"vivoactive", "vívoactive"},
    {"vivoSmart", "vívosmart"},
    {"vivosmart", "vívosmart"},
    {"vivoMove", "vívomove"},
    {"vivoFit", "vívofit"},
    {"vivoSport", "vívosport"},
    {"venusq", "Venu Sq"},
    {"venu", "Venu"},
    {"instinct", "Instinct"},
    {"enduro", "Enduro"},
    {"descent", "Descent"},
    {"approach", "Approach"},
    {"marq", "MARQ"},
    {"hrm", "HRM"},
    {"swim", "Swim"},
    {"tactix", "tactix"},
    {"lily", "Lily"},
    {"oregon", "Oregon"},
    {"etrex", "eTrex"},
    {"d2", "D2"},
}};

// Words that are abbreviations, written in capitals.
bool isAbbreviation(const QString &word)
{
    // Compared in lower case as whole words, so "Lte" matches but a longer word that contains it
    // does not.
    static const QStringList words{QStringLiteral("lte"), QStringLiteral("apac"), QStringLiteral("xt"),
                                   QStringLiteral("sea"), QStringLiteral("nfc"),  QStringLiteral("gps"),
                                   QStringLiteral("hr")};
    return words.contains(word.toLower());
}

// "5sPlus" → "5S Plus", "945Lte" → "945 LTE", "1030Plus" → "1030 Plus", "2" → "2".
QString modelWords(const QString &rest)
{
    QStringList words;
    QString word;
    // Ends the current word; an empty one is not added, so a capital at the very start makes no
    // blank word.
    auto flush = [&] {
        if (!word.isEmpty())
            words << word;
        word.clear();
    };
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c.isDigit()) {
            // A digit after a letter begins a new word, while digits in a row stay together as one
            // number.
            if (!word.isEmpty() && !word.back().isDigit())
                flush();
            word += c;
        } else if (c.isUpper()) {
            flush();
            word += c;
        } else if (!word.isEmpty() && word.back().isDigit()) {
            // One letter after a number is part of the model number (5s, 7x); more begin a word.
            const bool single = i + 1 >= rest.size() || !rest[i + 1].isLower();
            // In "5sPlus" the "s" is followed by a capital, so it joins the number as "5S"; in
            // "1030plus" the "p" is followed by a small letter, so a new word begins.
            if (single)
                word += c.toUpper();
            else {
                flush();
                word += c;
            }
        } else {
            word += c;
        }
    }
    flush();
    for (QString &w : words) {
        if (isAbbreviation(w))
            w = w.toUpper();
        else if (!w.isEmpty() && w[0].isLower())
            w[0] = w[0].toUpper();
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

QString deviceDisplayName(const QString &product)
{
    const QString trimmed = product.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("unknown"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Unknown device");
    const qsizetype dot = trimmed.indexOf(QLatin1Char('.'));
    // A space marks a finished name even when the text also holds a dot.
    if (dot < 0 || trimmed.contains(QLatin1Char(' ')))
        return trimmed; // already a name
    const QString value = trimmed.mid(dot + 1);
    // The first match wins and case counts, so the table order matters: "venusq2" must meet
    // "venusq" before "venu" to read Venu Sq 2.
    for (const Family &family : kFamilies) {
        const QLatin1String prefix(family.prefix);
        if (value.startsWith(prefix)) {
            const QString rest = modelWords(value.mid(prefix.size()));
            return QString::fromUtf8(family.name) + (rest.isEmpty() ? QString() : QLatin1Char(' ') + rest);
        }
    }
    return modelWords(value);
}

} // namespace zavoriz
