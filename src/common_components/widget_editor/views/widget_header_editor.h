#pragma once

#include "core/zavoriz_widget.h"

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace zavoriz {

class AbstractZavorizWidgetController;
class ServiceRegistry;
class ZavorizCheckbox;
class ZavorizTextFieldWithSave;

// The "Header" block at the top of every widget editor: the widget's title and whether its
// header is shown. A change goes at once to the widget's controller (which fetches again) and
// to the stored dashboard. UI thread.
class WidgetHeaderEditor final : public QWidget {
    Q_OBJECT
public:
    WidgetHeaderEditor(AbstractZavorizWidgetController *controller, ZavorizWidget widget,
                       ServiceRegistry &registry, QWidget *parent = nullptr);

    bool isTitleFieldShown() const { return m_showTitleField; }
    ZavorizTextFieldWithSave *titleField() const { return m_titleField; }
    ZavorizCheckbox *showTitleBox() const { return m_showTitle; }

private:
    void saveTitle(const QString &title);
    void saveHideHeader(bool hide);
    void showTitleRow(bool shown, bool animated);
    QWidget *titleRowSeparator() const;
    void followController();

    QPointer<AbstractZavorizWidgetController> m_controller;
    ZavorizWidget m_widget;
    ServiceRegistry &m_registry;
    bool m_showTitleField = true;
    QWidget *m_titleRow = nullptr;
    ZavorizTextFieldWithSave *m_titleField = nullptr;
    ZavorizCheckbox *m_showTitle = nullptr;
    QVariantAnimation *m_rowAnimation = nullptr;
};

} // namespace zavoriz
