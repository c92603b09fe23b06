#pragma once

#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace zavoriz {

class IntegrationInfoController;
class KitButton;

// The pieces the integration pages are made of. UI thread.

// How a text of a page is coloured.
enum class PageTextTone { Normal, Dimmed, Error, Link };

// A wrapping label in a theme text style and tone; it recolours with the theme.
QLabel *pageText(const QString &text, TextStyle style, PageTextTone tone = PageTextTone::Normal,
                 QWidget *parent = nullptr);
// A blue underlined address that opens in the browser; only the configured `url` is opened.
QLabel *pageLink(const QString &url, QWidget *parent = nullptr);
// A one-pixel line across the page.
QWidget *pageDivider(QWidget *parent = nullptr);
// A short vertical line (18 pixels high) between items of a row.
QWidget *shortVerticalDivider(QWidget *parent = nullptr);
// The close button (tooltip "Close"), a 16-pixel gap and the title in the large headline style.
QWidget *pageHeader(const QString &title, std::function<void()> onClose, QWidget *parent = nullptr);
// "Enabled" or "Disabled" and the state mark, green when connected and red when not.
void addConnectionState(QBoxLayout *row, bool connected);
// The status line of a running import above a linear bar of its progress (0 to 1).
void addImportProgress(QVBoxLayout *column, const QString &status, double progress);
// Moves the status line and the bar that addImportProgress put below `root`, in place.
void updateImportProgress(QWidget *root, const QString &status, double progress);
// Adds a button: spanning the width on a mobile-size page, its natural width otherwise.
void addPageButton(QVBoxLayout *column, KitButton *button, bool mobile);
// The two help lines of a disconnected page, 8 pixels apart: "Clicking connect ... and <accounts>."
// and "If no browser window opens, you can manually sign in at <dashboard> and enable <name> from
// there." (`enableText` is what follows the address).
QWidget *connectHelpLines(const QString &accounts, const QString &enableText, QWidget *parent = nullptr);

// A part of a page that `fill` makes; rebuild() empties it and fills it again.
class PageSection final : public QWidget {
public:
    explicit PageSection(std::function<void(QVBoxLayout *)> fill, QWidget *parent = nullptr);
    void rebuild();

private:
    std::function<void(QVBoxLayout *)> m_fill;
};

// The variables of the static metric catalogue that contain `text`, in catalogue order.
QStringList catalogueVariablesContaining(const QString &text);

// A vertical scrolling page of sections: a section is rebuilt on its own when its values change.
// Subclasses build their sections in build(); the page rebuilds itself when its window crosses
// the mobile-size width and when the theme changes.
class IntegrationInfoPage : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit IntegrationInfoPage(std::function<void()> onClose, QWidget *parent = nullptr);

    bool isMobileLayout() const { return m_mobile; }
    void refreshKitStyle() override;

protected:
    void showEvent(QShowEvent *event) override;

    // Fills the page's column (called at every build).
    virtual void build(QVBoxLayout *column) = 0;
    void rebuildPage();
    const std::function<void()> &onClose() const { return m_onClose; }

private:
    std::function<void()> m_onClose;
    QWidget *m_content = nullptr;
    bool m_mobile = false;
    bool m_built = false;
};

// One outlined chip per variable string, wrapped onto lines with `spacing` pixels between chips
// and lines, each outlined in its domain's colour for the current theme. With labels, a chip
// shows its variable's label (a readable name) and the variable string in its tooltip.
class MetricChips final : public QWidget, public KitControl {
    Q_OBJECT
public:
    MetricChips(QStringList variables, int spacing, QWidget *parent = nullptr);
    // `labels` by index of `variables`; a missing or empty one shows the variable string.
    MetricChips(QStringList variables, QStringList labels, int spacing, QWidget *parent = nullptr);

    const QStringList &variables() const { return m_variables; }
    void refreshKitStyle() override;

private:
    void fill();

    QStringList m_variables;
    QStringList m_labels;
    int m_spacing;
};

}  // namespace zavoriz
