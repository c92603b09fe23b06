#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zavoriz {

// The page of the main navigation on which a command must run.
enum class RequiredPage { Any, Home, Integrations, Settings };

QString requiredPageName(RequiredPage page); // "any", "home", "integrations", "settings"

// A small square tag chip under a palette entry.
struct CommandTagChip {
    QString color; // hex text as stored with the tag
    QString label;
    bool operator==(const CommandTagChip &) const = default;
};

// One entry of the command palette. The second line is either `secondaryParts` (small texts
// shown separated by "•") or, when there are none, `secondaryText`; `tags` are chips under it.
struct Command {
    QString name;
    std::optional<QString> secondaryText;
    QStringList secondaryParts;
    QList<CommandTagChip> tags;
    QChar icon;
    RequiredPage requiredPage = RequiredPage::Any;
    std::function<void()> action;

    // "<name>|<secondary text or empty>|<required page>": the palette adds each key once.
    QString key() const;
    QString toString() const;
};

} // namespace zavoriz
