#pragma once

#include "base/Result.h"
