// Direct video output: display detection, text at the cursor, screen blocks.
#pragma once
