/*
 * Paints a folder path as a clickable card that opens the folder, and wraps page content in a
 * centred scroll area. A left click goes straight to openLocation, while a right click shows a
 * menu whose entries lead to copyPath or the same openLocation. The folder is opened through
 * m_opener, which starts out as the desktop service and can be swapped. A failure to create or to
 * open the folder ends in the same error snackbar.
 */
#include "common_components/views/zavoriz_clickable_path.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "utils/logging/zavoriz_logger.h"
#include "common_components/material_icons.h"
#include "common_components/views/eliding_label.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/views/zavoriz_snackbar.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

bool openWithDesktop(const QString &path)
{
    // The folder is handed over as a file URL: never through a shell command line.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace

ZavorizClickablePath::ZavorizClickablePath(const QString &label, const QString &directoryPath, QChar icon, QWidget *parent)
    : QWidget(parent), m_label(label), m_path(directoryPath), m_icon(icon), m_opener(openWithDesktop)
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Click to open in file explorer"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ZavorizClickablePath::sizeHint() const
{
    const QFontMetrics label(textFont(TextStyle::SmallLabel, 11, 500));
    const QFontMetrics path(monoFont(12));
    // Padding of 8 above and below, the label line, a gap of 4 and room for two path lines, kept
    // even when the path needs one. With a label height of 14 and a path height of 15 this is 8 +
    // 14 + 4 + 30 + 8 = 64, and the Fixed vertical policy makes that the card's height.
    return QSize(300, 8 + label.height() + 4 + path.height() * 2 + 8);
}

void ZavorizClickablePath::openLocation()
{
    const Logger logger = getLogger(QStringLiteral("ZavorizClickablePath"));
    bool ok = true;
    // isDir is also false when a plain file has this path; mkpath then fails and the error branch
    // is taken. Missing parent folders are created along with the last one.
    if (!QFileInfo(m_path).isDir()) {
        logger.info(QStringLiteral("Creating directory: %1").arg(m_path));
        ok = QDir().mkpath(m_path);
        if (!ok)
            logger.error(QStringLiteral("Could not create directory %1").arg(m_path));
    }
    // The short circuit skips the opener after a failed mkpath. An empty opener counts as a
    // failure, since calling an empty std::function throws.
    if (ok && !(m_opener && m_opener(m_path))) {
        logger.error(QStringLiteral("Could not open file location %1").arg(m_path));
        ok = false;
    }
    if (!ok)
        showZavorizErrorSnackbar(this, QStringLiteral("Error"), QStringLiteral("Could not open file location"));
}

void ZavorizClickablePath::copyPath()
{
    QGuiApplication::clipboard()->setText(m_path);
    showZavorizSuccessSnackbar(this, QStringLiteral("Copied"), QStringLiteral("Path copied to clipboard"));
}

void ZavorizClickablePath::paintEvent(QPaintEvent *)
{
    const ThemeColors &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintRoundedBox(p, rect(), 4, withOpacity(t.surfaceContainerHighest, 0.5), withOpacity(t.outline, 0.3), 1.0);
    const QFont labelFont = textFont(TextStyle::SmallLabel, 11, 500);
    const QFontMetrics lm(labelFont);
    const int lineHeight = std::max(lm.height(), 14);
    drawIconGlyph(p, QRectF(8, 8, 14, lineHeight), m_icon, t.primary, 14);
    p.setFont(labelFont);
    p.setPen(t.primary);
    // The text starts at 28, after the icon and a gap of 6, and stops 28 before the right edge. On
    // a card 300 wide it ends at 272, and the trailing icon starts at 280.
    p.drawText(QRect(8 + 14 + 6, 8, width() - 56, lineHeight), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    drawIconGlyph(p, QRectF(width() - 8 - 12, 8, 12, lineHeight), materialIcon(u"open_in_new"), withOpacity(t.primary, 0.7), 12);

    QFont pathFont = monoFont(12);
    pathFont.setUnderline(true);
    p.setFont(pathFont);
    const QFontMetrics pm(pathFont);
    const int top = 8 + lineHeight + 4;
    const int w = width() - 16;
    // At most two lines, the second cut with an ellipsis.
    const QStringList lines = elidedLines(m_path, pathFont, w, 2);
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QRect(8, top + i * pm.height(), w, pm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   lines[i]);
}

void ZavorizClickablePath::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that took the press, even when the pointer has moved
    // away, so dragging off the card cancels the click.
    if (!rect().contains(event->position().toPoint()))
        return;
    if (event->button() == Qt::LeftButton) {
        openLocation();
    } else if (event->button() == Qt::RightButton) {
        // showMenu returns while the menu is still open, so the card may be gone when an entry is
        // chosen; the guarded pointer turns that into a no-op.
        QPointer<ZavorizClickablePath> self(this);
        const QPoint at = mapTo(window(), event->position().toPoint());
        showMenu(this,
                 {ZavorizMenuItem{materialIcon(u"content_copy"), QStringLiteral("Copy to clipboard"),
                                  [self] {
                                      if (self)
                                          self->copyPath();
                                  }},
                  ZavorizMenuItem{m_icon, QStringLiteral("Open in file explorer"),
                                  [self] {
                                      if (self)
                                          self->openLocation();
                                  }}},
                 at);
    }
}

ZavorizConstrainedFrame::ZavorizConstrainedFrame(QWidget *content, QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The inner widget follows the viewport's width, which the centring relies on.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget(scroll);
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(8, 8, 8, 8);
    row->addStretch(1);
    // The 1 : 100 : 1 stretch gives the content nearly the whole row until it reaches this
    // maximum; the side stretches then share what is left. With 1200 between the margins, the
    // content gets 800 and each side 200.
    content->setMaximumWidth(800);
    row->addWidget(content, 100, Qt::AlignTop);
    row->addStretch(1);
    // QScrollArea needs the inner widget's layout to be in place before this call.
    scroll->setWidget(inner);
    outer->addWidget(scroll);
}

}  // namespace zavoriz

#include "moc_zavoriz_clickable_path.cpp"
