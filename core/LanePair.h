#pragma once

namespace gentrans {

// Two doubles side by side: two independent quantities computed together, lane by lane (two
// systems eliminated at once, two quotients in one division). Every lane sees exactly the
// operation of the scalar code, so each gives the scalar bits.
using LanePair = double __attribute__((vector_size(16)));

}  // namespace gentrans
