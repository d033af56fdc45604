// Planted: ncurses in the host.
#pragma once
#include <curses.h>
