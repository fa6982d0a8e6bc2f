#include "launcher/MenuActionTarget.h"

#include <QThread>

namespace lumarel {

MenuActionTarget::MenuActionTarget(std::function<void()> actionBlock)
    : m_actionBlock(std::move(actionBlock))
{ }

std::shared_ptr<MenuActionTarget> MenuActionTarget::make(std::function<void()> actionBlock)
{
    return std::shared_ptr<MenuActionTarget>(
        new MenuActionTarget(std::move(actionBlock)), [](MenuActionTarget* target) {
            if (QThread::currentThread() == target->thread())
                delete target;
            else
                target->deleteLater();
        });
}

void MenuActionTarget::performAction()
{
    if (m_actionBlock)
        m_actionBlock();
}

} // namespace lumarel
