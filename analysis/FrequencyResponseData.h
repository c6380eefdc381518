#pragma once

#include <complex>
#include <string>
#include <string_view>
#include <vector>

#include "core/BoundedFileReader.h"

namespace gentrans {

// A measured standstill frequency response of one axis: the operational inductance L(jw) of the
// axis (p.u., = X at rated frequency) at each frequency and, for the d axis when measured, the
// armature-to-field transfer sG(jw) (the quantities of analysis/FrequencyResponse.h).
struct MeasuredFrequencyResponse {
    bool dAxis = true;
    std::vector<double> frequency;         // Hz, positive
    std::vector<std::complex<double>> L;   // Ld or Lq
    std::vector<std::complex<double>> sG;  // empty when not measured (always for q)
    std::vector<int> lines;                // the file's line of each frequency, for messages
};

// Text of a CSV, one frequency per row, magnitudes and phases (degrees). With a header row the
// columns are found by name (case-insensitive, as `gentrans-cli --ssfr --csv` writes them):
// frequency, Ld_magnitude, Ld_phase and optionally sG_magnitude, sG_phase for the d axis;
// frequency, Lq_magnitude, Lq_phase for the q axis; other columns are ignored. Without one (the
// first row all numbers) the columns are frequency, magnitude, phase and, for d, optionally the
// magnitude and phase of sG. The separator is the first row's first ';' or tab, else ','; with ';'
// or tab a decimal comma reads as a point. Blank lines and lines starting with '#' are skipped.
// Throws ReferenceFileError("<source>, line L, column C: …") for a missing column, a row of
// another number of fields, a field that is no finite number, a frequency or a magnitude that is
// not positive, more than 10000 frequencies, and a file without rows.
MeasuredFrequencyResponse ParseFrequencyResponseCsv(std::string_view text, const std::string& source, bool dAxis);
// The same from a file, within limits (64 MiB, 10 s without a byte from a pipe): throws
// ReferenceFileError naming the full path for a file that cannot be opened or read, one larger
// than the limit and a pipe that stalls.
MeasuredFrequencyResponse ReadFrequencyResponseCsv(const std::string& path, bool dAxis, const ReadLimits& limits = {});

}  // namespace gentrans
