#pragma once

#include "common_components/views/anchor_watcher.h"
#include "data/tables/abstract_tag.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QGraphicsOpacityEffect;
class QLineEdit;
class QVariantAnimation;

namespace zavoriz {

class ZavorizIconButton;

// Adds one tag by name: at rest an "Add tag" button; pressed, it grows into a small text field
// with "Save tag" and "Cancel", and while the user types it offers the known kinds whose name
// contains the text (from the TagController above it) in a floating list. A non-blank name,
// trimmed, goes to the submit callback and the field folds up; creating or assigning the tag is
// the caller's work. UI thread.
class TagInputField final : public QWidget {
    Q_OBJECT
public:
    using SubmitCallback = std::function<void(const QString &name)>;

    TagInputField(SubmitCallback onSubmit, double expandedWidth, QWidget *parent = nullptr);
    ~TagInputField() override;

    bool isExpanded() const { return m_expanded; }
    bool isShowingSuggestions() const { return m_suggestionList != nullptr; }
    const std::vector<AbstractTag> &suggestions() const { return m_suggestions; }
    QLineEdit *lineEdit() const { return m_edit; }
    ZavorizIconButton *addButton() const { return m_addButton; }
    ZavorizIconButton *saveButton() const { return m_saveButton; }
    ZavorizIconButton *cancelButton() const { return m_cancelButton; }
    // The floating list while shown, else nullptr.
    QWidget *suggestionList() const { return m_suggestionList; }

    void expand();
    void collapse();
    // Submits the trimmed text; a blank text does nothing and the field stays open.
    void submit();
    // Puts the name into the field, hides the list and submits it 50 ms later.
    void selectSuggestion(const QString &displayName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onTextChanged(const QString &text);
    void showSuggestions();
    void hideSuggestions();
    // Puts the open list 35 pixels below the field's top, level with its left edge.
    void placeSuggestions();
    void applyAnimation(double value);

    SubmitCallback m_onSubmit;
    double m_width;
    bool m_expanded = false;
    std::vector<AbstractTag> m_suggestions;
    QWidget *m_openPart = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QLineEdit *m_edit = nullptr;
    ZavorizIconButton *m_saveButton = nullptr;
    ZavorizIconButton *m_cancelButton = nullptr;
    ZavorizIconButton *m_addButton = nullptr;
    QVariantAnimation *m_animation = nullptr;
    QPointer<QWidget> m_suggestionList;
    // The field and its parents up to the window while the list is open: when one moves (a page
    // scrolled, a window resized), the list moves with the field.
    AnchorWatcher m_anchor;
};

} // namespace zavoriz
