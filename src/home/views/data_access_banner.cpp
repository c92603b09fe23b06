/*
 * Shows the state of a data-access notice as a tinted, outlined box holding a column of labels and
 * buttons. The column is not updated in place: the constructor and each change signal of the
 * notice run the same render step, which empties it and builds it again from what the notice
 * returns. The buttons keep no state here and only call the notice, so a new look of the banner
 * comes back through that signal.
 */
#include "home/views/data_access_banner.h"

#include "common_components/material_icons.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_button.h"
#include "settings/data_access_notice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

constexpr int kRadius = 8;

// A label in the theme's error colour, again at every theme switch.
QLabel *errorLabel(const QString &text, const QFont &font)
{
    auto *label = new KitThemed<QLabel>(
        [](QLabel *l) {
            // A copy with one role changed, so the label's other palette colours stay as they
            // were.
            QPalette palette = l->palette();
            palette.setColor(QPalette::WindowText, currentTheme().error);
            l->setPalette(palette);
        },
        text);
    // Set once, outside the callback: a theme switch runs the colour step again but leaves the
    // font alone.
    label->setFont(font);
    return label;
}

} // namespace

DataAccessBanner::DataAccessBanner(DataAccessNotice *notice, QWidget *parent)
    : QWidget(parent), m_notice(notice)
{
    setObjectName(QStringLiteral("dataAccessBanner"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 14, 16, 14);
    m_column->setSpacing(8);
    // A null notice is allowed: nothing is connected, and the first render hides the banner.
    if (notice)
        connect(notice, &DataAccessNotice::changed, this, &DataAccessBanner::render);
    // The signal tells only of later changes, so the state at construction is drawn here.
    render();
}

void DataAccessBanner::refreshKitStyle()
{
    // The box colours are read from the theme at each paint, so a repaint is enough.
    update();
}

void DataAccessBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor error = currentTheme().error;
    // Half a pixel in on each side: at a width of 300 the box runs from 0.5 to 299.5, so a
    // one-pixel line centred on its edge stays inside the widget.
    paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, withOpacity(error, 0.08),
                    withOpacity(error, 0.6), 1);
}

void DataAccessBanner::render()
{
    // What the last state drew goes at once from the banner (a button may be the one whose press
    // led here, so it is deleted later, outside the banner).
    const auto drop = [](QWidget *widget) {
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    };
    // takeAt hands the item over to the caller, so each one is deleted here; deleting an item does
    // not delete its widget.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget())
            drop(widget);
        // The widgets of a nested row are children of the banner, not of the row, and would stay
        // on screen if only the row were deleted.
        if (QLayout *row = item->layout()) {
            while (QLayoutItem *inner = row->takeAt(0)) {
                if (QWidget *widget = inner->widget())
                    drop(widget);
                delete inner;
            }
        }
        delete item;
    }
    DataAccessNotice *notice = m_notice;
    // Checked after the clearing, so a hidden banner keeps no old labels or buttons.
    if (!notice || !notice->isShown()) {
        hide();
        return;
    }
    // Without a parent yet, the layout that takes the banner shows it (show() would make it a
    // window of its own).
    if (parentWidget())
        show();

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    QLabel *icon = errorLabel(QString(materialIcon("error_outline")), iconFont(20));
    icon->setFixedWidth(22);
    heading->addWidget(icon);
    QLabel *title = errorLabel(notice->title(), textFont(TextStyle::MediumTitle, 0, 600));
    title->setObjectName(QStringLiteral("dataAccessTitle"));
    heading->addWidget(title, 1);
    m_column->addLayout(heading);

    const QStringList paragraphs = notice->paragraphs();
    const std::optional<QString> folder = notice->folder();
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        auto *paragraph = onSurfaceLabel(paragraphs[i], 0.85);
        paragraph->setObjectName(QStringLiteral("dataAccessParagraph"));
        paragraph->setFont(textFont(TextStyle::MediumBody));
        paragraph->setWordWrap(true);
        paragraph->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_column->addWidget(paragraph);
        // The folder right under the line that names it.
        if (i == 0 && folder) {
            // With two paragraphs the order is first paragraph, folder, second paragraph; with
            // none, the folder is not drawn.
            auto *path = onSurfaceLabel(*folder);
            path->setObjectName(QStringLiteral("dataAccessFolder"));
            path->setFont(monoFont(13));
            path->setWordWrap(true);
            path->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_column->addWidget(path);
        }
    }
    if (const QString restart = notice->restartText(); !restart.isEmpty()) {
        auto *line = onSurfaceLabel(restart);
        line->setObjectName(QStringLiteral("dataAccessRestart"));
        line->setFont(textFont(TextStyle::MediumBody, 0, 600));
        line->setWordWrap(true);
        m_column->addWidget(line);
    }
    if (notice->offersFolderChoice()) {
        auto *actions = new QHBoxLayout;
        actions->setSpacing(8);
        actions->addStretch(1);
        // The buttons hold a guarded pointer, so a press after the notice is destroyed does
        // nothing.
        QPointer<DataAccessNotice> target(notice);
        auto *useDefault = new ZavorizTextButton(QStringLiteral("Use Default Location"), [target] {
            if (target)
                target->useDefaultLocation();
        });
        useDefault->setObjectName(QStringLiteral("dataAccessUseDefault"));
        auto *reselect = new ZavorizButton(QStringLiteral("Re-Select Folder"), [target] {
            if (target)
                target->reselectFolder();
        });
        reselect->setObjectName(QStringLiteral("dataAccessReselect"));
        actions->addWidget(useDefault);
        actions->addWidget(reselect);
        m_column->addLayout(actions);
    }
}

} // namespace zavoriz

#include "moc_data_access_banner.cpp"
