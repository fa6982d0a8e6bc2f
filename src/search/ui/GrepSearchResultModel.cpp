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
    const QList<GrepSearchResult>& results = m_session->results();
    // Results are only ever appended; take what is new.
    for (; m_seen < results.size(); ++m_seen) {
        const GrepSearchResult& result = results.at(m_seen);
        const QString path = result.fileURL.toLocalFile();
        auto found = m_groupByPath.constFind(path);
        if (found == m_groupByPath.cend()) {
            const int row = int(m_groups.size());
            beginInsertRows({}, row, row);
            m_groups.append({result.fileURL, {}});
            m_groupByPath.insert(path, row);
            endInsertRows();
            found = m_groupByPath.constFind(path);
        }
        const int group = *found;
        const int row = int(m_groups[group].results.size());
        beginInsertRows(index(group, 0), row, row);
        m_groups[group].results.append(result);
        endInsertRows();
    }
}

const GrepSearchResult* GrepSearchResultModel::resultAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == fileRowId)
        return nullptr;
    const Group& group = m_groups.at(int(index.internalId() - 1));
    return &group.results.at(index.row());
}

QModelIndex GrepSearchResultModel::indexOfResult(const QUuid& id) const
{
    for (int g = 0; g < m_groups.size(); ++g) {
        for (int r = 0; r < m_groups[g].results.size(); ++r) {
            if (m_groups[g].results[r].id == id)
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
        const Group& group = m_groups.at(index.row());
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
    const GrepSearchResult* result = resultAt(index);
    const QString label = result->lineNumber < 1
        ? QCoreApplication::translate("GrepSearchResultWindow", "Name match")
        : QCoreApplication::translate("GrepSearchResultWindow", "Line %1").arg(result->lineNumber);
    switch (role) {
    case Qt::DisplayRole:
        return label;
    case Qt::AccessibleTextRole:
        return label + QLatin1Char('\n') + result->preview;
    case ResultIdRole:
        return result->id;
    case FileUrlRole:
        return result->fileURL;
    case LineNumberRole:
        return result->lineNumber;
    case PreviewRole:
        return result->preview.isEmpty() ? QStringLiteral(" ") : result->preview;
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
