/*
 * Builds the run's scalar constants only to learn their faults, discarding the values.
 */
#include "model/GeneratorLaneDerivative.h"

namespace gentrans {

bool GeneratorFitsLane(const ModelConstantsRecord& constants) {
    int faults = 0;
    GeneratorConstantsFrom(constants, faults);
    return faults == 0;
}

}  // namespace gentrans
