/*
 * Builds the screen on which kinds of tag are listed, edited and deleted. TagList reads the kinds
 * from its TagListController and, on kindsChanged, discards its rows and makes new ones instead of
 * updating them in place. A tap travels from a TagListRow through callbacks to TagListDialog,
 * which hides the list and puts an AddTagView into the same body layout. Deleting stays inside
 * TagList: a row index becomes an id, the user is asked, and the controller does the work. The
 * list and the editor share the dialog's ZavorizDatabase, which is held by reference and must
 * outlive the dialog.
 */
#include "tags/views/tag_list_dialog.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/eliding_label.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "data/database.h"
#include "tags/tag_list_controller.h"
#include "tags/views/assign_tag_dialog.h"
#include "tags/views/create_abstract_tag_dialog.h"
#include "tags/views/tag_color_container.h"
#include "utils/when_done.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

// One kind in the list: an outlined row; a click on it (outside the delete button) taps it.
class TagListRow final : public QWidget, public KitControl {
public:
    // The row keeps only the tap callback; the delete callback moves into the icon button. Neither
    // callback gets an argument, so the caller must bind the kind or index into it.
    TagListRow(const AbstractTagModel &kind, std::function<void()> onTap, std::function<void()> onDelete,
               QWidget *parent)
        : QWidget(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("tagListRow"));
        // A QWidget subclass does not paint a style sheet border or background by itself; without
        // this attribute the outline would be missing.
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 8, 8);
        row->setSpacing(12);
        row->addWidget(new TagColorContainer(kind.color, 20, this), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        // A long name is shortened (whole in its tooltip), so the row keeps to the dialog's width
        // and its delete button stays in sight.
        m_title = new ElidingLabel(kind.displayName(), this);
        m_title->setFont(textFont(TextStyle::MediumBody, 0, 500));
        texts->addWidget(m_title);
        auto *values = new QHBoxLayout;
        values->setSpacing(16);
        // The source is one short word and keeps its width; a long type code is shortened.
        auto *source = new LabeledData(QStringLiteral("Source"), kind.integration);
        source->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        values->addWidget(source);
        values->addWidget(new LabeledData(QStringLiteral("Tag Type Code"), kind.tagTypeCode));
        values->addStretch(1);
        texts->addLayout(values);
        row->addLayout(texts, 1);
        m_delete = new ZavorizIconButton(materialIcon("delete_outline"), std::move(onDelete), 16, this);
        m_delete->setBorderless(true);
        m_delete->setTooltipText(QStringLiteral("Delete"));
        row->addWidget(m_delete, 0, Qt::AlignVCenter);
        // Must come after the labels are made, because it writes to m_title.
        refreshKitStyle();
    }

    ZavorizIconButton *deleteButton() const { return m_delete; }
    void tap()
    {
        // Runs a local copy, so the callable and what it captured stay alive even if the callback
        // brings about the end of this row.
        const auto onTap = m_onTap;
        onTap();
    }

    void refreshKitStyle() override
    {
        // The colours are baked into the style text, so a theme change shows only after another
        // call. The #tagListRow selector keeps the border off the child widgets.
        const ThemeColors &t = currentTheme();
        setStyleSheet(QStringLiteral("#tagListRow { border: 1px solid %1; border-radius: 8px; background: transparent; }")
                          .arg(cssColor(t.outlineVariant)));
        m_title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.onSurface)));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            tap();
    }

private:
    std::function<void()> m_onTap;
    QLabel *m_title = nullptr;
    ZavorizIconButton *m_delete = nullptr;
};

} // namespace

// Adds three pages to the stack in a fixed order: loading (0), empty (1), scrolled rows (2).
// render() selects the last one by its number, so a page inserted before it would shift that
// index.
TagList::TagList(ZavorizDatabase &database, std::function<void(const AbstractTag &)> onTagTap, QWidget *parent)
    : QWidget(parent), m_controller(new TagListController(database, this)), m_onTagTap(std::move(onTagTap)),
      m_stack(new QStackedLayout(this))
{
    m_loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(m_loading);
    auto *bar = new QProgressBar(m_loading);
    // An equal minimum and maximum turns the bar into a busy indicator without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 4);
    loadingLayout->addWidget(bar, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    m_empty = new KitThemed<QLabel>(
        [](QLabel *l) { l->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(withOpacity(currentTheme().onSurface, 0.7)))); },
        QStringLiteral("No tags yet"), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(textFont(TextStyle::MediumBody));
    m_stack->addWidget(m_empty);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_rows = new QWidget;
    m_rows->setObjectName(QStringLiteral("tagListRows"));
    m_rows->setStyleSheet(QStringLiteral("#tagListRows { background: transparent; }"));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    // The scroll area takes ownership of m_rows, which is why it was made without a parent.
    scroll->setWidget(m_rows);
    m_stack->addWidget(scroll);

    connect(m_controller, &TagListController::kindsChanged, this, &TagList::render);
    connect(m_controller, &TagListController::deleteFailed, this, [this](const QString &error) {
        showZavorizErrorSnackbar(this, QStringLiteral("Error"), QStringLiteral("Failed to delete tag: ") + error);
    });
    // Draws the controller's present state at once, so a page is chosen without waiting for the
    // first signal.
    render();
}

// Derived from the controller's data, with the same tests as render(): null kinds mean loading,
// and an existing but empty vector means empty.
QString TagList::shownState() const
{
    if (!m_controller->kinds())
        return QStringLiteral("loading");
    return m_controller->kinds()->empty() ? QStringLiteral("empty") : QStringLiteral("list");
}

int TagList::rowCount() const
{
    return m_rowsLayout->count() - 1; // the stretch at the end
}

QWidget *TagList::row(int index) const
{
    // Both an index out of range and the closing stretch give nullptr. With 3 kinds, indexes 0 to
    // 2 are rows, while index 3 is the stretch, whose item has no widget.
    QLayoutItem *item = m_rowsLayout->itemAt(index);
    return item ? item->widget() : nullptr;
}

ZavorizIconButton *TagList::deleteButton(int index) const
{
    // TagListRow has no Q_OBJECT macro, so qobject_cast cannot be used here. A null row passes
    // through the cast as null.
    auto *r = dynamic_cast<TagListRow *>(row(index));
    return r ? r->deleteButton() : nullptr;
}

void TagList::tapRow(int index)
{
    if (auto *r = dynamic_cast<TagListRow *>(row(index)))
        r->tap();
}

void TagList::confirmDelete(int index)
{
    if (!m_controller->kinds() || index < 0 || index >= int(m_controller->kinds()->size()))
        return;
    // The id is taken before the question is shown. The list may change while the dialog is open,
    // and the same index could then mean another kind.
    const QString id = m_controller->kinds()->at(size_t(index)).id;
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Delete Tag");
    options.message = QStringLiteral("Deleting this tag also removes it from every session and day.");
    options.actions = {{QStringLiteral("Cancel"), QVariant(false), ZavorizDialogActionStyle::Cancel, {}},
                       {QStringLiteral("Delete"), QVariant(true), ZavorizDialogActionStyle::Destructive, {}}};
    whenDone(ZavorizDialog::show(nullptr, this, options), this, [this, id](const ZavorizDialog::Result &result) {
        // Cancel yields false, and a dialog closed without a choice may yield no value; neither
        // deletes anything.
        if (result && result->toBool())
            m_controller->deleteKind(id);
    });
}

// Rebuilds the row layout from nothing and then picks the page that fits the controller's state.
void TagList::render()
{
    while (m_rowsLayout->count() > 0) {
        QLayoutItem *item = m_rowsLayout->takeAt(0);
        // takeAt() hands over the layout item but not the widget, so each is disposed of
        // separately. The widget waits for the event loop because render() may have been reached
        // from a handler of that very row.
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (!m_controller->kinds()) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    const std::vector<AbstractTagModel> &kinds = *m_controller->kinds();
    if (kinds.empty()) {
        // rowCount() subtracts one for the stretch, so an empty list needs it too: 1 item - 1 = 0
        // rows.
        m_rowsLayout->addStretch(1);
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    for (int i = 0; i < int(kinds.size()); ++i) {
        // Each row's tap callback holds its own copy of the kind and so does not depend on the
        // controller's vector staying put. The delete callback holds only the index, which fits
        // the list this pass was built from.
        const AbstractTagModel kind = kinds[size_t(i)];
        m_rowsLayout->addWidget(new TagListRow(
            kind,
            [this, kind] {
                if (m_onTagTap)
                    m_onTagTap(kind.toEntity());
            },
            [this, i] { confirmDelete(i); }, m_rows));
    }
    m_rowsLayout->addStretch(1);
    m_stack->setCurrentIndex(2);
}

TagListDialog::TagListDialog(QWidget *parent)
    : TagListDialog(ServiceRegistry::instance().get<ZavorizDatabase>(), parent)
{
}

// The list is created last, since it goes into m_body; its tap callback opens the editor for the
// tapped kind.
TagListDialog::TagListDialog(ZavorizDatabase &database, QWidget *parent) : QWidget(parent), m_database(database)
{
    setMaximumSize(800, 600);
    // The kinds arrive after the hosting dialog has taken its size from the empty list: room for
    // a few rows from the start, so they are not squeezed into the height of one.
    setMinimumHeight(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(new ZavorizTextIconButton(materialIcon("label"), QStringLiteral("Assign Tags"), [this] { assignTags(); }, this));
    header->addStretch(1);
    auto *title = new KitThemed<QLabel>(
        [](QLabel *l) { l->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(currentTheme().onSurface))); },
        QStringLiteral("Tags"), this);
    title->setFont(textFont(TextStyle::MediumTitle));
    header->addWidget(title);
    header->addStretch(1);
    m_toggle = new ZavorizIconButton(materialIcon("add"), [this] { toggleEditor(); }, 16, this);
    header->addWidget(m_toggle);
    layout->addLayout(header);
    auto *divider = new KitThemed<QFrame>(
        [](QFrame *f) { f->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(currentTheme().outlineVariant))); },
        this);
    divider->setFixedHeight(1);
    layout->addWidget(divider);
    m_body = new QVBoxLayout;
    layout->addLayout(m_body, 1);
    m_list = new TagList(m_database, [this](const AbstractTag &kind) { openEditor(kind); }, this);
    m_body->addWidget(m_list);
}

void TagListDialog::toggleEditor()
{
    if (isShowingEditor())
        closeEditor();
    else
        openEditor(std::nullopt);
}

// Opens the editor for a kind, or for a new one when given nullopt. The argument is taken by
// value, so passing editedTag() works although closeEditor() resets that member first.
void TagListDialog::openEditor(std::optional<AbstractTag> kind)
{
    // Removes an editor that is already open, so there is at most one. It also clears m_editedTag,
    // so the new value has to be set afterwards.
    closeEditor();
    m_editedTag = kind;
    m_editor = new AddTagView(m_database, [this] { closeEditor(); }, kind, {}, {}, this);
    m_list->hide();
    m_body->addWidget(m_editor);
    m_toggle->setGlyph(materialIcon("close"));
}

// Also works with no editor open, as when openEditor() calls it first. The editor calls this
// through its own callback, so it is hidden now and deleted later, once its handler has returned.
// Clearing m_editor at once makes isShowingEditor() false without waiting for that deletion.
void TagListDialog::closeEditor()
{
    m_editedTag.reset();
    if (m_editor) {
        m_editor->hide();
        m_editor->deleteLater();
    }
    m_editor = nullptr;
    m_list->show();
    m_toggle->setGlyph(materialIcon("add"));
}

void TagListDialog::assignTags()
{
    AssignTagDialog::show(this, QDateTime::currentDateTime(), AssignTagDialogOptions{.database = &m_database});
}

} // namespace zavoriz

#include "moc_tag_list_dialog.cpp"
