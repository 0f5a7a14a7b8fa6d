// Which of the two programs this translation unit is built for.
//
// Every library is compiled once per program with ORBISK_POCKETPC set to 0 (desktop, 8-bit
// calls) or 1 (Pocket PC, UTF-16 calls). Code asks `if constexpr (kPocketPc)`; the preprocessor
// is kept for the few places where the two record layouts really differ.
#pragma once

#ifndef ORBISK_POCKETPC
#error "ORBISK_POCKETPC must be defined to 0 (desktop) or 1 (Pocket PC) by the build"
#endif

inline constexpr bool kPocketPc = ORBISK_POCKETPC != 0;
inline constexpr bool kDesktop = !kPocketPc;
