/*
 * Gives a palette entry its two text forms: the key that tells entries apart and a readable dump
 * of its fields. Both take the page's name from requiredPageName, so changing a name there also
 * changes the keys.
 */
#include "app/commands/command.h"

namespace zavoriz {

QString requiredPageName(RequiredPage page)
{
    switch (page) {
    case RequiredPage::Any:
        return QStringLiteral("any");
    case RequiredPage::Home:
        return QStringLiteral("home");
    case RequiredPage::Integrations:
        return QStringLiteral("integrations");
    case RequiredPage::Settings:
        return QStringLiteral("settings");
    }
    return {};
}

QString Command::key() const
{
    // "Refresh integrations" with "Past month" gives "Refresh integrations|Past
    // month|integrations". A missing secondary text and an empty one give the same key; parts,
    // tags, icon and action do not count.
    return name + QLatin1Char('|') + secondaryText.value_or(QString()) + QLatin1Char('|') +
           requiredPageName(requiredPage);
}

QString Command::toString() const
{
    const QString none = QStringLiteral("null");
    const QString secondaryWidgets =
        secondaryParts.isEmpty()
            ? none
            : QLatin1Char('[') + secondaryParts.join(QStringLiteral(", ")) + QLatin1Char(']');
    QStringList chips;
    for (const CommandTagChip &chip : tags)
        chips << chip.label;
    const QString subWidgets =
        tags.isEmpty() ? none : QLatin1Char('[') + chips.join(QStringLiteral(", ")) + QLatin1Char(']');
    // The multi-argument arg() fills all places in one pass, so a "%2" inside a name is left as it
    // is.
    return QStringLiteral(
               "Command(name: %1, secondaryText: %2, secondaryWidgets: %3, subWidgets: %4, icon: U+%5, "
               "requiredPage: RequiredPage.%6, action: %7)")
        .arg(name, secondaryText.value_or(none), secondaryWidgets, subWidgets,
             QString::number(icon.unicode(), 16).toUpper(), requiredPageName(requiredPage),
             action ? QStringLiteral("Closure") : none);
}

} // namespace zavoriz
