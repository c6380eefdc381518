#pragma once

namespace gentrans {

// Marks the upper halves of the AVX registers clean, where the processor has AVX (checked at run
// time; elsewhere nothing happens). Code outside ours (Qt's start-up) can leave them dirty;
// then every switch between glibc's AVX-encoded cos/sincos and our SSE code pays a transition
// penalty and a run becomes several times slower. Called at the start of each integration.
void ClearUpperVectorRegisters();

// Whether the processor runs AVX instructions (a run-time test, answered once).
bool ProcessorHasAvx();

}  // namespace gentrans
