#pragma once

#include "platform/Result.h"
#include "store/StoreError.h"

namespace lumarel {

// A value or the StoreError that prevented it.
template <typename T> using StoreResult = Result<T, StoreError>;

} // namespace lumarel
