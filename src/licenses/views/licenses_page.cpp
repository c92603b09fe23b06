/*
 * Shows the licence notices as foldable rows and lets the user export them. The registry widget
 * collects the notices once and owns the rows; the page puts a frame around it, which it replaces
 * when the window crosses the mobile-size width. The registry widget is carried from frame to
 * frame, so the loaded rows survive the change. The export collects the notices itself and reports
 * its outcome through a future.
 */
#include "licenses/views/licenses_page.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/tabs/views/window_button_scaffold.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "navigation/views/zavoriz_app_bar.h"
#include "platform/file_dialogs.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// One notice: the package names, and the text while unfolded.
class LicenseRow final : public QWidget {
public:
    // Builds the row folded. The restyle comes last because it needs both labels and reads the
    // text's visibility to choose the arrow.
    explicit LicenseRow(const LicenseEntry &entry) : m_entry(entry)
    {
        setObjectName(entry.title());
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_header = new QLabel(entry.title());
        m_header->setCursor(Qt::PointingHandCursor);
        m_header->setWordWrap(true);
        // A QLabel has no click signal, so the row watches the header's mouse events itself.
        m_header->installEventFilter(this);
        m_text = new QLabel(entry.paragraphs.join(QLatin1Char('\n')));
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_text->setWordWrap(true);
        // The explicit hide keeps the text folded when the row is shown later; otherwise showing
        // the row would show it as well.
        m_text->setVisible(false);
        column->addWidget(m_header);
        column->addWidget(m_text);
        restyle();
    }
    bool isExpanded() const { return m_text->isVisible(); }
    // The visibility has to change first, since restyle() derives the arrow in the header from it.
    void setExpanded(bool expanded) { m_text->setVisible(expanded); restyle(); }
    // Applies the current theme's colours and fonts, and writes the header text anew with the
    // arrow for the folded or unfolded state.
    void restyle()
    {
        const ThemeColors &t = currentTheme();
        m_header->setFont(textFont(TextStyle::MediumTitle, 0, 500));
        m_header->setText((isExpanded() ? QStringLiteral("▾  ") : QStringLiteral("▸  ")) + m_entry.title());
        m_header->setStyleSheet(QStringLiteral("color: %1; padding: 10px 8px; border-bottom: 1px solid %2;")
                                    .arg(cssColor(t.onSurface), cssColor(withOpacity(t.outline, 0.2))));
        m_text->setFont(textFont(TextStyle::SmallBody));
        m_text->setStyleSheet(QStringLiteral("color: %1; padding: 8px 16px;").arg(cssColor(withOpacity(t.onSurface, 0.85))));
        // A new style sheet changes the labels' margins: the heights their wrapped lines need
        // are asked for again.
        m_header->updateGeometry();
        m_text->updateGeometry();
        if (layout())
            layout()->invalidate();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Just the header toggles the row: the text label is not watched, so selecting text with
        // the mouse does not fold it. Returning true keeps the release from going on to the label.
        if (watched == m_header && event->type() == QEvent::MouseButtonRelease) {
            setExpanded(!isExpanded());
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    LicenseEntry m_entry;
    QLabel *m_header = nullptr;
    QLabel *m_text = nullptr;
};

} // namespace

LicenseRegistryWidget::LicenseRegistryWidget(QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto *busy = new QProgressBar;
    // A range from 0 to 0 makes Qt show a busy indicator without a percentage, as the amount of
    // work is not known.
    busy->setRange(0, 0);
    busy->setMaximumWidth(200);
    m_layout->addWidget(busy, 0, Qt::AlignHCenter);
    // The order matters to listeners: the indicator goes, the entries and the loaded flag are set
    // and the rows are made before loaded() is emitted, so a handler finds all of them in place.
    whenDone(collectLicenses(), this, [this, busy](const QList<LicenseEntry> &entries) {
        delete busy;
        m_entries = entries;
        m_loaded = true;
        render();
        emit loaded();
    });
}

void LicenseRegistryWidget::refreshKitStyle()
{
    // The cast holds because render() is the sole place that adds to m_rows, and it adds
    // LicenseRow objects. The list has the base type because LicenseRow is local to this source
    // file.
    for (QWidget *row : std::as_const(m_rows))
        static_cast<LicenseRow *>(row)->restyle();
}

// Adds one row per entry in the collected order. It does not clear earlier rows, so it must run
// once per widget, as it does from the constructor's callback.
void LicenseRegistryWidget::render()
{
    for (const LicenseEntry &entry : std::as_const(m_entries)) {
        auto *row = new LicenseRow(entry);
        m_layout->addWidget(row);
        // A child added to a parent that is already on screen starts out hidden, so the row is
        // shown explicitly.
        row->show();
        m_rows.append(row);
    }
}

LicensesPage::LicensesPage(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout and the registry widget must both exist before build(), which uses them and makes
    // everything else.
    m_registry = new LicenseRegistryWidget;
    build();
}

// Makes the frame for the current window size, on construction and again when the size class
// changes. The intro, the scroll area and the title bar are new each time; the registry widget is
// reused.
void LicensesPage::build()
{
    m_mobile = isMobileSize(this);
    // The notices move from the old frame to the new one.
    if (m_registry->parentWidget())
        m_registry->setParent(nullptr);
    // The registry widget has been detached by now; still inside the old frame, it would be
    // deleted along with it. The deletion is deferred to the event loop because a rebuild can
    // start from within a resize event.
    if (m_root) {
        layout()->removeWidget(m_root);
        m_root->deleteLater();
    }
    // The button belonged to the old frame. It is made again for the desktop layout alone, so
    // exportButton() gives null on a mobile-size window.
    m_export = nullptr;

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    auto *intro = new QLabel(QString(16, QLatin1Char(' ')) +
                             QStringLiteral("Zavoriz uses Open Source 3rd party libraries that are licensed under the following licenses:") +
                             QLatin1Char('\n') + QString(14, QLatin1Char(' ')));
    // refreshKitStyle() finds the label by this name, as each build() makes a new one and no
    // member keeps it; both places must use the same text.
    intro->setObjectName(QStringLiteral("licensesIntro"));
    intro->setWordWrap(true);
    intro->setFont(textFont(TextStyle::MediumBody));
    intro->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(currentTheme().onSurface)));
    column->addWidget(intro);
    column->addWidget(m_registry);
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);

    // On a mobile-size window the scroll area is the whole frame, without title bar or export;
    // otherwise both go into a page inside the window button scaffold.
    if (m_mobile) {
        m_root = scroll;
    } else {
        auto *page = new QWidget;
        auto *pageColumn = new QVBoxLayout(page);
        pageColumn->setContentsMargins(0, 0, 0, 0);
        pageColumn->setSpacing(0);
        auto *bar = new ZavorizAppBar(QStringLiteral("Licenses"));
        auto *exportButton = new ZavorizIconButton(outlineIcon(0xE0B6), [this] { exportLicensesToFile(); }, 16);
        exportButton->setBorderless(true);
        exportButton->setTooltipText(QStringLiteral("Export licenses"));
        exportButton->setObjectName(QStringLiteral("exportLicenses"));
        m_export = exportButton;
        bar->setActions({exportButton});
        pageColumn->addWidget(bar);
        pageColumn->addWidget(scroll, 1);
        m_root = new WindowButtonScaffold(page);
    }
    layout()->addWidget(m_root);
}

void LicensesPage::refreshKitStyle()
{
    m_registry->refreshKitStyle();
    if (auto *intro = findChild<QLabel *>(QStringLiteral("licensesIntro")))
        intro->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(currentTheme().onSurface)));
}

void LicensesPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Compares with the size class stored by the last build(), so resizing within one class keeps
    // the frame and its scroll position.
    if (isMobileSize(this) != m_mobile)
        build();
}

// Collects the notices anew instead of taking the registry widget's entries, so an export works
// before the rows have loaded. The steps then run in order: choose a folder, write the file,
// report the outcome.
QFuture<LicenseExportOutcome> LicensesPage::exportLicensesToFile()
{
    // QPromise can be moved but not copied, while the finish callback is copied into the lambda
    // below; sharing it lets the copies finish the same future.
    auto promise = std::make_shared<QPromise<LicenseExportOutcome>>();
    promise->start();
    // Each path below calls this once and then ends, because a promise can be finished a single
    // time.
    auto finish = [promise](LicenseExportOutcome outcome) {
        promise->addResult(outcome);
        promise->finish();
    };
    whenDone(collectLicenses(), this, [this, finish](const QList<LicenseEntry> &entries) {
        FileDialogs *dialogs = ServiceRegistry::instance().find<FileDialogs>();
        // Without registered file dialogs the folder stays empty, so that case ends as Cancelled
        // just like a dismissed dialog, with no toast.
        const std::optional<QString> folder = dialogs ? dialogs->chooseDirectory(QStringLiteral("Export licenses")) : std::nullopt;
        if (!folder) {
            finish(LicenseExportOutcome::Cancelled);
            return;
        }
        const QString error = writeLicensesFile(*folder, entries);
        // An empty text means the file was written; anything else is the reason, used for both the
        // log and the toast.
        if (!error.isEmpty()) {
            getLogger(QStringLiteral("licenses")).error(QStringLiteral("Exporting the licence notices failed"), error);
            showZavorizErrorSnackbar(this, QStringLiteral("Export failed"), error);
            finish(LicenseExportOutcome::Failed);
            return;
        }
        finish(LicenseExportOutcome::Written);
    });
    return promise->future();
}

} // namespace zavoriz

#include "moc_licenses_page.cpp"
