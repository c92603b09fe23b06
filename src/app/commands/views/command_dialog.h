#pragma once

#include "common_components/theme/views/application_theme.h"
#include "app/commands/command.h"

#include <QList>
#include <QWidget>

class QLineEdit;
class QScrollArea;

namespace zavoriz {

class CommandPaletteController;
class CommandListView;

// The command palette's view: the search field over the list of shown commands, the selected
// one tinted; arrows move the selection (wrapping), Enter or a click runs it. Renders its
// controller. UI thread; made by showCommandDialog only.
class CommandDialog final : public QWidget, public KitControl {
    Q_OBJECT
public:
    CommandDialog(QList<Command> commands, bool mobile, QWidget *parent = nullptr);
    ~CommandDialog() override;

    CommandPaletteController &controller() const { return *m_controller; }
    QLineEdit *searchField() const { return m_search; }
    QWidget *listView() const;

    QSize sizeHint() const override;
    void refreshKitStyle() override;

    // How long the palette takes to appear: it slides down from 50 pixels above its place while
    // it fades in.
    static constexpr int appearMs = 300;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void close();
    void animateAppearance();

    CommandPaletteController *m_controller = nullptr;
    bool m_mobile;
    QLineEdit *m_search = nullptr;
    QScrollArea *m_scroll = nullptr;
    CommandListView *m_list = nullptr;
};

// Opens the palette over the context's window with the global commands, the extra ones and
// "Refresh integrations", unless a palette is open already; returns at once. A centred dialog
// on desktop, a bottom sheet on a mobile-size window.
void showCommandDialog(QWidget *context, const QList<Command> &extraCommands = {});

// The palette open now, or nullptr (for tests).
CommandDialog *openCommandDialog();

} // namespace zavoriz
