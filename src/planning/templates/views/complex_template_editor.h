#pragma once

#include "common_components/theme/views/application_theme.h"
#include "planning/templates/template_editor_controller.h"
#include "tags/template_tag_entity.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace zavoriz {

struct AthleteSettings;
class AthleteSettingsNotifier;
class KitButton;
class KitTextField;
class PhaseEditor;
class SettingsNotifier;
class TrainingTemplateGraphWidget;
class ZavorizDatabase;
class ZavorizDropdownButton;

// What the template editor works with; each may be missing (tags then cannot be shown or
// changed, the export folder shows as loading, zone inputs report missing athlete settings).
struct TemplateEditorServices {
    TemplateEditorHost *host = nullptr;            // stores the template (the planning page)
    SettingsNotifier *settings = nullptr;          // the application directory
    AthleteSettingsNotifier *athleteSettings = nullptr;
    ZavorizDatabase *database = nullptr;           // template tags
};

// The workout name of a workout type: "Cross Training", "Cross Country Skiing", else the name
// with a capital ("Run", "Mtb").
QString workoutTypeDisplayName(WorkoutType type);

// The screen on which a template is created or edited: its properties, tags and export folder;
// its phases with the intensity graph above them; and on request a side panel with the
// assistant chat, which rewrites the template in place. Saving flushes the phases' pending
// edits, hands the template to the host and, on success, shows a notice and goes back. UI thread.
class ComplexTemplateEditor final : public QWidget, public KitControl {
    Q_OBJECT
public:
    ComplexTemplateEditor(std::optional<TrainingSessionTemplate> t, std::function<void()> back,
                          TemplateEditorServices services, QWidget *parent = nullptr);
    ~ComplexTemplateEditor() override;

    TemplateEditorController &controller() { return *m_controller; }
    const std::vector<PhaseEditor *> &phaseEditors() const { return m_phaseEditors; }
    KitTextField *titleField() const { return m_titleField; }
    KitButton *saveButton() const { return m_saveButton; }
    TrainingTemplateGraphWidget *graph() const { return m_graph; }
    QWidget *chatPanel() const { return m_chatPanel; }
    QWidget *tagInputSlot() const { return m_tagInputSlot; }
    // The tags shown now (loaded from the database for a saved template).
    const std::vector<TemplateTagWithAbstractTag> &shownTags() const { return m_tags; }
    // The export folder shown, empty while it is not (FIT export off or no directory yet).
    QString shownExportFolder() const { return m_shownExportFolder; }

    void openChat();
    void closeChat();
    // Flushes every phase editor's pending edit into the template, then saves it.
    void save();
    // Creates the tag for a saved template (a blank name, a new template or a name the template
    // already carries, ignoring case, do nothing) and attaches it at once.
    void addTagInline(const QString &name);
    void removeTagById(const QString &tagId);
    void refreshKitStyle() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFrame();
    void buildHeader(QVBoxLayout *frame);
    void buildPropertiesPanel();
    void renderHeaderActions();
    void renderTags();
    void renderExportPath();
    void renderPhases();
    void schedulePhaseRender();
    // Puts the phase list's scroll position back once a rebuilt list has its height again.
    void keepScrollPosition();
    // The phase an editor shows (none once it is gone), and an editor's own edit of it.
    std::optional<quint64> keyOf(const PhaseEditor *editor) const;
    void updatePhaseFrom(PhaseEditor *editor, const WorkoutStep &step);
    void applyLayout(double v);
    void loadTags();
    QFuture<void> saveTags(const QString &templateId, const QStringList &tagIds);
    std::optional<AthleteSettings> athlete() const;

    TemplateEditorController *m_controller;
    std::function<void()> m_back;
    TemplateEditorServices m_services;
    std::vector<TemplateTagWithAbstractTag> m_tags;
    quint64 m_tagRequest = 0;
    QString m_shownExportFolder;
    bool m_phaseRenderPending = false;
    // While the rebuilt phase list grows back to its height, the scroll position to return to.
    QMetaObject::Connection m_keepScrollOnRange;
    QMetaObject::Connection m_keepScrollUntilMoved;

    QHBoxLayout *m_headerActions = nullptr;
    KitButton *m_saveButton = nullptr;
    QHBoxLayout *m_body = nullptr;
    QWidget *m_leftColumn = nullptr;
    QVBoxLayout *m_leftLayout = nullptr;
    QWidget *m_leftDivider = nullptr;
    QWidget *m_scroll = nullptr;
    QVBoxLayout *m_scrollLayout = nullptr;
    QWidget *m_chatDivider = nullptr;
    QWidget *m_chatColumn = nullptr;
    QWidget *m_chatPanel = nullptr;
    QVariantAnimation *m_chatAnimation = nullptr;

    QWidget *m_properties = nullptr;
    KitTextField *m_titleField = nullptr;
    KitTextField *m_descriptionField = nullptr;
    QWidget *m_typeSlot = nullptr;
    QWidget *m_tagsBox = nullptr;
    QWidget *m_tagInputSlot = nullptr;
    QWidget *m_exportBox = nullptr;

    TrainingTemplateGraphWidget *m_graph = nullptr;
    QWidget *m_phaseArea = nullptr;
    QVBoxLayout *m_phaseLayout = nullptr;
    std::vector<PhaseEditor *> m_phaseEditors;
    QList<quint64> m_shownPhaseKeys; // the phases the list shows, in order
    std::map<quint64, PhaseEditor *> m_editorsByKey;
};

}  // namespace zavoriz
