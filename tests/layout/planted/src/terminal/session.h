// Planted: the terminal reaching up to the PC.
#pragma once
#include "pc/emulated_pc.h"
