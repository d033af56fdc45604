// Planted: the keys reaching up to the calendar, and ncurses outside its rooms.
#pragma once
#include "calendar/calendar.h"
