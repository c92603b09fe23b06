#pragma once

#include "custom_metrics/file_custom_metric_repository.h"

#include <QDir>
#include <QFile>
#include <QFuture>

#include <atomic>

namespace zavoriz::testing {

// Another program writing over the scripts file in `directory` while a save runs. The metric
// store asks for its directory while a script's save creates the script's metric, after the
// scripts file was written and before it is read back: once armed, that ask writes `spoiled` over
// the file, one time.
struct ScriptsFileSpoiler {
    ScriptsFileSpoiler(const QString &directory, QByteArray spoiled)
        : path(QDir(directory).filePath(QStringLiteral("custom_scripts.json"))),
          metrics([this, directory, spoiled = std::move(spoiled)] {
              if (armed.exchange(false)) {
                  QFile f(path);
                  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                      f.write(spoiled);
              }
              return QtFuture::makeReadyFuture(directory);
          })
    {
    }

    const QString path;
    std::atomic<bool> armed = false;
    FileCustomMetricRepository metrics;
};

} // namespace zavoriz::testing
