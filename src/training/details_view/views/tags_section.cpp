/*
 * Shows a session's tags and the two ways to add one: a typed name or a pick from the menu of
 * kinds. Adding or deleting never touches the chips directly. The call goes to the database, and
 * the chips are remade when SessionTagsWatch emits tagsChanged. The work is asynchronous, so
 * callbacks hold a QPointer to the section and do nothing once it is gone. Failures to add or
 * assign end in an error snackbar.
 */
#include "training/details_view/views/tags_section.h"

#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "tags/abstract_tag.h"
#include "tags/tag_color.h"
#include "tags/tag_entity.h"
#include "tags/tag_watch.h"
#include "tags/views/create_abstract_tag_dialog.h" // AddTagView, used inline by the assign dialog
#include "tags/views/assign_tag_dialog.h"
#include "tags/views/tag_chips.h"
#include "tags/views/tag_input_field.h"
#include "training/components/views/details_section.h"
#include "training/details_view/session_tagging.h"
#include "training/details_view/training_session_details_controller.h"
#include "utils/then_in.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

QChar filledDotGlyph()
{
    return materialIcon("circle");
}

} // namespace

// The chips have no place here yet: showTags appends them below the input row, so m_layout must be
// complete before the watch is connected to it.
TagsSection::TagsSection(TrainingSessionDetailsController &controller, ZavorizDatabase &database,
                         QWidget *parent)
    : QWidget(parent), m_controller(controller), m_database(database)
{
    setObjectName(QStringLiteral("TagsSection"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    m_layout->addWidget(detailsSectionHeading(QStringLiteral("TAGS"), this));
    auto *row = new QHBoxLayout;
    // The field ignores the future of addTagToSession. Nothing is lost by that, as the method
    // reports both success and failure itself.
    row->addWidget(new TagInputField([this](const QString &name) { addTagToSession(name); }, 120, this));
    m_menuButton = new ZavorizIconButton(
        materialIcon("more_horiz"), [this] { openTagMenu(); }, 16, this);
    m_menuButton->setObjectName(QStringLiteral("advancedTagOptions"));
    m_menuButton->setTooltipText(QStringLiteral("Advanced tag options"));
    row->addWidget(m_menuButton);
    row->addStretch(1);
    m_layout->addLayout(row);
    // The watch is bound to the session id of this moment and is a child of the section, so it
    // ends with it.
    m_watch = new SessionTagsWatch(database, controller.session().id, this);
    connect(m_watch, &SessionTagsWatch::tagsChanged, this, &TagsSection::showTags);
}

// Looks below m_chips alone, so chips of a replaced container still waiting for deletion are not
// counted. Without tags there is no container and the list is empty.
QStringList TagsSection::chipNames() const
{
    QStringList names;
    if (m_chips)
        for (TagChipSquared *chip : m_chips->findChildren<TagChipSquared *>())
            names << chip->name();
    return names;
}

// Remakes the whole row of chips from the given tags instead of comparing it with the old one.
void TagsSection::showTags(const std::vector<TagModel> &tags)
{
    if (m_chips) {
        m_layout->removeWidget(m_chips);
        m_chips->hide();
        m_chips->deleteLater(); // a chip's own close click may have brought us here
        // Cleared at once, because with no tags the method returns below and chipNames() must not
        // find the old container.
        m_chips = nullptr;
    }
    if (tags.empty())
        return;
    m_chips = new QWidget(this);
    auto *wrap = new FlowLayout(m_chips, 6, 6);
    for (const TagModel &tag : tags) {
        // The id is copied for the close action, which runs long after `tag`, a reference into the
        // caller's vector, has gone.
        const QString id = tag.id;
        wrap->addWidget(new TagChipSquared(
            tag.color, tag.tagTypeCode, 1.0, true, [this, id] { deleteTag(m_database, id); }, m_chips));
    }
    m_layout->addWidget(m_chips);
}

// An empty name gives a finished future with no write and no snackbar. Otherwise the failure step
// is chained behind the success step, so a failed write skips the first snackbar and shows the
// second.
QFuture<void> TagsSection::addTagToSession(const QString &name)
{
    if (name.isEmpty())
        return QtFuture::makeReadyFuture();
    QPointer<TagsSection> self(this);
    return onFailedIn(thenIn(addNamedTagToSession(m_database, m_controller.session(), name,
                                                  QDateTime::currentMSecsSinceEpoch()),
                             this,
                             [self, name](const AbstractTag &) {
                                 if (self)
                                     showZavorizSnackbar(self, QStringLiteral("Success"),
                                                         QStringLiteral("Tag '") + name +
                                                             QStringLiteral("' added to session"),
                                                         SnackbarType::Success);
                             }),
                      this, [self](const std::exception &error) {
                          if (self)
                              showZavorizSnackbar(self, QStringLiteral("Error"),
                                                  QStringLiteral("Failed to add tag: ") +
                                                      QString::fromUtf8(error.what()),
                                                  SnackbarType::Error);
                      });
}

// Loads the kinds anew at each opening, so the menu lists those stored now. The section may be
// closed during the load, hence the check before the button is used.
QFuture<void> TagsSection::openTagMenu()
{
    // The menu is placed by the button's geometry, so a button that is both hidden and without a
    // valid size opens nothing.
    if (!m_menuButton->isVisible() && !m_menuButton->geometry().isValid())
        return QtFuture::makeReadyFuture();
    QPointer<TagsSection> self(this);
    return thenIn(getAbstractTagRows(m_database), this, [self](const std::vector<AbstractTag> &kinds) {
        if (!self)
            return;
        // The button's lower left corner in window coordinates: a button 24 high whose top left is
        // at (300, 200) gives (300, 224).
        const QPoint corner =
            self->m_menuButton->mapTo(self->window(), QPoint(0, self->m_menuButton->height()));
        showZavorizContextMenu(self, self->tagMenuItems(kinds), corner);
    });
}

// Only builds the entries; their actions run at a later click and check for the section again
// then.
QList<ZavorizMenuItem> TagsSection::tagMenuItems(const std::vector<AbstractTag> &kinds)
{
    QPointer<TagsSection> self(this);
    QList<ZavorizMenuItem> items;
    ZavorizMenuItem dialog;
    dialog.label = QStringLiteral("Open tag dialog");
    dialog.action = [self] {
        if (!self)
            return;
        // Filled at the click, so the dialog gets the session the controller holds then, not the
        // one from when the menu was built.
        AssignTagDialogOptions options;
        options.sessionId = self->m_controller.session().id;
        options.database = &self->m_database;
        options.onSave = [self](const std::vector<TagModel> &) {
            if (self)
                showZavorizSnackbar(self, QStringLiteral("Success"), QStringLiteral("Tags assigned"),
                                    SnackbarType::Success);
        };
        AssignTagDialog::show(self, self->m_controller.session().startTime, options);
    };
    items.append(dialog);
    for (const AbstractTag &kind : kinds) {
        ZavorizMenuItem item;
        item.icon = filledDotGlyph();
        // The dot in the kind's colour, in the desktop menu and in the sheet alike.
        item.iconColor = readChipColor(kind.color);
        // A custom name wins over the type code unless it is unset or empty: "Long ride" with code
        // "RIDE" shows "Long ride", an empty name shows "RIDE".
        const QString shown =
            kind.customName && !kind.customName->isEmpty() ? *kind.customName : kind.tagTypeCode;
        item.label = shown;
        // `kind` and `shown` are captured by value because the loaded vector does not outlive the
        // menu's building.
        item.action = [self, kind, shown] {
            if (!self)
                return;
            onFailedIn(thenIn(assignKindToSession(self->m_database, self->m_controller.session(), kind),
                              self.data(),
                              [self, shown] {
                                  if (self)
                                      showZavorizSnackbar(self, QStringLiteral("Success"),
                                                          QStringLiteral("Tag '") + shown +
                                                              QStringLiteral("' assigned."),
                                                          SnackbarType::Success);
                              }),
                       self.data(), [self](const std::exception &error) {
                           if (self)
                               showZavorizSnackbar(self, QStringLiteral("Error"),
                                                   QStringLiteral("Failed to assign tag: ") +
                                                       QString::fromUtf8(error.what()),
                                                   SnackbarType::Error);
                       });
        };
        items.append(item);
    }
    return items;
}

} // namespace zavoriz

#include "moc_tags_section.cpp"
