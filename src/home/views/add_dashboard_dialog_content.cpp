/*
 * Collects a name or a ready-made dashboard and hands it to the creation callback. The Add button
 * and the Enter key both lead to createDashboard, which picks its source by the current tab, calls
 * the callback and closes. Missing input returns early and leaves the form open. The sign-in
 * callback is asked on construction, on each show and again at creation, so the controls may lag
 * behind it but a creation does not.
 */
#include "home/views/add_dashboard_dialog_content.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_tabs.h"
#include "common_components/views/zavoriz_text_field.h"
#include "home/dashboard/views/premade_dashboard_picker.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zavoriz {

AddDashboardDialogContent::AddDashboardDialogContent(CreateCallback onCreate,
                                                     std::function<bool()> isSignedIn,
                                                     std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_onCreate(std::move(onCreate)), m_isSignedIn(std::move(isSignedIn)),
      m_close(std::move(onClose))
{
    setObjectName(QStringLiteral("AddDashboardDialogContent"));
    // The parent stands in for the size, as the form has not been laid out yet.
    const bool mobile = isMobileSize(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_tabs = new ZavorizTabs;

    ZavorizTextFieldOptions name;
    name.label = QStringLiteral("Name");
    name.autofocus = true;
    name.enabled = signedIn();
    // Enter in the field reaches the form's key handler, which creates the dashboard once.
    m_name = new ZavorizDenseTextField(std::move(name));
    auto *manual = new QWidget;
    auto *manualColumn = new QVBoxLayout(manual);
    manualColumn->setContentsMargins(0, 8, 0, 0);
    manualColumn->addWidget(m_name);
    manualColumn->addStretch(1);
    m_tabs->addTab(QStringLiteral("Manual"), manual);

    m_premade = new PremadeDashboardPicker(200, mobile);
    m_tabs->addTab(QStringLiteral("Pre-made"), m_premade);
    // Leaving or entering the Pre-made tab drops its old message.
    connect(m_tabs, &ZavorizTabs::currentChanged, this, [this] { m_premade->setError(QString()); });
    column->addWidget(m_tabs, 1);

    m_signInHint = new KitThemed<QLabel>([](QLabel *label) {
        label->setFont(textFont(TextStyle::SmallBody));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(withOpacity(currentTheme().onSurface, 0.7))));
    });
    m_signInHint->setObjectName(QStringLiteral("signInHint"));
    m_signInHint->setText(QStringLiteral("Sign in to create a dashboard"));
    m_signInHint->setWordWrap(true);
    column->addWidget(m_signInHint);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    if (!mobile)
        row->addStretch(1);
    m_cancel = new KitButton(KitButton::Kind::Ghost, QStringLiteral("Cancel"), [this] { close(); });
    m_add = new ZavorizButton(QStringLiteral("Add"), [this] { createDashboard(); });
    row->addWidget(m_cancel, mobile ? 1 : 0);
    row->addWidget(m_add, mobile ? 1 : 0);
    column->addLayout(row);
    if (!mobile)
        setMinimumWidth(600);
    // Sets the Add button and the hint before the first show.
    renderSignedIn();
}

void AddDashboardDialogContent::createDashboard()
{
    // Enter reaches this method even while the Add button is disabled, so the state is checked
    // here as well.
    if (!signedIn())
        return;
    // Index 1 is the Pre-made page, from the order of the addTab calls; a tab put in before it
    // would shift this number.
    if (m_tabs->currentIndex() == 1) {
        std::optional<NamedDashboard> chosen = m_premade->selectedDashboard();
        if (!chosen) {
            m_premade->setError(QStringLiteral("Please select a dashboard"));
            return;
        }
        // chosen is this method's own optional, so its widgets can be moved into the callback's
        // argument.
        if (m_onCreate)
            m_onCreate(chosen->name, std::move(chosen->widgets));
    } else {
        const QString name = m_name->text();
        if (name.isEmpty())
            return;
        // nullopt marks a manual dashboard, apart from a ready-made one whose widget list happens
        // to be empty.
        if (m_onCreate)
            m_onCreate(name, std::nullopt);
    }
    close();
}

void AddDashboardDialogContent::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeats are passed on, so holding the key down creates one dashboard, not several.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        createDashboard();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The sign-in state is read anew whenever the form shows.
void AddDashboardDialogContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    renderSignedIn();
}

void AddDashboardDialogContent::renderSignedIn()
{
    // Asked once so that the field, the button and the hint agree.
    const bool on = signedIn();
    m_name->setEnabled(on);
    m_add->setEnabledFlag(on);
    m_signInHint->setVisible(!on);
}

// The kit dialog around the form when there is one, else the owner's page.
void AddDashboardDialogContent::close()
{
    if (ZavorizDialog *dialog = ZavorizDialog::containing(this))
        dialog->dismiss();
    else if (m_close)
        m_close();
}

} // namespace zavoriz

#include "moc_add_dashboard_dialog_content.cpp"
