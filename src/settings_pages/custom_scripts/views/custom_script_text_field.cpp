/*
 * Lays out the script editor, with the script on the left and its test run on the right, and keeps
 * it in step with the controller. buildLayout() creates the lasting fields and empty holders once;
 * the render methods then refill those holders from the controller's state, at construction and
 * when its signals arrive. User input goes the other way, into controller calls, and deleting,
 * replacing a script or discarding edits asks for confirmation first. What was last drawn is
 * remembered for the test inputs, the used metrics and the result tree's nodes, so a redraw
 * disturbs as little as possible.
 */
#include "settings_pages/custom_scripts/views/custom_script_text_field.h"

#include "common_components/theme/color_rules.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_date_pickers.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_progress_indicator.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "settings_pages/custom_scripts/custom_script_editor_controller.h"
#include "settings_pages/custom_scripts/views/json_tree_widget.h"
#include "settings_pages/custom_scripts/views/script_code_editor.h"
#include "training/components/views/training_session_simple_search_widget.h"
#include "utils/when_done.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

// The colour goes into the palette and not into a style sheet. Without a parent the label gets its
// owner when it is added to the layout of a widget.
QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

QLabel *title(const QString &text)
{
    QLabel *l = label(text, textFont(TextStyle::SmallTitle, 0, 600), currentTheme().onSurface);
    l->setWordWrap(false);
    return l;
}

// A rounded box: filled, outlined, or both.
QFrame *box(const QColor &fill, const QColor &border, const QString &name = QStringLiteral("scriptBox"))
{
    auto *frame = new QFrame;
    // The object name goes into the style selector below. QLabel is itself a QFrame, so a rule for
    // plain QFrame would also draw a border around each label inside the box; the name therefore
    // has to be a valid selector id.
    frame->setObjectName(name);
    // HexArgb keeps the alpha of colours made with withOpacity(); an invalid colour gives no
    // visible fill or line, though the border still takes its pixel.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                             .arg(name, fill.isValid() ? fill.name(QColor::HexArgb) : QStringLiteral("transparent"),
                                  border.isValid() ? border.name(QColor::HexArgb) : QStringLiteral("transparent")));
    return frame;
}

// The content follows the width of the view, so with the horizontal bar off long labels wrap to
// fit. The scroll area takes ownership of the content.
QScrollArea *scrollColumn(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// Picked dates carry no time; both ends of the test range become the start of their day in the
// user's time zone.
QDateTime localMidnight(const QDate &date)
{
    return QDateTime(date, QTime(0, 0), Qt::LocalTime);
}

}  // namespace

// The layout has to exist before the rest: the connection to m_code and the render methods use
// what buildLayout() creates. The saved scripts are drawn before the script, so that
// renderScript() finds a dropdown that already shows the selection and need not build it again.
// database may be null, and then a plain list of sessions replaces the search.
CustomScriptTextField::CustomScriptTextField(CustomScriptEditorController &controller, std::function<void()> openHelp,
                                             ZavorizDatabase *database, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_openHelp(std::move(openHelp)), m_database(database)
{
    setObjectName(QStringLiteral("CustomScriptTextField"));
    buildLayout();
    connect(&controller, &CustomScriptEditorController::scriptChanged, this, &CustomScriptTextField::renderScript);
    connect(&controller, &CustomScriptEditorController::savedScriptsChanged, this,
            &CustomScriptTextField::renderSavedScripts);
    connect(&controller, &CustomScriptEditorController::variablesChanged, this, &CustomScriptTextField::renderVariables);
    connect(&controller, &CustomScriptEditorController::testChanged, this, &CustomScriptTextField::renderTestPanel);
    connect(&controller, &CustomScriptEditorController::notify, this,
            [this](SnackbarType type, const QString &title, const QString &message) {
                logFailures(showZavorizSnackbar(window(), title, message, type), QStringLiteral("A snackbar"));
            });
    connect(m_code, &ScriptCodeEditor::textEdited, &controller, &CustomScriptEditorController::setCode);
    renderSavedScripts();
    renderScript();
    renderVariables();
    renderTestPanel();
}

// Finds a button by object name, which for the toolbar equals its tooltip. The toolbar is searched
// first, then the other descendants, which also reaches Add Variable in the variables section;
// null if nothing matches.
KitButton *CustomScriptTextField::button(const QString &tooltip) const
{
    for (KitButton *b : m_buttons)
        if (b->objectName() == tooltip)
            return b;
    return findChild<KitButton *>(tooltip);
}

TrainingSessionSimpleSearchWidget *CustomScriptTextField::sessionSearch() const
{
    return m_sessionSearch;
}

JsonTreeWidget *CustomScriptTextField::resultTree() const
{
    return findChild<JsonTreeWidget *>();
}

// renderScript() skips the metric chips while their list is unchanged, and renderTestPanel() skips
// unchanged inputs, yet both hold colours of the old style. So the chips are drawn explicitly and
// the remembered inputs are dropped, which forces renderTestPanel() to build them again.
void CustomScriptTextField::refreshKitStyle()
{
    renderSavedScripts();
    renderScript();
    renderVariables();
    renderUsedMetrics();
    m_shownTestInputs.reset();
    renderTestPanel();
}

void CustomScriptTextField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // buildLayout() installs a QHBoxLayout, which is a QBoxLayout, so the cast holds as long as
    // the top layout stays of that kind. The direction is set only when it differs, to avoid a
    // needless new layout; at exactly kStackedWidth the columns still stand side by side.
    auto *columns = static_cast<QBoxLayout *>(layout());
    const QBoxLayout::Direction direction = width() < kStackedWidth ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (columns && columns->direction() != direction)
        columns->setDirection(direction);
}

// Runs once, from the constructor. Parts that change only get an empty holder here and are filled
// by the render methods; the name field, the toolbar and the code editor last as long as the
// widget and are updated in place.
void CustomScriptTextField::buildLayout()
{
    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(16);

    auto *left = new QWidget;
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 8, 0);
    leftColumn->setSpacing(12);

    auto *first = new QWidget;
    auto *firstRow = new FlowLayout(first, 12, 8);
    auto *savedHolder = new QWidget;
    m_savedHolder = new QVBoxLayout(savedHolder);
    m_savedHolder->setContentsMargins(0, 0, 0, 0);
    firstRow->addWidget(savedHolder);
    ZavorizTextFieldOptions nameOptions;
    nameOptions.label = QStringLiteral("Script Name");
    nameOptions.hint = QStringLiteral("Script Name");
    nameOptions.width = 280;
    nameOptions.onChanged = [this](const QString &text) { m_controller.setName(text); };
    m_nameField = new ZavorizDenseTextField(nameOptions);
    firstRow->addWidget(m_nameField);
    leftColumn->addWidget(first);

    auto *second = new QWidget;
    auto *secondRow = new FlowLayout(second, 8, 8);
    auto *typeHolder = new QWidget;
    m_typeHolder = new QVBoxLayout(typeHolder);
    m_typeHolder->setContentsMargins(0, 0, 0, 0);
    secondRow->addWidget(typeHolder);
    struct Action {
        const char *icon;
        const char *tooltip;
        std::function<void()> run;
    };
    // The tooltip doubles as the object name under which button() finds the entry. renderScript()
    // looks up Delete Script and renderTestPanel() Execute Script, so a text changed here must be
    // changed there too, or those buttons would no longer follow the state.
    const Action actions[] = {
        {"play_arrow", "Execute Script", [this] { logFailures(m_controller.executeScript(), QStringLiteral("A test run")); }},
        {"save", "Save Script", [this] { requestSave(); }},
        {"help_outline", "Scripting Help", [this] {
             if (m_openHelp)
                 m_openHelp();
         }},
        {"add", "New Script", [this] { m_controller.resetToDefaultState(); }},
        {"code", "Format Code", [this] { m_controller.formatCode(); }},
        {"delete", "Delete Script", [this] { requestDelete(); }},
    };
    for (const Action &action : actions) {
        auto *b = new ZavorizIconButton(materialIcon(action.icon), action.run, 18);
        b->setObjectName(QString::fromLatin1(action.tooltip));
        b->setTooltipText(QString::fromLatin1(action.tooltip));
        m_buttons.append(b);
        secondRow->addWidget(b);
    }
    leftColumn->addWidget(second);

    auto *variables = new QWidget;
    m_variables = new QVBoxLayout(variables);
    m_variables->setContentsMargins(0, 0, 0, 0);
    m_variables->setSpacing(8);
    leftColumn->addWidget(variables);

    auto *used = new QWidget;
    m_usedMetrics = new QVBoxLayout(used);
    m_usedMetrics->setContentsMargins(0, 0, 0, 0);
    m_usedMetrics->setSpacing(6);
    leftColumn->addWidget(used);

    m_code = new ScriptCodeEditor;
    m_code->setFixedHeight(800);
    leftColumn->addWidget(m_code);
    leftColumn->addStretch(1);

    auto *right = new QWidget;
    auto *testPanel = new QVBoxLayout(right);
    testPanel->setContentsMargins(8, 0, 0, 0);
    testPanel->setSpacing(10);
    // Two layouts, so that the output can be cleared without touching the inputs.
    m_testInputs = new QVBoxLayout;
    m_testInputs->setSpacing(10);
    m_testOutput = new QVBoxLayout;
    m_testOutput->setSpacing(10);
    testPanel->addLayout(m_testInputs);
    testPanel->addLayout(m_testOutput, 1);
    right->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    left->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // The columns scroll with the page that holds the editor.
    columns->addWidget(left, 1, Qt::AlignTop);
    columns->addWidget(right, 1, Qt::AlignTop);
}

void CustomScriptTextField::renderScript()
{
    const CustomScriptEditorController &c = m_controller;
    // Without the comparison, a letter typed here could come back through the controller and
    // rewrite the field while the user is still typing.
    if (m_nameField->text() != c.name())
        m_nameField->setText(c.name());
    m_nameField->setErrorText(c.nameError().value_or(QString()));
    m_nameField->setToolTip(c.nameError().value_or(QString()));   // the whole message where the line cuts it
    m_code->setText(c.code());
    // A mark left from an earlier error is taken away when the controller has none now.
    if (c.syntaxError())
        m_code->setErrorLine(c.syntaxError()->line, c.syntaxError()->message);
    else
        m_code->setErrorLine(std::nullopt);
    // 0 stands for session and 1 for date; itemLabel and requestTypeChange() use the same numbers.
    const int typeIndex = c.scriptType() == ScriptType::Date ? 1 : 0;
    // Rebuilt if it shows another type, or if requestTypeChange() has dropped the pointer to force
    // a new one.
    if (!m_typeDropdown || m_typeDropdown->value() != std::optional<QVariant>(typeIndex)) {
        clearLayoutLater(m_typeHolder);
        ZavorizDropdownButton::Options type;
        type.items = {QVariant(0), QVariant(1)};
        type.value = QVariant(typeIndex);
        type.itemLabel = [](const QVariant &v) { return v.toInt() == 1 ? QStringLiteral("date") : QStringLiteral("session"); };
        type.placeholder = QStringLiteral("Script Type");
        type.width = 160;
        type.onChanged = [this](const QVariant &v) { requestTypeChange(v.toInt()); };
        m_typeDropdown = new ZavorizDropdownButton(type);
        m_typeHolder->addWidget(m_typeDropdown);
        m_typeDropdown->refreshKitStyle();   // builds it now, also when added to a shown editor
    }
    const std::optional<QVariant> selected =
        c.selectedScript() ? std::optional<QVariant>(c.selectedScript()->id) : std::nullopt;
    // The selection can change while the list of scripts stays the same, and then the dropdown is
    // rebuilt to show it.
    if (m_savedDropdown && m_savedDropdown->value() != selected)
        renderSavedScripts();
    // Only a stored script can be deleted, so the button is off while none is selected.
    // requestDelete() checks this again for itself.
    if (KitButton *remove = button(QStringLiteral("Delete Script"))) {
        remove->setEnabled(c.selectedScript().has_value());
        remove->setDestructive(true);
    }
    if (m_shownUsedMetrics != c.usedMetrics())
        renderUsedMetrics();
}

// The items are ids and the names are looked up only for display, so two scripts of one name would
// stay distinct. The lookup table is captured by value, because the dropdown can ask for labels
// after this method has returned.
void CustomScriptTextField::renderSavedScripts()
{
    // The dropdown being cleared may be the one whose onChanged called loadScript() and led here,
    // so it must not be deleted while that handler is still running.
    clearLayoutLater(m_savedHolder);
    ZavorizDropdownButton::Options saved;
    QHash<QString, QString> names;
    for (const CustomZavorizScript &s : m_controller.savedScripts()) {
        saved.items.append(QVariant(s.id));
        names.insert(s.id, s.name);
    }
    if (m_controller.selectedScript())
        saved.value = QVariant(m_controller.selectedScript()->id);
    saved.itemLabel = [names](const QVariant &v) { return names.value(v.toString()); };
    saved.placeholder = QStringLiteral("Load Saved Script");
    saved.width = 260;
    saved.onChanged = [this](const QVariant &v) { m_controller.loadScript(v.toString()); };
    m_savedDropdown = new ZavorizDropdownButton(saved);
    m_savedHolder->addWidget(m_savedDropdown);
    m_savedDropdown->refreshKitStyle();
}

void CustomScriptTextField::renderUsedMetrics()
{
    clearLayoutLater(m_usedMetrics);
    // Recorded before the early return, so that renderScript() also knows when an empty list has
    // been drawn.
    m_shownUsedMetrics = m_controller.usedMetrics();
    if (m_shownUsedMetrics.isEmpty())
        return;
    m_usedMetrics->addWidget(title(QStringLiteral("Used metrics")));
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 6, 6);
    const bool dark = isDarkTheme();
    for (const QString &metric : m_shownUsedMetrics)
        flow->addWidget(new OutlinedText(metric, getColorForVariable(metric, dark)));
    m_usedMetrics->addWidget(chips);
}

// Draws the whole section anew: the heading, the form if it is open, then the defined variables or
// a hint. form and variables refer to the controller's own data, so they are meant for use within
// this call and not for the callbacks.
void CustomScriptTextField::renderVariables()
{
    clearLayoutLater(m_variables);
    const ThemeColors &t = currentTheme();
    const ScriptVariableForm &form = m_controller.variableForm();
    const QList<ZavorizQuerableMetric> &variables = m_controller.resultVariables();

    auto *heading = new QHBoxLayout;
    heading->addWidget(title(QStringLiteral("Result Queryable Metrics")));
    auto *add = new ZavorizIconButton(materialIcon("add"), [this] { m_controller.startAddingVariable(); }, 16);
    add->setObjectName(QStringLiteral("Add Variable"));
    add->setTooltipText(QStringLiteral("Add Variable"));
    // Adding is blocked while an entry is being edited, since both use the one form.
    add->setEnabled(!form.editing);
    heading->addWidget(add);
    heading->addStretch(1);
    m_variables->addLayout(heading);

    if (form.isOpen()) {
        QFrame *frame = box(QColor(), t.kitBorder, QStringLiteral("variableForm"));
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        column->addWidget(label(form.editing ? QStringLiteral("Edit Variable") : QStringLiteral("Add New Variable"),
                                textFont(TextStyle::SmallTitle, 0, 600), t.onSurface));
        auto *fields = new QHBoxLayout;
        fields->setSpacing(4);
        // The prefix is a fixed label beside the field, so the user types rtss for the metric
        // custom.rtss.
        fields->addWidget(label(QStringLiteral("custom."), monoFont(12), withOpacity(t.onSurface, 0.5)));
        ZavorizTextFieldOptions name;
        name.label = QStringLiteral("Variable Name");
        name.hint = QStringLiteral("e.g., rtss");
        // The field starts from the form's stored text and reports changes back to the controller,
        // so what was typed can be shown again when the section is redrawn.
        name.text = form.name;
        name.onChanged = [this](const QString &text) { m_controller.setVariableFormName(text); };
        auto *nameField = new ZavorizDenseTextField(name);
        nameField->setObjectName(QStringLiteral("variableName"));
        fields->addWidget(nameField, 1);
        fields->addSpacing(8);
        ZavorizTextFieldOptions description;
        description.label = QStringLiteral("Description");
        description.hint = QStringLiteral("Describe what this variable represents");
        description.text = form.description;
        description.onChanged = [this](const QString &text) { m_controller.setVariableFormDescription(text); };
        auto *descriptionField = new ZavorizDenseTextField(description);
        descriptionField->setObjectName(QStringLiteral("variableDescription"));
        fields->addWidget(descriptionField, 2);
        column->addLayout(fields);
        auto *flags = new QHBoxLayout;
        flags->addWidget(new ZavorizCheckbox(form.isIntraDay, [this](bool on) { m_controller.setVariableFormIntraDay(on); },
                                             QStringLiteral("Is Intra-Day")));
        flags->addWidget(new ZavorizCheckbox(form.isCategorizable,
                                             [this](bool on) { m_controller.setVariableFormCategorizable(on); },
                                             QStringLiteral("Is Categorizable")));
        flags->addStretch(1);
        column->addLayout(flags);
        if (form.message)
            column->addWidget(label(*form.message, textFont(TextStyle::SmallBody), t.error));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(new ZavorizOutlinedButton(QStringLiteral("Cancel"), [this] { m_controller.cancelVariable(); }));
        // The same call stores a new and an edited variable; only the button's text differs, and
        // the case is left to the controller's form.
        auto *save = new ZavorizButton(form.editing ? QStringLiteral("Update Variable") : QStringLiteral("Save Variable"),
                                       [this] { m_controller.saveVariable(); });
        save->setObjectName(QStringLiteral("saveVariable"));
        buttons->addWidget(save);
        column->addLayout(buttons);
        m_variables->addWidget(frame);
    }

    if (!variables.isEmpty()) {
        auto *list = new QWidget;
        auto *flow = new FlowLayout(list, 8, 8);
        for (int i = 0; i < variables.size(); ++i) {
            QFrame *entry = box(QColor(), t.kitBorder, QStringLiteral("variableEntry"));
            auto *row = new QHBoxLayout(entry);
            row->setContentsMargins(10, 6, 6, 6);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(label(variables[i].variable, textFont(TextStyle::SmallBody, 12, 500), t.onSurface));
            texts->addWidget(label(variables[i].description, textFont(TextStyle::SmallBody, 11), withOpacity(t.onSurface, 0.6)));
            row->addLayout(texts);
            // The buttons hold the entry's position in the list, not the variable. Once the list
            // has changed a position may mean another entry, so the section has to be drawn again
            // before the next click; the connection to variablesChanged serves that.
            auto *edit = new ZavorizIconButton(materialIcon("edit"), [this, i] { m_controller.startEditingVariable(i); }, 14);
            edit->setTooltipText(QStringLiteral("Edit Variable"));
            edit->setBorderless(true);
            auto *remove = new ZavorizIconButton(materialIcon("close"), [this, i] { m_controller.removeVariable(i); }, 14);
            remove->setTooltipText(QStringLiteral("Remove Variable"));
            remove->setBorderless(true);
            row->addWidget(edit);
            row->addWidget(remove);
            flow->addWidget(entry);
        }
        m_variables->addWidget(list);
    } else if (!form.isOpen()) {
        m_variables->addWidget(label(QStringLiteral("No result variables defined. Click + to add variables that this script "
                                                    "will output. You can then use the metrics as custom metrics like "
                                                    "\"custom.my_metric\"."),
                                     textFont(TextStyle::SmallBody), withOpacity(t.onSurface, 0.6)));
    }
}

// The output is drawn again at each call, the inputs only if something they show has changed.
void CustomScriptTextField::renderTestPanel()
{
    const ThemeColors &t = currentTheme();
    const CustomScriptEditorController &c = m_controller;
    if (KitButton *run = button(QStringLiteral("Execute Script"))) {
        run->setEnabled(!c.isRunning());
        run->setCustomIconColor(t.green);
    }
    // A run, its result or a late list of sessions leaves the inputs as they are, so a search
    // being typed or a field with focus is not thrown away while the output changes.
    // The search over the database does not read the stand-in list of sessions.
    const TestInputs shown{c.scriptType(), t.dark, m_database ? QList<ScriptTestSession>() : c.testSessions(),
                           c.testSession() ? std::optional<QString>(c.testSession()->id) : std::nullopt,
                           c.startDate(), c.endDate()};
    // Empty before the first drawing and after refreshKitStyle(); both lead to a rebuild.
    if (!m_shownTestInputs || !(*m_shownTestInputs == shown)) {
        // Stored before the drawing: renderTestInputs() may ask the controller for the sessions,
        // and if that emits testChanged at once, the nested call finds matching inputs and does
        // not build them a second time.
        m_shownTestInputs = shown;
        renderTestInputs();
    }
    renderTestOutput();
}

// Two forms: for a session script a search over the database or, without one, a dropdown of the
// controller's sessions; for a date script two date buttons.
void CustomScriptTextField::renderTestInputs()
{
    clearLayoutLater(m_testInputs);
    // The old search goes with the cleared layout, so sessionSearch() must not hand it out any
    // more.
    m_sessionSearch = nullptr;
    const ThemeColors &t = currentTheme();
    const CustomScriptEditorController &c = m_controller;
    if (c.scriptType() == ScriptType::Session) {
        m_testInputs->addWidget(title(QStringLiteral("Test Session Selection")));
        m_testInputs->addWidget(label(QStringLiteral("Search and select a training session to test your script against:"),
                                     textFont(TextStyle::SmallBody), t.onSurface));
        if (m_database) {
            // The picked session is shown again only while the controller still has a test
            // session; if that was cleared elsewhere, the search starts empty.
            auto *search = new TrainingSessionSimpleSearchWidget(
                *m_database, m_controller.testSession() ? m_pickedSession : std::nullopt,
                [this](const std::optional<TrainingSession> &session) {
                    // Set before the controller is told, because a new test session leads
                    // renderTestPanel() to build another search, which takes its initial choice
                    // from this member.
                    m_pickedSession = session;
                    if (!session) {
                        m_controller.setTestSession(std::optional<QString>());
                        return;
                    }
                    // The search hands a summary; the controller reads the chosen session whole.
                    const QString when = session->startTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
                    // The label has the form that the page controller gives its own list, such as
                    // 2024-05-01 18:30 · run. The Value stays empty because a summary has no map
                    // to offer.
                    m_controller.chooseTestSession(ScriptTestSession{
                        session->id, session->type.isEmpty() ? when : when + QStringLiteral(" · ") + session->type,
                        Value()});
                });
            search->setObjectName(QStringLiteral("testSessionSearch"));
            m_testInputs->addWidget(search);
            m_sessionSearch = search;
        } else {
            // The list is read the first time the picker is shown, never before.
            m_controller.loadTestSessions();
            auto *row = new QHBoxLayout;
            ZavorizDropdownButton::Options sessions;
            QHash<QString, QString> labels;
            // The list may still be empty here. When it arrives it differs from the remembered
            // inputs, so renderTestPanel() builds this part again with the dropdown filled.
            for (const ScriptTestSession &s : c.testSessions()) {
                sessions.items.append(QVariant(s.id));
                labels.insert(s.id, s.label);
            }
            if (c.testSession())
                sessions.value = QVariant(c.testSession()->id);
            sessions.itemLabel = [labels](const QVariant &v) { return labels.value(v.toString()); };
            sessions.placeholder = QStringLiteral("Search for training sessions...");
            sessions.width = 360;
            sessions.onChanged = [this](const QVariant &v) { m_controller.setTestSession(v.toString()); };
            auto *dropdown = new ZavorizDropdownButton(sessions);
            dropdown->setObjectName(QStringLiteral("testSessions"));
            dropdown->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            row->addWidget(dropdown, 1);
            m_testInputs->addLayout(row);
            dropdown->refreshKitStyle();
            if (c.testSession()) {
                auto *clear = new ZavorizIconButton(materialIcon("close"), [this] { m_controller.setTestSession(std::nullopt); }, 14);
                clear->setTooltipText(QStringLiteral("Clear"));
                row->addWidget(clear);
            }
        }
    } else {
        m_testInputs->addWidget(title(QStringLiteral("Test Date Range Selection")));
        m_testInputs->addWidget(label(QStringLiteral("Configure the date range for testing:"), textFont(TextStyle::SmallBody),
                                     t.onSurface));
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        // Builds the Start Date column, then the End Date column, from one body; start is captured
        // by value so that each button opens the picker for its own end.
        for (bool start : {true, false}) {
            auto *column = new QVBoxLayout;
            column->setSpacing(4);
            column->addWidget(label(start ? QStringLiteral("Start Date") : QStringLiteral("End Date"),
                                    textFont(TextStyle::MediumLabel), withOpacity(t.onSurface, 0.7)));
            const std::optional<QDateTime> &date = start ? c.startDate() : c.endDate();
            // The first ten characters of the ISO text are the date: 2024-05-01T00:00:00 becomes
            // 2024-05-01.
            auto *field = new ZavorizOutlinedIconButton(materialIcon("calendar_today"),
                                                        date ? date->toString(Qt::ISODate).left(10) : QStringLiteral("Select date"),
                                                        [this, start] { pickDate(start); });
            field->setObjectName(start ? QStringLiteral("startDate") : QStringLiteral("endDate"));
            column->addWidget(field);
            row->addLayout(column, 1);
        }
        m_testInputs->addLayout(row);
        QFont italic = textFont(TextStyle::SmallBody);
        italic.setItalic(true);
        m_testInputs->addWidget(label(QStringLiteral("Note: Historical data from Start Date to End Date will be provided to the script."),
                                     italic, withOpacity(t.onSurface, 0.7)));
    }

}

// Shows, in this order, the errors, the logs, the value and the controller's last error; a result
// with errors still shows its logs and value.
void CustomScriptTextField::renderTestOutput()
{
    clearLayoutLater(m_testOutput);
    const ThemeColors &t = currentTheme();
    const CustomScriptEditorController &c = m_controller;
    m_testOutput->addSpacing(8);
    m_testOutput->addWidget(title(QStringLiteral("Output")));
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(t.kitBorder.name()));
    m_testOutput->addWidget(divider);

    // The tree widget is new at each drawing, so the state of its nodes lives in this shared
    // table. A run gets a fresh table instead of a cleared one, because a tree that is not yet
    // gone may still hold the old one.
    if (c.isRunning() || !m_treeNodes)
        m_treeNodes = std::make_shared<QHash<QString, bool>>();   // the next result starts collapsed
    // An earlier result is hidden during a run, so that old output is not taken for the new.
    if (c.isRunning()) {
        m_testOutput->addWidget(centredProgressIndicator());
        m_testOutput->addStretch(1);
        return;
    }
    const QColor errorContainer = withOpacity(t.error, t.dark ? 0.25 : 0.12);
    const QColor onErrorContainer = t.dark ? QColor(0xFF, 0xDA, 0xD6) : QColor(0x41, 0x00, 0x02);
    if (const std::optional<CustomScriptEvaluateResult> &result = c.lastResult()) {
        if (!result->errors.isEmpty()) {
            QFrame *errors = box(errorContainer, QColor(), QStringLiteral("scriptErrors"));
            auto *column = new QVBoxLayout(errors);
            column->setContentsMargins(12, 10, 12, 10);
            column->addWidget(label(QStringLiteral("Script Errors:"), textFont(TextStyle::SmallBody, 13, 700), onErrorContainer));
            for (const QString &error : result->errors)
                column->addWidget(label(error, textFont(TextStyle::SmallBody, 12), onErrorContainer));
            m_testOutput->addWidget(errors);
        }
        if (!result->logs.isEmpty()) {
            QFrame *logs = box(QColor(), t.kitBorder, QStringLiteral("scriptLogs"));
            auto *column = new QVBoxLayout(logs);
            column->setContentsMargins(12, 10, 12, 10);
            auto *heading = new QHBoxLayout;
            heading->addWidget(label(QString(materialIcon("bug_report")), iconFont(14), t.onSurface));
            heading->addWidget(label(QStringLiteral("Script Logs:"), textFont(TextStyle::SmallBody, 12, 700), t.onSurface));
            heading->addStretch(1);
            column->addLayout(heading);
            auto *lines = new QWidget;
            auto *linesColumn = new QVBoxLayout(lines);
            linesColumn->setContentsMargins(0, 0, 0, 0);
            linesColumn->setSpacing(1);
            for (const QString &line : result->logs) {
                QLabel *l = label(line, monoFont(11), withOpacity(t.onSurface, 0.7));
                l->setTextInteractionFlags(Qt::TextSelectableByMouse);
                linesColumn->addWidget(l);
            }
            QScrollArea *scroll = scrollColumn(lines);
            scroll->setMaximumHeight(200);
            scroll->setMinimumHeight(std::min(200, lines->sizeHint().height() + 4));
            column->addWidget(scroll);
            m_testOutput->addWidget(logs);
        }
        const Value &value = result->originalResult;
        // Lists and maps open as a tree, also when empty, and other values print as one text. When
        // the page controller refuses a run the value is an empty map, so an empty tree stands
        // below the errors.
        if (value.isList() || value.isMap())
            m_testOutput->addWidget(new JsonTreeWidget(value, QStringLiteral("Script Result"), m_treeNodes));
        else
            m_testOutput->addWidget(label(value.isNull() ? QStringLiteral("null") : value.toString(),
                                         textFont(TextStyle::SmallBody), t.onSurface));
    }
    // Kept apart from the result's own error list; both can be on view together.
    if (c.lastError()) {
        QFrame *error = box(errorContainer, QColor(), QStringLiteral("runError"));
        auto *column = new QVBoxLayout(error);
        column->setContentsMargins(12, 10, 12, 10);
        column->addWidget(label(QStringLiteral("Error: ") + *c.lastError(), textFont(TextStyle::SmallBody), onErrorContainer));
        m_testOutput->addWidget(error);
    }
    m_testOutput->addStretch(1);
}

// The start can be picked from 2020 up to today, the end from the chosen start date up to today.
// Without an earlier choice the start opens 30 days back and the end on yesterday.
void CustomScriptTextField::pickDate(bool start)
{
    const QDate today = QDate::currentDate();
    const QDate earliest(2020, 1, 1);
    const QDateTime now = QDateTime::currentDateTime();
    QDate first = earliest;
    QDate initial;
    if (start) {
        initial = (m_controller.startDate() ? *m_controller.startDate() : now.addSecs(-30 * 24 * 3600)).date();
    } else {
        if (m_controller.startDate())
            first = m_controller.startDate()->date();
        initial = (m_controller.endDate() ? *m_controller.endDate() : now.addSecs(-24 * 3600)).date();
    }
    // std::clamp needs a lower bound that is not above the upper one; max() secures that if the
    // start date lies after today. With today and the start both on 10 June, the default end of 9
    // June is moved to 10 June.
    initial = std::clamp(initial, first, std::max(first, today));
    whenDone(ZavorizDatePickers::showDatePicker(this, initial, first, today), this,
             [this, start](const std::optional<QDate> &picked) {
                 // Closing the picker without a choice leaves the dates as they are.
                 if (!picked)
                     return;
                 if (start)
                     m_controller.setStartDate(localMidnight(*picked));
                 else
                     m_controller.setEndDate(localMidnight(*picked));
             });
}

// Asks only if the change would discard edits; otherwise it goes through at once. The method
// returns while the answer is still open, so type is captured by value for the callback.
void CustomScriptTextField::requestTypeChange(int typeIndex)
{
    const ScriptType type = typeIndex == 1 ? ScriptType::Date : ScriptType::Session;
    if (type == m_controller.scriptType())
        return;
    if (!m_controller.typeChangeDiscardsEdits()) {
        m_controller.setScriptType(type);
        return;
    }
    whenDone(ZavorizDialog::confirmDestructive(this, QStringLiteral("Change Script Type"),
                                               QStringLiteral("Changing the type replaces the script text with the "
                                                              "template of that type. Your changes will be lost."),
                                               QStringLiteral("Change Type")),
             this, [this, type](const std::optional<bool> &confirmed) {
                 if (confirmed.value_or(false))
                     m_controller.setScriptType(type);
                 else
                     renderScript();   // the dropdown shows the type that stays
             });
    // Until answered the dropdown keeps showing the current type.
    m_typeDropdown = nullptr;
    // The old dropdown already shows the user's choice; with its pointer dropped, renderScript()
    // replaces it by one showing the type still in force.
    renderScript();
}

void CustomScriptTextField::requestSave()
{
    // With a name error there is nothing to confirm: the question about replacing is skipped and
    // saveScript() is left to deal with the name.
    if (!m_controller.saveReplacesAnotherScript() || m_controller.nameError()) {
        logFailures(m_controller.saveScript(), QStringLiteral("Saving a script"));
        return;
    }
    whenDone(ZavorizDialog::confirmDestructive(
                 this, QStringLiteral("Replace Script"),
                 QStringLiteral("A script named \"%1\" already exists. Saving replaces it.").arg(m_controller.name().trimmed()),
                 QStringLiteral("Replace")),
             this, [this](const std::optional<bool> &confirmed) {
                 // Saves the script as the controller holds it at the time of the answer, since
                 // nothing was captured when the question came up.
                 if (confirmed.value_or(false))
                     logFailures(m_controller.saveScript(), QStringLiteral("Saving a script"));
             });
}

void CustomScriptTextField::requestDelete()
{
    if (!m_controller.selectedScript())
        return;
    whenDone(ZavorizDialog::confirmDestructive(this, QStringLiteral("Delete Script"),
                                               QStringLiteral("Are you sure you want to delete this script?"),
                                               QStringLiteral("Delete")),
             this, [this](const std::optional<bool> &confirmed) {
                 // deleteScript() is given no id, so it too acts on the controller's state at the
                 // time of the answer.
                 if (confirmed.value_or(false))
                     logFailures(m_controller.deleteScript(), QStringLiteral("Deleting a script"));
             });
}

}  // namespace zavoriz

#include "moc_custom_script_text_field.cpp"
