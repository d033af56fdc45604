#include "video/video.h"
