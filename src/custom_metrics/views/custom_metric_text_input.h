#pragma once

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/anchor_watcher.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QPlainTextEdit;

namespace zavoriz {

class CustomMetricsNotifier;
class KitTextField;
class FormulaHighlighter;

// The expression field of a formula metric. While the user types it offers the metric
// catalogue's variable strings and the custom-metric names in a list below the field, puts a
// chosen one in place of the word being typed, draws recognised variable strings in a style of
// their own and reports every change of the whole text. It does not check the expression: the
// host passes the message of a failed check back as the error text. UI thread.
class CustomMetricTextInput final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Options {
        QString initialValue;
        std::function<void(const QString &)> onChanged;
        QString errorText;
        // The custom-metric names follow it; none: no names are offered.
        CustomMetricsNotifier *notifier = nullptr;
        // The variable strings on offer; the metric catalogue's when absent.
        std::optional<QStringList> catalogue;
    };

    static constexpr int listHeight = 200;

    explicit CustomMetricTextInput(Options options, QWidget *parent = nullptr);
    ~CustomMetricTextInput() override;

    QString text() const;
    KitTextField *field() const { return m_field; }
    QPlainTextEdit *editor() const;
    QListWidget *suggestionList() const { return m_list; }
    bool isSuggestionListOpen() const;
    // The entries the list shows now.
    QStringList shownSuggestions() const;
    const QStringList &catalogue() const { return m_catalogue; }
    // The catalogue strings that occur as whole words in the text, in order (the styled ones).
    QStringList recognisedStrings() const;

    void setText(const QString &text);
    void setErrorText(const QString &error);
    // Puts the suggestion in place of the last word, closes the list and reports the text.
    void chooseSuggestion(const QString &suggestion);
    // Opens the list with the suggestions for the current text.
    void openSuggestions();
    void closeSuggestions();
    void refreshKitStyle() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList customNames() const;
    void fillSuggestions();
    void showList(bool shown);
    void placeList();
    // Backspace right after a recognised string removes all of it; true when it did.
    bool removeRecognisedBeforeCursor();

    Options m_options;
    QStringList m_catalogue;
    QSet<QString> m_catalogueSet;
    KitTextField *m_field = nullptr;
    // Floats over the window under the field while open, so that opening it changes no layout.
    QPointer<QListWidget> m_list;
    AnchorWatcher m_anchor; // the field and its parents, while the list is shown
    QLabel *m_help = nullptr;
    FormulaHighlighter *m_highlighter = nullptr;
    QString m_reportedText;     // the text last passed to onChanged
    bool m_open = false;        // the list is open (it shows while it has entries)
    bool m_choosing = false;    // a suggestion is being put in
    bool m_settingText = false; // the host sets the text
};

} // namespace zavoriz
