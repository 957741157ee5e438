#pragma once

#include <cstddef>
#include <functional>

// Runs run(nPart) for every part in [0, nParts), several at once on threads
// of their own (at most eight, fewer when the system gives no more), the
// calling thread taking its share. Each part writes only its own results.
// A failure of any part, a stop included, is thrown here once all have
// ended: the first in part order.
void RunParts(std::size_t nParts, const std::function<void(std::size_t)>& run);
