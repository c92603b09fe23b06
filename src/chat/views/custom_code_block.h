#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace zavoriz {

class ZavorizIconButton;

// A block of code in an answer: selectable monospace text in a rounded box, with a "Copy code"
// button in its top-right corner that puts the whole code on the clipboard. UI thread.
class CustomCodeBlock final : public QWidget {
    Q_OBJECT
public:
    explicit CustomCodeBlock(const QString &code, QWidget *parent = nullptr);

    const QString &code() const { return m_code; }
    ZavorizIconButton *copyButton() const { return m_copy; }
    QLabel *codeLabel() const { return m_label; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_code;
    QLabel *m_label;
    ZavorizIconButton *m_copy;
};

}  // namespace zavoriz
