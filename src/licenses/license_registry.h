#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

namespace zavoriz {

// The licence notice of one or more libraries built into the app: their package names and the
// notice's paragraphs.
struct LicenseEntry {
    QStringList packages;
    QStringList paragraphs;

    QString title() const { return packages.join(QStringLiteral(", ")); }
    bool operator==(const LicenseEntry &) const = default;
};

// The notices of every library built into the app, in the build's order (collected from the
// Debian packages' copyright files when the app was configured). Read on a worker thread.
QFuture<QList<LicenseEntry>> collectLicenses();
// The entries of the notices' JSON; entries it cannot read are left out.
QList<LicenseEntry> parseLicenseEntries(const QByteArray &json);

// The text of licenses.txt: per entry "Package: <names>", 40 "─", the paragraphs joined by line
// feeds, an empty line, 80 "═", an empty line; every line ends with a line feed.
QString licensesExportText(const QList<LicenseEntry> &entries);
// Writes licenses.txt into `folder`, replacing a file of that name; empty text on success, else
// what failed.
QString writeLicensesFile(const QString &folder, const QList<LicenseEntry> &entries);

} // namespace zavoriz
