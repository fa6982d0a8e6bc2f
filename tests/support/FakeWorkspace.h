/*
 * Keeps opened URLs and reveal requests in two separate lists, in call order, without touching the
 * desktop.
 */
#pragma once

#include "platform/Workspace.h"

namespace lumarel {

// Records what would have been opened or shown.
class FakeWorkspace final : public Workspace
{
public:
    FakeWorkspace() = default;

    bool openURL(const QUrl& url) override
    {
        // Logged before the result is chosen, so an open told to fail still appears in the list.
        m_opened.append(url);
        return m_openSucceeds;
    }
    // One entry per call, so the grouping of URLs is kept.
    void activateFileViewerSelectingURLs(const QList<QUrl>& urls) override { m_revealed.append(urls); }

    void setOpenSucceeds(bool succeeds) { m_openSucceeds = succeeds; }
    const QList<QUrl>& opened() const { return m_opened; }
    const QList<QList<QUrl>>& revealed() const { return m_revealed; }

private:
    bool m_openSucceeds = true;
    QList<QUrl> m_opened;
    QList<QList<QUrl>> m_revealed;
};

} // namespace lumarel
