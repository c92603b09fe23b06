#pragma once

#include "core/zavoriz_widget.h"

#include <QWidget>

class QLabel;

#include <functional>
#include <optional>
#include <vector>

namespace zavoriz {

class KitButton;
class KitTextField;
class PremadeDashboardPicker;
class ZavorizTabs;

// The new-dashboard form: "Manual" names an empty dashboard, "Pre-made" picks a ready-made one
// for two integrations. "Add" (or Enter) hands the name and the widgets (none for a manual
// dashboard) to the creation callback and closes at once, without waiting. A manual name is
// passed as typed; an empty one, or no pre-made choice ("Please select a dashboard"), keeps the
// form open. Signed out, the name field and "Add" are off, Enter creates nothing, and the form
// says so ("Sign in to create a dashboard"). UI thread.
class AddDashboardDialogContent final : public QWidget {
    Q_OBJECT
public:
    using CreateCallback =
        std::function<void(const QString &name, const std::optional<std::vector<ZavorizWidget>> &widgets)>;

    // `close` ends the page it is shown in when it is not inside a kit dialog.
    AddDashboardDialogContent(CreateCallback onCreate, std::function<bool()> isSignedIn,
                              std::function<void()> close = {}, QWidget *parent = nullptr);

    ZavorizTabs *tabs() const { return m_tabs; }
    KitTextField *nameField() const { return m_name; }
    PremadeDashboardPicker *premade() const { return m_premade; }
    KitButton *addButton() const { return m_add; }
    KitButton *cancelButton() const { return m_cancel; }
    // Why "Add" is off; hidden while signed in.
    QLabel *signInHint() const { return m_signInHint; }

    void createDashboard();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool signedIn() const { return m_isSignedIn && m_isSignedIn(); }
    void close();
    void renderSignedIn();

    CreateCallback m_onCreate;
    std::function<bool()> m_isSignedIn;
    std::function<void()> m_close;
    ZavorizTabs *m_tabs = nullptr;
    KitTextField *m_name = nullptr;
    PremadeDashboardPicker *m_premade = nullptr;
    KitButton *m_add = nullptr;
    KitButton *m_cancel = nullptr;
    QLabel *m_signInHint = nullptr;
};

} // namespace zavoriz
