#include "search/ui/GrepSearchResultModel.h"

#include "search/GrepSearchSession.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace lumarel {

namespace {

// Internal ids: 0 for file rows, group index + 1 for the results below a group.
constexpr quintptr fileRowId = 0;

} // namespace

GrepSearchResultModel::GrepSearchResultModel(std::shared_ptr<GrepSearchSession> session, QObject* parent)
    : QAbstractItemModel(parent)
    , m_session(std::move(session))
{
    connect(m_session.get(), &GrepSearchSession::resultsChanged, this, &GrepSearchResultModel::sync);
    sync();
}

void GrepSearchResultModel::sync()
{
    const GrepSearchResults& results = m_session->results();
    // Results are only ever appended; take what is new.
    for (; m_seen < results.size(); ++m_seen) {
        const qsizetype file = results.fileIndex(m_seen);
        if (file != m_lastFile) {
            const QString path = results.filePath(m_seen);
            auto found = m_groupByPath.constFind(path);
            if (found == m_groupByPath.cend()) {
                const int row = int(m_groups.size());
                beginInsertRows({}, row, row);
                m_groups.append({QUrl::fromLocalFile(path), {}});
                m_groupByPath.insert(path, row);
                endInsertRows();
                found = m_groupByPath.constFind(path);
            }
            m_lastFile = file;
            m_lastGroup = *found;
        }
        const int row = int(m_groups[m_lastGroup].results.size());
        beginInsertRows(index(m_lastGroup, 0), row, row);
        m_groups[m_lastGroup].results.append(m_seen);
        endInsertRows();
    }
}

QList<GrepSearchResultModel::Group> GrepSearchResultModel::groups() const
{
    const GrepSearchResults& results = m_session->results();
    QList<Group> groups;
    groups.reserve(m_groups.size());
    for (const Rows& rows : m_groups) {
        Group group {rows.fileURL, {}};
        group.results.reserve(rows.results.size());
        for (const qsizetype i : rows.results)
            group.results.append(results.at(i));
        groups.append(std::move(group));
    }
    return groups;
}

qsizetype GrepSearchResultModel::resultIndex(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == fileRowId)
        return -1;
    return m_groups.at(int(index.internalId() - 1)).results.at(index.row());
}

std::optional<GrepSearchResult> GrepSearchResultModel::resultAt(const QModelIndex& index) const
{
    const qsizetype i = resultIndex(index);
    if (i < 0)
        return std::nullopt;
    return m_session->results().at(i);
}

QModelIndex GrepSearchResultModel::indexOfResult(const QUuid& id) const
{
    const GrepSearchResults& results = m_session->results();
    for (int g = 0; g < m_groups.size(); ++g) {
        for (int r = 0; r < m_groups[g].results.size(); ++r) {
            if (results.id(m_groups[g].results[r]) == id)
                return createIndex(r, 0, quintptr(g + 1));
        }
    }
    return {};
}

QModelIndex GrepSearchResultModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_groups.size() ? createIndex(row, 0, fileRowId) : QModelIndex();
    if (parent.internalId() != fileRowId || parent.row() >= m_groups.size())
        return {};
    if (row >= m_groups[parent.row()].results.size())
        return {};
    return createIndex(row, 0, quintptr(parent.row() + 1));
}

QModelIndex GrepSearchResultModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == fileRowId)
        return {};
    return createIndex(int(child.internalId() - 1), 0, fileRowId);
}

int GrepSearchResultModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_groups.size());
    if (parent.internalId() != fileRowId)
        return 0;
    return int(m_groups[parent.row()].results.size());
}

int GrepSearchResultModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant GrepSearchResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.internalId() == fileRowId) {
        const Rows& group = m_groups.at(index.row());
        const QString path = group.fileURL.toLocalFile();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QFileInfo(path).fileName() + QLatin1Char('\n') + path;
        case Qt::ToolTipRole:
            return QCoreApplication::translate("GrepSearchResultWindow", "Open File");
        case FileUrlRole:
            return group.fileURL;
        case IsGroupRole:
            return true;
        default:
            return {};
        }
    }
    const GrepSearchResults& results = m_session->results();
    const qsizetype i = resultIndex(index);
    const qint64 lineNumber = results.lineNumber(i);
    const QString label = lineNumber < 1
        ? QCoreApplication::translate("GrepSearchResultWindow", "Name match")
        : QCoreApplication::translate("GrepSearchResultWindow", "Line %1").arg(lineNumber);
    switch (role) {
    case Qt::DisplayRole:
        return label;
    case Qt::AccessibleTextRole:
        return label + QLatin1Char('\n') + results.preview(i);
    case ResultIdRole:
        return results.id(i);
    case FileUrlRole:
        return results.fileURL(i);
    case LineNumberRole:
        return lineNumber;
    case PreviewRole: {
        // Made from the file as the row is shown.
        const QString preview = results.preview(i);
        return preview.isEmpty() ? QStringLiteral(" ") : preview;
    }
    case IsGroupRole:
        return false;
    default:
        return {};
    }
}

QString GrepSearchResultModel::copyText(const QList<Group>& groups)
{
    QStringList blocks;
    for (const Group& group : groups) {
        QStringList lines {group.fileURL.toLocalFile()};
        for (const GrepSearchResult& result : group.results) {
            lines.append(result.lineNumber > 0 ? QStringLiteral("\tLine %1:").arg(result.lineNumber)
                                               : QStringLiteral("\tName match:"));
            for (const QString& line : result.preview.split(QLatin1Char('\n'))) {
                if (line.startsWith(QLatin1String("> ")))
                    lines.append(QStringLiteral("\t\t> ") + line.mid(2));
                else if (line.startsWith(QLatin1String("  ")))
                    lines.append(QStringLiteral("\t\t\t") + line.mid(2));
                else
                    lines.append(QStringLiteral("\t\t\t") + line);
            }
        }
        blocks.append(lines.join(QLatin1Char('\n')));
    }
    return blocks.join(QStringLiteral("\n\n"));
}

} // namespace lumarel
