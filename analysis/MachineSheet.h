#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/MachineFromStandard.h"

namespace gentrans {

// A machine as its maker or another program hands it over: a datasheet of standard parameters,
// or a round-rotor (GENROU) or salient-pole (GENSAL) record of a dynamic-data file.
enum class MachineForm { Datasheet, RoundRotorRecord, SalientPoleRecord };

// What the form gives; NaN where it gives nothing. Reactances and Ra in per unit of the rating,
// time constants and H in seconds, D in per unit torque per per-unit speed, Sn in VA, Un in V.
struct MachineSheet {
    MachineForm form = MachineForm::Datasheet;
    StandardDefinition definition = StandardDefinition::Exact;
    GivenAxis d, q;
    double Xl = NotGiven, Ra = NotGiven, Xc = NotGiven;
    double H = NotGiven, D = NotGiven;
    double Sn = NotGiven, Un = NotGiven, fn = NotGiven, p = NotGiven;
    // The saturation of the magnetising path as the form states it, carried from reading to
    // writing: S(1.0), S(1.2) and the form of the curve ("quadratic", "exponential"; empty: not
    // stated).
    double S10 = NotGiven, S12 = NotGiven;
    std::string saturation;
    std::string bus = "1", id = "'1'";  // a record's bus and machine identifier, as written
};

// The names of a datasheet, as they are written (matched without regard to case).
const std::vector<std::string>& DatasheetNames();

// Reads a datasheet ("name = value [unit]" lines, # comments) or a dynamic-data file with one
// GENROU or GENSAL record (other models' records are passed over), told apart by the content.
// `source` names the file in messages. Throws Error naming the line, the name and the reason.
MachineSheet ParseMachineSheet(std::string_view text, const std::string& source);
// The same from a file, read within bounds (a megabyte; a pipe silent for 10 s fails).
MachineSheet ReadMachineSheet(const std::string& path);

// The form as text: a datasheet of every value given, or the record (its form's values, the
// shortest decimals that read back within 1e-13 of them).
std::string MachineSheetText(const MachineSheet& sheet);
// Writes it through an atomic writer: nothing is written on failure.
void WriteMachineSheet(const MachineSheet& sheet, const std::string& path);

// A datasheet value by name (as DatasheetNames writes it, any case; "_" may stand for "'"):
// the field it sets, or nullptr for an unknown name.
double* MachineSheetField(MachineSheet& sheet, std::string_view name);

}  // namespace gentrans
