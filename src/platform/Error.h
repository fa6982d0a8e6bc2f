#pragma once

#include "base/Error.h"
