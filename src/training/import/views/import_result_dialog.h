#pragma once

#include <QFuture>

class QWidget;

namespace zavoriz {

struct ImportSummary;

// The result of an import of several files, as a dialog over the context's window: one line per
// kind of outcome with its count, and behind "Show <n> files with notes" the files with something to say,
// each with its reason. Completes when the athlete closes it. UI thread.
QFuture<void> showImportResult(QWidget *context, const ImportSummary &summary);

} // namespace zavoriz
