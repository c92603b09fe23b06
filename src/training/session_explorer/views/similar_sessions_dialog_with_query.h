#pragma once

#include "tags/tag_model.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace zavoriz {

class SimilarSessionsDialogView;
class ZavorizDatabase;

// The tags' "Tag Similar Sessions" panel over the sessions whose routes cluster with the given
// session's route; the list is empty ("No similar sessions found.") while the search runs and
// when it fails. UI thread.
class SimilarSessionsDialogWithQuery final : public QWidget {
    Q_OBJECT
public:
    SimilarSessionsDialogWithQuery(ZavorizDatabase &database, const QString &sessionId,
                                   std::vector<TagModel> tags, QWidget *parent = nullptr);
    // Uses the registry's database.
    SimilarSessionsDialogWithQuery(const QString &sessionId, std::vector<TagModel> tags,
                                   QWidget *parent = nullptr);

    SimilarSessionsDialogView *view() const { return m_view; }
    bool isSearching() const { return m_searching; }

signals:
    void searchFinished();

private:
    SimilarSessionsDialogView *m_view;
    bool m_searching = true;
};

} // namespace zavoriz
