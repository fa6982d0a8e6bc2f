#pragma once

#include <QWidget>

class QLabel;

namespace lumarel {

class SettingsStore;

// The read-only "Apple Dock Edge" row: the edge the desktop's own dock holds, reserved for it.
class AppleDockEdgeRow : public QWidget
{
    Q_OBJECT
public:
    explicit AppleDockEdgeRow(SettingsStore& store, QWidget* parent = nullptr);

    QLabel* edgeLabel() const { return m_edgeLabel; }

private:
    void refresh();

    SettingsStore& m_store;
    QLabel* m_edgeLabel = nullptr;
};

} // namespace lumarel
