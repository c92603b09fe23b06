#pragma once

#include <QColor>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "common_components/theme/views/application_theme.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace zavoriz {

// Cancel is an outlined button, Text a plain text button (for a dismissal drawn without a frame).
enum class ZavorizDialogActionStyle { Primary, Destructive, Cancel, Text };

// One button of a dialog: pressing it closes the dialog with its value (nothing when absent).
// onPress, when set, decides instead: it may change the value and returns false to keep the
// dialog open (the number entry uses it for invalid input).
struct ZavorizDialogAction {
    QString label;
    std::optional<QVariant> value;
    ZavorizDialogActionStyle style = ZavorizDialogActionStyle::Primary;
    std::function<bool(std::optional<QVariant> &value)> onPress;
};

// The heights, as fractions of the window's, between which the user drags a bottom sheet by its
// handle, and the one it opens at.
struct ZavorizSheetHeights {
    double initial = 0.7;
    double minimum = 0.5;
    double maximum = 0.95;
};

struct ZavorizDialogOptions {
    QString title;
    QString message;
    QList<ZavorizDialogAction> actions;
    std::optional<QColor> barrierColor;
    bool barrierDismissible = true;
    std::optional<int> maxWidth;  // desktop kit dialog; 800 when absent
    std::optional<int> maxHeight; // mobile dialog and sheet; 80 % of the window when absent
    bool useBottomSheet = false;  // mobile only
    bool useKitDialog = true;     // desktop only
    // Mobile sheet: draggable between these heights (its height no longer follows its content).
    std::optional<ZavorizSheetHeights> draggableSheet;
    bool closeButton = false; // mobile sheet: a close button beside the title
    // Desktop plain dialog: the panel fills the window but for this many pixels at every edge.
    std::optional<int> windowInset;
};

// The forms a dialog takes, chosen by window size and options.
enum class ZavorizDialogForm {
    DesktopAlert,
    DesktopPlain,
    DesktopKit,
    MobileBottomSheet,
    MobileAlert,
    MobileContent
};

// The one entry point for modal dialogs. A dialog is an overlay over its window (a barrier
// and a panel): centred on a desktop-size window, a dialog or bottom sheet below 850 pixels.
// Every operation returns a future that completes when the dialog closes: with the value of
// the action that closed it, or with nothing when it was dismissed (barrier click, Escape,
// window closed). UI thread only.
class ZavorizDialog final : public QWidget, public KitControl {
    Q_OBJECT
public:
    using Result = std::optional<QVariant>;

    // The room the desktop kit dialog's panel keeps on each side of its title, content and
    // actions: a content that fills a panel of width W is W - 2 * desktopKitPadding wide.
    static constexpr int desktopKitPadding = 24;

    static ZavorizDialogForm chooseForm(bool mobile, bool emptyContent, const ZavorizDialogOptions &options);

    // content: the body; nullptr stands for an empty content (the alert forms). The dialog
    // takes ownership of it.
    static QFuture<Result> show(QWidget *content, QWidget *context, ZavorizDialogOptions options = {});
    static QFuture<Result> alert(QWidget *context, const QString &title, const QString &message,
                                 QList<ZavorizDialogAction> actions);
    static QFuture<std::optional<bool>> confirm(QWidget *context, const QString &title,
                                                const QString &message, const QString &confirmLabel);
    static QFuture<std::optional<bool>> confirmDestructive(QWidget *context, const QString &title,
                                                           const QString &message,
                                                           const QString &confirmLabel);
    static QFuture<std::optional<int>> showNumberPicker(QWidget *context, int initialValue, int maximum,
                                                        int minimum, const QString &unit,
                                                        const QString &title);
    // One row per item: the builder's widget, with a check icon on the selected item's row.
    static QFuture<Result> showPicker(QWidget *context, const QString &title, const QList<QVariant> &items,
                                      const std::optional<QVariant> &selected,
                                      const std::function<QWidget *(const QVariant &)> &itemBuilder);
    // A bottom sheet of labelled rows; the row equal to the selected item is marked.
    static QFuture<Result> showPickerWithLabel(QWidget *context,
                                               const std::function<QString(const QVariant &)> &itemLabel,
                                               const QString &title, const std::optional<QVariant> &selected,
                                               const QList<QVariant> &items);

    // The newest open dialog over the context's window, or nullptr.
    static ZavorizDialog *topmost(QWidget *context);
    // The dialog whose content holds the widget, or nullptr.
    static ZavorizDialog *containing(QWidget *widget);
    // The content in full screen: 32 from every window edge, 16 of space inside, a row with a
    // close button ("Close") at its right end and 16 below it the content filling the rest.
    // The frame round the content is named frameName.
    static QFuture<Result> showFullScreen(QWidget *content, QWidget *context, const QString &frameName);

    ~ZavorizDialog() override;

    ZavorizDialogForm form() const { return m_form; }
    const QString &title() const { return m_options.title; }
    QWidget *panel() const { return m_panel; }
    QWidget *content() const { return m_content; }
    QList<QAbstractButton *> actionButtons() const { return m_actionButtons; }
    QFuture<Result> future() const;

    // A draggable sheet's height as a fraction of the window's; moving its handle by dy pixels
    // (down is positive) changes it within its limits.
    double sheetHeightFraction() const { return m_sheetFraction; }
    void dragSheetBy(int dy);

    void finish(const Result &result); // closes with a result
    void dismiss();                    // closes with nothing

    // Repaints the barrier and panel in the current theme (the labels restyle themselves).
    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ZavorizDialog(QWidget *window, QWidget *content, ZavorizDialogOptions options, ZavorizDialogForm form);
    static ZavorizDialog *open(QWidget *content, QWidget *context, ZavorizDialogOptions options,
                               std::optional<ZavorizDialogForm> forcedForm = std::nullopt);
    void build();
    QWidget *buildActionRow(bool mobileButtons);
    void layoutPanel();
    bool moveFocusWithin(bool forward);
    bool ownsFocusFor(QObject *watched) const;

    struct State;
    std::shared_ptr<State> m_state;
    QWidget *m_window;
    QWidget *m_content;
    QWidget *m_panel = nullptr;
    ZavorizDialogOptions m_options;
    ZavorizDialogForm m_form;
    QList<QAbstractButton *> m_actionButtons;
    // The control that had the keyboard focus when the dialog opened; it gets it back on close.
    QPointer<QWidget> m_returnFocus;
    bool m_finished = false;
    bool m_relayoutPending = false;
    // What the content and the panel last asked for (size hints, the content's height at its
    // width): a layout request that changes neither leaves the panel where it is.
    std::array<QSize, 2> wantedSizes() const;
    std::array<QSize, 2> m_wantedSizes;
    double m_sheetFraction = 0.0;
    // The top of a centred panel once the user has seen it, and the size it was placed in: a
    // content that grows or shrinks then keeps the panel's top, so the controls under the
    // pointer stay put; a new window size centres it again.
    std::optional<int> m_seenTop;
    QSize m_seenIn;
};

} // namespace zavoriz
