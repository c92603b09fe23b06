#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLabel;

namespace zavoriz {

// Keeps a label showing its text cut in the middle with an ellipsis to the label's own width, so
// a long path never widens its row and is never clipped mid-letter. `decorate` turns the shown
// text into the label's text (a link, say); plain text when none. Belongs to the label; UI thread.
class MiddleElider final : public QObject {
public:
    using Decorate = std::function<QString(const QString &shown)>;

    MiddleElider(QLabel *label, QString text, Decorate decorate = {});

    void setText(QString text);
    // Shows the text again (after a change of theme, say, that the decoration reads).
    void refresh();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_label;
    QString m_text;
    Decorate m_decorate;
};

} // namespace zavoriz
