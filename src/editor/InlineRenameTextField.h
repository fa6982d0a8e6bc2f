#pragma once

#include "editor/SelectAllOnAppearField.h"

namespace lumarel {

// The field that takes the place of an item row's title while the item is renamed. Return, Tab and
// Backtab commit, Escape cancels; focus moving elsewhere does neither, and the field stays.
class InlineRenameTextField : public SelectAllOnAppearField
{
    Q_OBJECT
public:
    explicit InlineRenameTextField(QWidget* parent = nullptr);

Q_SIGNALS:
    void committed();
    void cancelled();

protected:
    bool event(QEvent* event) override;
};

} // namespace lumarel
