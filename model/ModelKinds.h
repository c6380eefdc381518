#pragma once

namespace gentrans {

enum class ProblemType : int { RlcCircuit = 0, LinearGenerator = 1, NonlinearGenerator = 2 };

// Which right-hand side a prepared model integrates.
enum class DerivativeKind { None, Rlc, LinearGenerator, NonlinearGenerator };

}  // namespace gentrans
