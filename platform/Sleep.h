#pragma once

// Suspends the calling thread for that many milliseconds (none for 0 or less).
void SleepMilliseconds(int milliseconds);

// Windows sleeps in ticks of the system timer, about 15.6 ms unless a program
// asks for a finer one: a sleep of 1 to 5 ms would last a whole tick. Whoever
// paces something in such sleeps asks for 1 ms while it does (true) and gives
// it back as soon as it waits for anything else (false), since a fine timer
// costs the whole system power. The calls pair up: one false for each true.
// Elsewhere a sleep lasts what it asks for, and this does nothing.
void UseFineTimer(bool fine);
