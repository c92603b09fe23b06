#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zavoriz {

class AddOrUpdateCustomMetricView;
class CustomMetricList;
class KitButton;
class SettingsMetricsPageController;
class ZavorizIconButton;

// The custom-metrics page of the settings: "Add Metric", the metric list and the editor form in a
// card, beside the list on a window 1500 pixels wide or more, above it on a narrower one. The
// page scrolls, also by middle-button auto-scroll. Deleting a metric asks first. UI thread.
class SettingsMetricsPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideWidth = 1500;

    explicit SettingsMetricsPage(SettingsMetricsPageController &controller, QWidget *parent = nullptr);
    // The page over the registry's controller (started here); nullptr when there is none.
    static SettingsMetricsPage *create();

    bool isWide() const { return m_wide; }
    KitButton *addButton() const { return m_addButton; }
    QWidget *listHolder() const { return m_listHolder; }
    // The list, or nullptr while loading or empty.
    CustomMetricList *list() const { return m_list; }
    QLabel *emptyText() const { return m_emptyText; }
    QWidget *progressIndicator() const { return m_progress; }
    // The form's card, or nullptr while the form is closed.
    QWidget *formCard() const { return m_card; }
    AddOrUpdateCustomMetricView *form() const { return m_form; }
    ZavorizIconButton *closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void renderList();
    void renderForm();
    void relayout();
    bool windowIsWide() const;

    SettingsMetricsPageController &m_controller;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_arrangement = nullptr;
    KitButton *m_addButton = nullptr;
    QWidget *m_listHolder = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    CustomMetricList *m_list = nullptr;
    QLabel *m_emptyText = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_formBox = nullptr;   // the close button and the form, moved between cards
    AddOrUpdateCustomMetricView *m_form = nullptr;
    ZavorizIconButton *m_close = nullptr;
    QWidget *m_card = nullptr;
    QString m_formKey;
    bool m_wide = false;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace zavoriz
