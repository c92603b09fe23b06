#pragma once

#include "common_components/theme/views/application_theme.h"
#include "tags/views/create_abstract_tag_dialog.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QVariantAnimation;
class QVBoxLayout;

namespace zavoriz {

class KitButton;
class SettingsTagsPageController;
class TagList;
class ZavorizCard;
class ZavorizDatabase;
class ZavorizIconButton;

// The tags settings page: "Assign Tags" for now, "Add Tag", the list of every kind of tag and,
// while the controller says a form is open, the form card for a new or the tapped kind. Windows
// narrower than 1500 stack the card above the list; wider ones put it beside the list, fading and
// sliding it in and out. The form stores "0x" colour texts through the view tree's tag
// controller and refuses blank names and taken ids. UI thread.
class SettingsTagsPage final : public QWidget, public KitControl {
    Q_OBJECT
public:
    SettingsTagsPage(SettingsTagsPageController &controller, ZavorizDatabase &database, QWidget *parent = nullptr);
    // The registry's controller and database; a placeholder page when there is no database.
    static QWidget *create();

    static constexpr int kWideFrom = 1500;
    bool isNarrow() const { return m_narrow; }
    TagList *tagList() const { return m_list; }
    // The open form, nullptr when closed (also while the card leaves).
    AddTagView *form() const { return m_form; }
    bool isFormCardShown() const;
    KitButton *assignButton() const { return m_assign; }
    KitButton *addButton() const { return m_add; }
    ZavorizIconButton *closeButton() const { return m_close; }

    void assignTags();
    void refreshKitStyle() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void renderForm();
    void dropForms();
    void applyLayout();
    void animateCard(bool entering);
    void showCardProgress(double progress);

    SettingsTagsPageController &m_controller;
    ZavorizDatabase &m_database;
    bool m_narrow = true;
    QVBoxLayout *m_column = nullptr;    // buttons, (narrow: card), list
    QHBoxLayout *m_row = nullptr;       // stretch, column, (wide: card), stretch
    QWidget *m_columnBox = nullptr;
    QWidget *m_cardSlot = nullptr;      // carries the slide as its left margin
    QVBoxLayout *m_formBox = nullptr;
    ZavorizCard *m_card = nullptr;
    QPointer<AddTagView> m_form;
    QPointer<AddTagView> m_leaving;     // the closed form while its card leaves
    QString m_formKey;                  // the edited kind's id, "new", or empty when closed
    TagList *m_list = nullptr;
    KitButton *m_assign = nullptr;
    KitButton *m_add = nullptr;
    ZavorizIconButton *m_close = nullptr;
    QVariantAnimation *m_transition = nullptr;
};

} // namespace zavoriz
