#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QChar>
#include <QString>
#include <QWidget>

#include <functional>

namespace zavoriz {

// A folder path card: a click opens the folder in the file manager (creating it first when
// missing); a right click offers "Copy to clipboard" and "Open in file explorer". UI thread.
class ZavorizClickablePath final : public QWidget, public KitControl {
    Q_OBJECT
public:
    // Opens a local folder; replaceable for tests. Returns false on failure.
    using FolderOpener = std::function<bool(const QString &path)>;

    ZavorizClickablePath(const QString &label, const QString &directoryPath, QChar icon, QWidget *parent = nullptr);

    void setFolderOpener(FolderOpener opener) { m_opener = std::move(opener); }
    void openLocation();
    void copyPath();

    QSize sizeHint() const override;
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_label;
    QString m_path;
    QChar m_icon;
    FolderOpener m_opener;
};

// A vertical scroll view that keeps its content centred and at most 800 wide, padded 8.
class ZavorizConstrainedFrame final : public QWidget {
    Q_OBJECT
public:
    explicit ZavorizConstrainedFrame(QWidget *content, QWidget *parent = nullptr);
};

}  // namespace zavoriz
