#pragma once

// Suspends the calling thread for that many milliseconds (none for 0 or less).
void SleepMilliseconds(int milliseconds);
