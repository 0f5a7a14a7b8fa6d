// Speed as the program shows and reports it: receivers send knots, users read km/h.
#pragma once

// The receivers this program was made for were calibrated against 1.86, not 1.852: the figure
// its users have always read, on the status view and in the engine's report alike.
inline constexpr double kKmhPerKnot = 1.86;
