#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace zavoriz {

class DataAccessNotice;

// The notice at the top of the home page while the athlete's data cannot be reached: why (the
// custom folder, shown apart in the monospaced face, and the database's own error), what to do
// ("Use Default Location", "Re-Select Folder"), and, once the storage setting was changed, that
// the app must be restarted. Hidden while there is nothing to tell. Draws the notice's state and
// passes the two actions to it. UI thread.
class DataAccessBanner final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit DataAccessBanner(DataAccessNotice *notice, QWidget *parent = nullptr);

    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();

    QPointer<DataAccessNotice> m_notice;
    QVBoxLayout *m_column = nullptr;
};

} // namespace zavoriz
