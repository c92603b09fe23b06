#include "training/import/views/import_result_dialog.h"

#include "common_components/views/details_page_parts.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "training/import/manual_import_controller.h"
#include "utils/then_in.h"

#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

namespace {

QString outcomeWord(FileImportOutcome::Result result)
{
    switch (result) {
    case FileImportOutcome::Result::Saved:
        return QStringLiteral("Stored");
    case FileImportOutcome::Result::Replaced:
        return QStringLiteral("Replaced");
    case FileImportOutcome::Result::AlreadyStored:
        return QStringLiteral("Already stored");
    case FileImportOutcome::Result::Skipped:
        return QStringLiteral("Skipped");
    case FileImportOutcome::Result::Failed:
        break;
    }
    return QStringLiteral("Refused");
}

// A widget of that object name laid out by a new layout without margins; the layout.
template <typename Layout> Layout *laidOutPart(const QString &objectName, int spacing, QWidget *parent)
{
    auto *part = new QWidget(parent);
    part->setObjectName(objectName);
    auto *layout = new Layout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The counts, one kind a row: how many files, then what became of them.
QWidget *countsOf(const ImportSummary &summary, QWidget *parent)
{
    auto *grid = laidOutPart<QGridLayout>(QStringLiteral("importResultCounts"), 6, parent);
    QWidget *counts = grid->parentWidget();
    const std::pair<int, QString> rows[] = {
        {summary.stored, QStringLiteral("Stored")},
        {summary.replaced, QStringLiteral("Replaced a stored copy with a fuller one")},
        {summary.alreadyStored, QStringLiteral("Already stored")},
        {summary.skipped, QStringLiteral("Skipped: not a recorded activity")},
        {summary.refused, QStringLiteral("Refused: damaged or unreadable")},
    };
    int row = 0;
    for (const auto &[count, what] : rows) {
        QLabel *number = detailsLabel(QString::number(count), TextStyle::MediumBody, counts, 600);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QLabel *label = detailsLabel(what, TextStyle::MediumBody, counts);
        label->setWordWrap(true);
        if (count == 0) {
            dimDetailsLabel(number, 0.5);
            dimDetailsLabel(label, 0.5);
        }
        grid->addWidget(number, row, 0);
        grid->addWidget(label, row, 1);
        ++row;
    }
    grid->setHorizontalSpacing(16);
    grid->setColumnStretch(1, 1);
    return counts;
}

// The files with something to say: name and outcome, and below them the reason.
QWidget *filesOf(const ImportSummary &summary, QWidget *parent)
{
    auto *column = laidOutPart<QVBoxLayout>(QStringLiteral("importResultFiles"), 10, parent);
    QWidget *files = column->parentWidget();
    for (const ImportSummary::File &file : summary.files) {
        auto *lines = laidOutPart<QVBoxLayout>(QStringLiteral("importResultFile"), 2, files);
        QWidget *entry = lines->parentWidget();
        entry->setProperty("fileName", file.name);
        entry->setToolTip(file.path);
        lines->addWidget(detailsLabel(file.name + QStringLiteral(" · ") + outcomeWord(file.result),
                                      TextStyle::SmallTitle, entry, 600));
        QLabel *reason = detailsLabel(file.reason, TextStyle::SmallBody, entry);
        reason->setObjectName(QStringLiteral("importResultReason"));
        reason->setWordWrap(true);
        dimDetailsLabel(reason, 0.8);
        lines->addWidget(reason);
        column->addWidget(entry);
    }
    return files;
}

// The dialog's content: it asks for the room of a scroll bar beside its least width, so a list
// taller than the window scrolls down without a scroll bar across.
class ResultContent final : public QWidget {
public:
    QSize sizeHint() const override
    {
        QSize hint = QWidget::sizeHint();
        hint.setWidth(
            std::max(hint.width(), minimumWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
        return hint;
    }
};

} // namespace

QFuture<void> showImportResult(QWidget *context, const ImportSummary &summary)
{
    auto *content = new ResultContent;
    content->setObjectName(QStringLiteral("importResult"));
    // Wide enough for a reason on one or two lines, within a small window.
    content->setMinimumWidth(std::min(480, context->window()->width() - 120));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QLabel *text = detailsLabel(summary.text(), TextStyle::MediumTitle, content);
    text->setObjectName(QStringLiteral("importResultText"));
    text->setWordWrap(true);
    column->addWidget(text);
    column->addWidget(countsOf(summary, content));
    if (!summary.files.empty()) {
        QWidget *files = filesOf(summary, content);
        files->hide();
        // Only the files with a note are listed, so the button counts those: "Show files (2)"
        // under "11 stored" read as if nine files had gone missing.
        const qsizetype noted = qsizetype(summary.files.size());
        const QString show = noted == 1 ? QStringLiteral("Show 1 file with a note")
                                        : QStringLiteral("Show %1 files with notes").arg(noted);
        auto *toggle = new ZavorizTextButton(show, {}, content);
        toggle->setObjectName(QStringLiteral("importResultShowFiles"));
        toggle->setPressHandler([toggle, files, show] {
            files->setVisible(!files->isVisible());
            toggle->setText(files->isVisible() ? QStringLiteral("Hide files") : show);
        });
        column->addWidget(toggle, 0, Qt::AlignLeft);
        column->addWidget(files);
    }
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Import finished");
    options.maxWidth = 560;
    options.actions = {ZavorizDialogAction{.label = QStringLiteral("Close"), .value = QVariant(true)}};
    return andThen(ZavorizDialog::show(content, context, std::move(options)), [](ZavorizDialog::Result) {});
}

} // namespace zavoriz
