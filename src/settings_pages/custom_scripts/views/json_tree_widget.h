#pragma once

#include "common_components/theme/views/application_theme.h"
#include "core/value.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace zavoriz {

// A map or list shown as a tree of collapsible rows under a title: lists and maps summarise
// their size ("Array (3)", "Object (2)") and expand on a click, leaves show their value coloured
// by kind. Every node starts collapsed; nodes of equal key and depth share their flag. UI thread.
class JsonTreeWidget final : public QWidget, public KitControl {
    Q_OBJECT
public:
    // Which nodes are open, by node id; a view that draws the tree anew (a theme change) passes
    // the same flags again so the tree stays as the user opened it.
    using ExpandedNodes = std::shared_ptr<QHash<QString, bool>>;

    JsonTreeWidget(Value data, const QString &title, QWidget *parent = nullptr);
    JsonTreeWidget(Value data, const QString &title, ExpandedNodes expanded, QWidget *parent = nullptr);

    // The visible rows, top to bottom: "<key>: <value text>" (or the value text at the root).
    QStringList rowTexts() const;
    // Toggles the node "<key>_<depth>", as a click on its row does.
    void toggle(const QString &nodeId);
    bool isExpanded(const QString &nodeId) const { return m_expanded->value(nodeId, false); }

    void refreshKitStyle() override { rebuild(); }

private:
    void rebuild();

    Value m_data;
    QString m_title;
    ExpandedNodes m_expanded;
    QVBoxLayout *m_rows = nullptr;
    QStringList m_rowTexts;
};

}  // namespace zavoriz
