#include "console/text_value.h"
