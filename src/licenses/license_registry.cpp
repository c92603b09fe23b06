/*
 * Reads the licence notices from the JSON resource built into the app, and turns them into the
 * text of licenses.txt. Collecting runs on a pool thread and passes the raw bytes to the parser;
 * the export text and the file are made from the resulting list. Failures while reading are logged
 * and give an empty list, so the caller's future still delivers a result.
 */
#include "licenses/license_registry.h"

#include "utils/atomic_file.h"
#include "utils/logging/zavoriz_logger.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QtConcurrentRun>

namespace zavoriz {

// The JSON must be an array of objects with "packages" and "paragraphs". Broken JSON, empty input
// included, throws in the parser before any entry is read, so it is logged and gives an empty
// list; valid JSON of another shape gives an empty list without a log line.
QList<LicenseEntry> parseLicenseEntries(const QByteArray &json)
{
    QList<LicenseEntry> entries;
    try {
        const nlohmann::json document = nlohmann::json::parse(json.constData(), json.constData() + json.size());
        if (!document.is_array())
            return entries;
        for (const nlohmann::json &item : document) {
            if (!item.is_object() || !item.contains("packages") || !item.contains("paragraphs"))
                continue;
            LicenseEntry entry;
            // Values that are not strings are skipped one by one, so a stray number costs that
            // value and not the whole entry.
            for (const nlohmann::json &package : item.at("packages"))
                if (package.is_string())
                    entry.packages << QString::fromStdString(package.get<std::string>());
            for (const nlohmann::json &paragraph : item.at("paragraphs"))
                if (paragraph.is_string())
                    entry.paragraphs << QString::fromStdString(paragraph.get<std::string>());
            // An entry without names would have an empty title, so it is dropped; one without
            // paragraphs is kept.
            if (!entry.packages.isEmpty())
                entries.append(entry);
        }
    } catch (const std::exception &error) {
        getLogger(QStringLiteral("licenses")).error(QStringLiteral("The licence notices cannot be read"), QString::fromUtf8(error.what()));
    }
    return entries;
}

QFuture<QList<LicenseEntry>> collectLicenses()
{
    // The lambda captures nothing, so the work does not depend on the caller staying alive.
    return QtConcurrent::run([] {
        QFile file(QStringLiteral(":/licenses/licenses.json"));
        if (!file.open(QIODevice::ReadOnly)) {
            getLogger(QStringLiteral("licenses")).error(QStringLiteral("The licence notices are missing from the build"));
            return QList<LicenseEntry>{};
        }
        return parseLicenseEntries(file.readAll());
    });
}

// Packages "a" and "b" with paragraphs "x" and "y" give "Package: a, b", the thin rule, "x", "y",
// an empty line, the thick rule and an empty line. No entries give an empty text.
QString licensesExportText(const QList<LicenseEntry> &entries)
{
    QString text;
    const QString thin = QString(40, QChar(0x2500));
    const QString thick = QString(80, QChar(0x2550));
    for (const LicenseEntry &entry : entries) {
        text += QStringLiteral("Package: ") + entry.title() + QLatin1Char('\n');
        text += thin + QLatin1Char('\n');
        text += entry.paragraphs.join(QLatin1Char('\n')) + QLatin1Char('\n');
        text += QLatin1Char('\n');
        text += thick + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    return text;
}

QString writeLicensesFile(const QString &folder, const QList<LicenseEntry> &entries)
{
    // UTF-8 is needed for the rule characters, which are outside ASCII.
    return writeFileAtomically(QDir(folder).filePath(QStringLiteral("licenses.txt")), licensesExportText(entries).toUtf8());
}

} // namespace zavoriz
