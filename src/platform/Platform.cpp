// SPDX-License-Identifier: MIT
#include "platform/Platform.h"
