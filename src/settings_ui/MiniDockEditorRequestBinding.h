#pragma once

#include "settings_ui/MiniDockEditorRequest.h"

#include <QObject>

#include <optional>

namespace lumarel {

// The settings view's pending editor request, shared with the editor it hosts: the view stores a
// request, the editor takes it once and clears it.
class MiniDockEditorRequestBinding : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<MiniDockEditorRequest>& value() const { return m_value; }
    void setValue(const std::optional<MiniDockEditorRequest>& value);

Q_SIGNALS:
    // Emitted when the request's id changes (a new request, or the request taken).
    void requestIDChanged();

private:
    std::optional<MiniDockEditorRequest> m_value;
};

} // namespace lumarel
