/*
 * Wraps a multi-line text field with a floating suggestion list and a highlighter for catalogue
 * strings. Each real text change goes to the host's callback and, when the user typed it, opens
 * the list; the event filter on the editor handles focus and the keys that move through, accept or
 * close the list. m_open says whether suggestions are wanted, while showList() decides whether the
 * box is on screen. m_choosing and m_settingText mark changes made by code, which are reported but
 * do not open the list.
 */
#include "custom_metrics/views/custom_metric_text_input.h"

#include "common_components/theme/color_rules.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/zavoriz_text_field.h"
#include "core/querable_data_fields.h"
#include "core/custom_metrics_notifier.h"
#include "custom_metrics/formula_input_rules.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// The characters of a variable string; a recognised string is a whole run of them, so one
// inside a longer word is not matched.
const QRegularExpression &wordPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[A-Za-z0-9_.]+"));
    return pattern;
}

// Accepts the same characters as wordPattern(). The limit of 128 is needed because
// isLetterOrNumber() also accepts letters such as é, which the pattern leaves out.
bool isWordCharacter(QChar c)
{
    return (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') || c == QLatin1Char('.');
}

} // namespace

// Draws the catalogue strings of the text in the theme's medium label style.
class FormulaHighlighter final : public QSyntaxHighlighter {
public:
    FormulaHighlighter(QTextDocument *document, const QSet<QString> &targets)
        : QSyntaxHighlighter(document), m_targets(targets)
    {
        restyle();
    }

    // Builds the format anew from the current theme and then highlights the whole document again,
    // since formats already applied keep their old colour and weight.
    void restyle()
    {
        m_format = QTextCharFormat();
        const QFont font = textFont(TextStyle::MediumLabel);
        m_format.setFontWeight(font.weight());
        m_format.setForeground(isDarkTheme() ? QColor(Qt::white) : QColor(Qt::black));
        rehighlight();
    }

protected:
    // Looks up whole runs only: if "sleep.sleepScore" is in the set, "sleep.sleepScore2" is one
    // longer run and stays plain.
    void highlightBlock(const QString &text) override
    {
        auto words = wordPattern().globalMatch(text);
        while (words.hasNext()) {
            const QRegularExpressionMatch word = words.next();
            if (m_targets.contains(word.captured()))
                setFormat(int(word.capturedStart()), int(word.capturedLength()), m_format);
        }
    }

private:
    // Refers to the owner's set without copying it, so the set has to exist whenever a block is
    // highlighted.
    const QSet<QString> &m_targets;
    QTextCharFormat m_format;
};

// The anchor watcher is given two callbacks, one that places the list again and one that closes
// it.
CustomMetricTextInput::CustomMetricTextInput(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)),
      m_anchor([this] { placeList(); }, [this] { closeSuggestions(); })
{
    m_catalogue = m_options.catalogue ? *m_options.catalogue : querableDataFieldsWithDomainPrefix();
    // The list keeps the catalogue's order without repeats; the set beside it serves the
    // whole-word lookups of the highlighter, recognisedStrings() and Backspace.
    m_catalogue.removeDuplicates();
    m_catalogueSet = QSet<QString>(m_catalogue.begin(), m_catalogue.end());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    ZavorizTextFieldOptions fieldOptions;
    fieldOptions.label = QStringLiteral("Metric expression");
    fieldOptions.error = m_options.errorText;
    fieldOptions.text = m_options.initialValue;
    fieldOptions.autofocus = true;
    fieldOptions.multiline = true;
    fieldOptions.minLines = 2;
    fieldOptions.maxLines = 5;
    // m_field is still null while the field's own constructor runs, so a report made from there is
    // dropped.
    fieldOptions.onChanged = [this](const QString &text) {
        // Restyling the text reports it again unchanged; only real changes count.
        if (!m_field || text == m_reportedText)
            return;
        m_reportedText = text;
        if (m_options.onChanged)
            m_options.onChanged(text);
        if (!m_choosing && !m_settingText)
            openSuggestions();
    };
    // Taken as already reported, so the host is not told about the text it supplied itself.
    m_reportedText = m_options.initialValue;
    m_field = new ZavorizTextField(fieldOptions, this);
    column->addWidget(m_field);

    // The list is left out of the column layout on purpose: placeList() gives it its position, and
    // opening it moves nothing else.
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("formulaSuggestions"));
    m_list->setFixedHeight(listHeight);
    m_list->setUniformItemSizes(true);
    // Without focus of its own the list can be clicked while the editor keeps the focus; otherwise
    // the click would raise FocusOut and close the list before the choice was made.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->hide();
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { chooseSuggestion(item->text()); });

    m_help = new QLabel(QStringLiteral("You can build expressions with metric names like (sleep.sleepScore, "
                                       "training.duration) and math operators (+, -, *, /). The expression is case "
                                       "sensitive."),
                        this);
    m_help->setWordWrap(true);
    column->addWidget(m_help);

    m_highlighter = new FormulaHighlighter(editor()->document(), m_catalogueSet);
    editor()->installEventFilter(this);

    if (m_options.notifier)
        connect(m_options.notifier, &CustomMetricsNotifier::customMetricsChanged, this, [this] {
            if (isSuggestionListOpen())
                fillSuggestions();
        });
    // Comes last because it styles the list, the help text, the editor and the highlighter, which
    // must exist by then.
    refreshKitStyle();
}

// The list may already have been deleted along with the window. The QPointer is then null, so
// showList() only stops the watcher and the delete does nothing.
CustomMetricTextInput::~CustomMetricTextInput()
{
    showList(false);
    delete m_list; // it may float in the window, which outlives the field
}

QString CustomMetricTextInput::text() const
{
    return m_field->text();
}

QPlainTextEdit *CustomMetricTextInput::editor() const
{
    return m_field->textEdit();
}

bool CustomMetricTextInput::isSuggestionListOpen() const
{
    return m_open;
}

QStringList CustomMetricTextInput::shownSuggestions() const
{
    QStringList shown;
    for (int row = 0; row < m_list->count(); ++row)
        shown << m_list->item(row)->text();
    return shown;
}

QStringList CustomMetricTextInput::recognisedStrings() const
{
    QStringList found;
    auto words = wordPattern().globalMatch(text());
    while (words.hasNext()) {
        const QString word = words.next().captured();
        if (m_catalogueSet.contains(word))
            found << word;
    }
    return found;
}

// The host still gets the change through onChanged, but the flag keeps the list from popping up
// for text nobody typed.
void CustomMetricTextInput::setText(const QString &text)
{
    m_settingText = true;
    m_field->setText(text);
    m_settingText = false;
}

void CustomMetricTextInput::setErrorText(const QString &error)
{
    if (m_field->errorText() != error)
        m_field->setErrorText(error);
}

// Works on the whole text, not on the cursor position: the suggestion replaces the last word,
// which is why the cursor is moved to the end afterwards. m_choosing keeps the change from opening
// the list again.
void CustomMetricTextInput::chooseSuggestion(const QString &suggestion)
{
    const QString replaced = applyFormulaInputSuggestion(text(), suggestion);
    m_choosing = true;
    m_field->setText(replaced);   // reports the new text through onChanged
    m_choosing = false;
    QTextCursor cursor = editor()->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor()->setTextCursor(cursor);
    closeSuggestions();
    // Follows the close. The editor normally still has the focus, so no FocusIn arises, which
    // would open the list again.
    editor()->setFocus();
}

// Only records that suggestions are wanted; the box itself appears from fillSuggestions() if there
// is something to offer.
void CustomMetricTextInput::openSuggestions()
{
    m_open = true;
    fillSuggestions();
}

void CustomMetricTextInput::closeSuggestions()
{
    m_open = false;
    showList(false);
}

// The watcher is stopped first in either case, so it runs only while the list is shown and is
// started afresh for the field's current parents.
void CustomMetricTextInput::showList(bool shown)
{
    m_anchor.stop();
    if (!m_list)
        return;
    if (!shown) {
        m_list->hide();
        return;
    }
    // The window is looked up on each showing because the field may have been put into another one
    // since. A change of parent hides a widget, so show() has to come after it, and raise() puts
    // the list above its siblings.
    QWidget *host = window();
    if (m_list->parentWidget() != host)
        m_list->setParent(host);
    m_anchor.watch(this);
    placeList();
    m_list->show();
    m_list->raise();
}

// Works in the coordinates of the list's parent. With the field at y 240 and 60 high in a window
// 400 high, the list would span 302 to 501, which is too low. Above there is room, as 240 - 2 -
// 200 = 38, so its bottom goes to 237 and its top to 38, leaving two free pixel rows. If neither
// side has room it stays below.
void CustomMetricTextInput::placeList()
{
    if (!m_list)
        return;
    QWidget *host = m_list->parentWidget();
    const QPoint below = m_field->mapTo(host, QPoint(0, m_field->height() + 2));
    QRect geometry(below, QSize(m_field->width(), listHeight));
    // Where the window has no room below the field the list stands above it.
    if (geometry.bottom() > host->height() && m_field->mapTo(host, QPoint()).y() - 2 - listHeight >= 0)
        geometry.moveBottom(m_field->mapTo(host, QPoint()).y() - 3);
    m_list->setGeometry(geometry);
}

// The entries carry colours chosen for the light or dark theme, so an open list is filled again at
// the end; the style sheet alone would not change them.
void CustomMetricTextInput::refreshKitStyle()
{
    const ThemeColors &t = currentTheme();
    const QColor border = withOpacity(t.onSurface, 0.8);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: %1; border: 1px solid %2; border-radius: 8px; "
                                         "padding: 2px; }"
                                         "QListWidget::item { border-radius: 8px; padding: 4px 8px; }"
                                         "QListWidget::item:hover { background: %3; }"
                                         "QListWidget::item:selected { background: %4; }")
                              .arg(t.surface.name(QColor::HexArgb), border.name(QColor::HexArgb),
                                   t.hover.name(QColor::HexArgb), withOpacity(QColor(0x21, 0x96, 0xF3), 0.2).name(QColor::HexArgb)));
    m_list->setFont(textFont(TextStyle::SmallBody));
    m_help->setFont(textFont(TextStyle::SmallLabel));
    QPalette help = m_help->palette();
    help.setColor(QPalette::WindowText, t.onSurface);
    m_help->setPalette(help);
    if (editor())
        editor()->setFont(textFont(TextStyle::SmallBody));
    if (m_highlighter)
        m_highlighter->restyle();
    if (isSuggestionListOpen())
        fillSuggestions();
}

// Returning true keeps a key from the editor. Keys not used here break out of the switch and reach
// the editor as usual.
bool CustomMetricTextInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor()) {
        if (event->type() == QEvent::FocusIn) {
            openSuggestions();
        } else if (event->type() == QEvent::FocusOut) {
            // A click on the list does not take the focus, so leaving the field closes it.
            closeSuggestions();
        } else if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Tried before the list keys and whether or not the list is open. When no recognised
            // string ends at the cursor, Backspace deletes as usual.
            if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier && removeRecognisedBeforeCursor())
                return true;
            if (isSuggestionListOpen() && m_list->count() > 0) {
                const int row = m_list->currentRow();
                switch (key->key()) {
                case Qt::Key_Down:
                    // With no current row, currentRow() is -1, so the first Down selects row 0; at
                    // the last entry the selection stays where it is.
                    m_list->setCurrentRow(std::min(row + 1, m_list->count() - 1));
                    return true;
                case Qt::Key_Up:
                    // From the first row, or with none selected, Up is left to the editor and
                    // moves the text cursor.
                    if (row <= 0)
                        break;
                    m_list->setCurrentRow(row - 1);
                    return true;
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Tab:
                    // Until an entry has been selected, Enter and Tab keep their normal meaning in
                    // the editor.
                    if (row < 0)
                        break;
                    chooseSuggestion(m_list->item(row)->text());
                    return true;
                case Qt::Key_Escape:
                    closeSuggestions();
                    return true;
                default:
                    break;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QStringList CustomMetricTextInput::customNames() const
{
    QStringList names;
    if (m_options.notifier)
        for (const CustomMetric &metric : m_options.notifier->customMetrics())
            names << metric.name;
    return names;
}

// Rebuilds all entries for the current text, which also drops the selected row. When nothing
// matches, the box is hidden but m_open stays true, so the next fill that finds entries can show
// it again.
void CustomMetricTextInput::fillSuggestions()
{
    const bool dark = isDarkTheme();
    m_list->clear();
    for (const QString &suggestion : formulaInputSuggestions(text(), m_catalogue, customNames())) {
        auto *item = new QListWidgetItem(suggestion, m_list);
        item->setForeground(getColorForVariable(suggestion, dark));
    }
    // Nothing to offer: no empty box.
    showList(m_open && m_list->count() > 0 && isVisible());
}

// Looks only at the cursor's line. In "2 * sleep.sleepScore" with the cursor at the end, end is 20
// and the loop walks back to start 4; if that run is a catalogue string, all 16 characters go at
// once.
bool CustomMetricTextInput::removeRecognisedBeforeCursor()
{
    QTextCursor cursor = editor()->textCursor();
    if (cursor.hasSelection())
        return false;
    const QString line = cursor.block().text();
    const int end = cursor.positionInBlock();
    int start = end;
    while (start > 0) {
        if (!isWordCharacter(line.at(start - 1)))
            break;
        --start;
    }
    // A word character right after the cursor means it stands inside a longer run, where Backspace
    // should take a single character.
    if (end < line.size() && isWordCharacter(line.at(end)))
        return false;
    if (start == end || !m_catalogueSet.contains(line.mid(start, end - start)))
        return false;
    // start counts from the beginning of the line, so the block's position turns it into a
    // document position. KeepAnchor leaves the anchor at the cursor, which selects the whole run
    // for removal.
    cursor.setPosition(cursor.block().position() + start, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    editor()->setTextCursor(cursor);
    return true;
}

} // namespace zavoriz

#include "moc_custom_metric_text_input.cpp"
