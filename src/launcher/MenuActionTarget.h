#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace lumarel {

// One menu entry's work as a closure, for an entry that sends its action to a target object. Entries
// do not own their targets; `MenuActionTargetStorage` keeps them alive while their menu is shown.
class MenuActionTarget final : public QObject
{
    Q_OBJECT
public:
    explicit MenuActionTarget(std::function<void()> actionBlock);

    // A target whose last owner may let go of it on any thread: it is always destroyed on its own.
    static std::shared_ptr<MenuActionTarget> make(std::function<void()> actionBlock);

public Q_SLOTS:
    // Runs the closure; the sender is ignored.
    void performAction();

private:
    std::function<void()> m_actionBlock;
};

} // namespace lumarel
