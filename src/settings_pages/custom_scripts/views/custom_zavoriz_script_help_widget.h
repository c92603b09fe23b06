#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace zavoriz {

class CustomCodeBlock;

// The scripting help: the fixed help text rendered from Markdown on the page background, its
// code blocks in boxes with a "Copy code" button. No state of its own. UI thread.
class CustomZavorizScriptHelpWidget final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit CustomZavorizScriptHelpWidget(QWidget *parent = nullptr);

    QList<QLabel *> textBlocks() const;
    QList<CustomCodeBlock *> codeBlocks() const;

    void refreshKitStyle() override { build(); }

private:
    void build();

    QVBoxLayout *m_content = nullptr;
};

}  // namespace zavoriz
