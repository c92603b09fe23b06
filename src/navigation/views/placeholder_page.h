#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QString>
#include <QWidget>

namespace zavoriz {

// Stands in for a page or view that another feature provides: its name and what it will show,
// centred. UI thread.
class PlaceholderPage final : public QWidget, public KitControl {
    Q_OBJECT
public:
    PlaceholderPage(const QString &name, const QString &description, QWidget *parent = nullptr);

    const QString &name() const { return m_name; }
    const QString &description() const { return m_description; }

    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QString m_description;
};

} // namespace zavoriz
