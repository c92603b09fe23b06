#pragma once

#include "common_components/theme/views/application_theme.h"
#include "core/zavoriz_filter.h"

#include <QFuture>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QVBoxLayout;
class QVariantAnimation;

namespace zavoriz {

class AbstractZavorizFilterRepository;
class AnchoredPopover;
class KitButton;
class KitTextField;
class PopoverController;
class ZavorizFilterChip;
class ZavorizHelpIcon;

// The editor through which users write row filters: an entry field ("type = run, running",
// "hr > 150") with suggestions (metric names, then the operators, then the field's values),
// a save button shown while the entry is a valid filter, the filters as chips that can be
// edited or removed, and on a desktop-size window a menu to save the filters under a name or
// load a saved filter. It takes the initial filters once and reports its whole list after
// every change; the owner keeps that list. UI thread.
class FilterInput final : public QWidget, public KitControl {
    Q_OBJECT
public:
    // The texts found under a field, for the value suggestions.
    using ValueSuggestions = std::function<QFuture<QStringList>(const QString &field)>;

    struct Options {
        ZavorizFilters initialFilters;
        std::function<void(const ZavorizFilters &)> onChanged;   // required
        ValueSuggestions valueSuggestions;
        // The store of the saved filters; the registry's when none.
        AbstractZavorizFilterRepository *repository = nullptr;
        // The field names offered; the metric catalogue when none.
        std::optional<QStringList> fieldNames;
    };

    static constexpr int saveButtonMs = 200;

    explicit FilterInput(Options options, QWidget *parent = nullptr);
    ~FilterInput() override;

    static QString helpText();

    const ZavorizFilters &filters() const { return m_filters; }
    KitTextField *field() const { return m_field; }
    QLineEdit *lineEdit() const;
    QString text() const;
    KitButton *saveButton() const { return m_save; }
    KitButton *menuButton() const { return m_menu; }
    ZavorizHelpIcon *helpIcon() const { return m_help; }
    // Whether the entry is a valid filter, so that the save button shows.
    bool isSaveButtonShown() const { return m_saveShown; }
    const QStringList &suggestions() const { return m_suggestions; }
    int highlightIndex() const { return m_highlight; }
    const QString &currentField() const { return m_currentField; }
    const std::optional<ZavorizFilter> &editedFilter() const { return m_edited; }
    QList<ZavorizFilterChip *> chips() const;
    bool isSuggestionListOpen() const;
    QListWidget *suggestionList() const { return m_list; }
    bool isMobileLayout() const { return m_mobile; }

    void setText(const QString &text);
    // A tap on the suggestion at the index.
    void chooseSuggestion(int index);
    // The save button.
    void selectText();
    // What the owner's "Apply" does first: an entry that is a valid filter but was not yet saved
    // becomes a filter, as the save button would make it, so that it is applied with the list.
    // False when there was no such entry.
    bool applyPendingEntry();
    void editFilter(const ZavorizFilter &filter);
    void removeFilter(const QString &id);
    // The menu's two items.
    QFuture<void> saveCurrentFilterAsSavedFilter();
    void showSavedFilters();
    void showMenu();

    void refreshKitStyle() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void arrange();
    void onTextChanged(const QString &text);
    void onEnterPressed();
    void addFilter(const QString &entry);
    void updateFilter(const QString &entry);
    void setFilters(ZavorizFilters filters);
    void clearEntry();
    void setSuggestions(QStringList suggestions);
    void setHighlight(int index);
    void renderSuggestions();
    void renderChips();
    void showSaveButton(bool shown);
    void moveCursorToEnd();

    Options m_options;
    ZavorizFilters m_filters;
    QStringList m_fieldNames;
    bool m_mobile = false;
    QVBoxLayout *m_column = nullptr;
    QHBoxLayout *m_top = nullptr;
    KitTextField *m_field = nullptr;
    KitButton *m_save = nullptr;
    KitButton *m_menu = nullptr;
    ZavorizHelpIcon *m_help = nullptr;
    QWidget *m_chips = nullptr;
    QList<ZavorizFilterChip *> m_chipWidgets;
    PopoverController *m_popover = nullptr;
    AnchoredPopover *m_popoverView = nullptr;
    QListWidget *m_list = nullptr;
    QVariantAnimation *m_saveAnimation = nullptr;
    bool m_saveShown = false;
    int m_highlight = -1;
    QString m_currentField;
    QStringList m_suggestions;
    std::optional<ZavorizFilter> m_edited;
    quint64 m_valueRequest = 0;
};

}  // namespace zavoriz
