#include "console/platform/emulated_pc.h"
