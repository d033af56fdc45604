// Planted: the screen reaching up to the program.
#pragma once
#include "driver/year_sheet.h"
