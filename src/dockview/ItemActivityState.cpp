/*
 * Keeps a replaceable static pointer to the state in use; while it is null, shared() falls back to
 * one lazily created instance that is never deleted.
 */
#include "dockview/ItemActivityState.h"

namespace lumarel {

namespace {

ItemActivityState*& installed()
{
    static ItemActivityState* state = nullptr;
    return state;
}

ItemActivityState& none()
{
    static auto* state = new ItemActivityState;
    return *state;
}

} // namespace

ItemActivityState& ItemActivityState::shared()
{
    return installed() ? *installed() : none();
}

void ItemActivityState::setShared(ItemActivityState* state)
{
    installed() = state;
}

} // namespace lumarel
