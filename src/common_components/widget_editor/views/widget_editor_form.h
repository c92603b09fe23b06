#pragma once

#include "app/theme/views/application_theme.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "utils/enum_names.h"

#include <QScrollArea>
#include <QString>

class QVBoxLayout;

namespace zavoriz {

// The frame of the dashboard widget editors: a vertically scrollable column at most 600
// logical pixels wide with 16 pixels after each block. UI thread.
class WidgetEditorForm final : public QScrollArea, public KitControl {
    Q_OBJECT
public:
    explicit WidgetEditorForm(QWidget *parent = nullptr);

    void addBlock(QWidget *block);
    // The finished column (for tests that look for rows).
    QWidget *column() const { return m_column; }
    // The page's surface colour behind the blocks.
    void refreshKitStyle() override;

private:
    QWidget *m_column = nullptr;
    QVBoxLayout *m_layout = nullptr;
};

// A row of 44 logical pixels: `label` at the left when given, then `control`.
QWidget *editorRow(const QString &label, QWidget *control);

// A dropdown over every value of an enumeration, each shown by its name, with `selected` chosen;
// the items are the values' indexes (E(item.toInt())).
template <typename E>
ZavorizDropdownButton::Options enumDropdownOptions(E selected, const QString &label, const QString &placeholder)
{
    ZavorizDropdownButton::Options o;
    for (size_t i = 0; i < EnumNames<E>::names.size(); ++i)
        o.items << QVariant(int(i));
    o.itemLabel = [](const QVariant &item) { return QString::fromLatin1(EnumNames<E>::names[size_t(item.toInt())]); };
    o.value = QVariant(int(selected));
    o.label = label;
    o.placeholder = placeholder;
    o.width = 260;
    return o;
}

}  // namespace zavoriz
