#pragma once

#include "search/GrepSearchResult.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>
#include <QUuid>

#include <memory>
#include <optional>

namespace lumarel {

class GrepSearchSession;

// The session's results grouped by file: one top-level row per file, in the order in which files
// first produced a result, its results below it in session order. Follows the session as it grows.
class GrepSearchResultModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role
    {
        ResultIdRole = Qt::UserRole + 1,
        FileUrlRole,
        LineNumberRole,
        PreviewRole,
        IsGroupRole,
    };

    explicit GrepSearchResultModel(std::shared_ptr<GrepSearchSession> session, QObject* parent = nullptr);

    struct Group
    {
        QUrl fileURL;
        QList<GrepSearchResult> results;
    };
    // Every group with its results whole (their previews made now), for copying.
    QList<Group> groups() const;
    // The result a row shows; none for a file row.
    std::optional<GrepSearchResult> resultAt(const QModelIndex& index) const;
    QModelIndex indexOfResult(const QUuid& id) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The plain text of "Copy Results".
    static QString copyText(const QList<Group>& groups);

private:
    void sync();

    // The session's results are not copied: a group lists the indexes of its results in the session.
    struct Rows
    {
        QUrl fileURL;
        QList<qsizetype> results;
    };
    qsizetype resultIndex(const QModelIndex& index) const;

    std::shared_ptr<GrepSearchSession> m_session;
    QList<Rows> m_groups;
    QHash<QString, int> m_groupByPath;
    qsizetype m_lastFile = -1; // the session's file index of the last result taken, and its group
    int m_lastGroup = -1;
    qsizetype m_seen = 0;
};

} // namespace lumarel
