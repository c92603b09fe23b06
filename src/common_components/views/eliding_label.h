#pragma once

#include <QLabel>
#include <QString>

namespace zavoriz {

// A one-line label that shortens its text with "…" where it has less room than the text needs,
// instead of cutting it or pushing its layout wider; the whole text is then its tooltip. It
// asks for the text's width and needs only a few characters. Plain text only. UI thread.
class ElidingLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(const QString &text = {}, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_text; }
    // The text as shown now (shortened or whole).
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateTooltip();

    QString m_text;
};

} // namespace zavoriz
