#pragma once

#include <QFuture>
#include <QString>
#include <QValidator>
#include <QWidget>

#include <functional>
#include <optional>

namespace zavoriz {

class KitButton;
class KitTextField;

// Asks "Are you sure you want to delete this dashboard? This action cannot be undone." and runs
// the confirm action on "Delete" only. UI thread.
class DashboardDeleteDialog final {
public:
    static QFuture<void> show(QWidget *context, std::function<void()> onConfirm);
};

// "Rename Dashboard": a "Dashboard Name" field (slashes and backslashes cannot be typed or
// pasted) with "Cancel" and "Rename"; the rename action runs with the trimmed new name when it
// is neither blank nor the present name. UI thread.
class DashboardRenameDialog final {
public:
    static QFuture<void> show(QWidget *context, const QString &presentName,
                              std::function<void(const QString &)> onRename);
    // The name to rename to from what the field holds, or none.
    static std::optional<QString> renameTarget(const QString &presentName, const QString &typed);
};

// The body of the rename dialog: the "Dashboard Name" field with "Cancel" and "Rename"; Enter
// renames too. Closes the kit dialog around it. UI thread.
class DashboardRenameForm final : public QWidget {
    Q_OBJECT
public:
    DashboardRenameForm(const QString &presentName, std::function<void(const QString &)> onRename,
                        QWidget *parent = nullptr);

    KitTextField *field() const { return m_field; }
    KitButton *renameButton() const { return m_rename; }

    void rename();

private:
    void close();

    QString m_presentName;
    std::function<void(const QString &)> m_onRename;
    KitTextField *m_field = nullptr;
    KitButton *m_rename = nullptr;
};

// The body of the delete confirmation with "Cancel" and "Delete", for the command palette's
// dialog. UI thread.
class DashboardDeleteForm final : public QWidget {
    Q_OBJECT
public:
    explicit DashboardDeleteForm(std::function<void()> onConfirm, QWidget *parent = nullptr);
};

// Drops every slash and backslash from what is typed or pasted.
class DashboardNameValidator final : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &position) const override;
    void fixup(QString &input) const override;
};

} // namespace zavoriz
