#pragma once

#include "analysis/MachineSheet.h"
#include "model/ParameterTable.h"

namespace gentrans {

// The machine of a parameter table: its circuit (columns 30 to 50; NaN where a cell is no
// number, infinity for "  infinity").
MachineCircuit CircuitOfTable(const ParameterTable& table);

// Puts a datasheet or record into the table: the circuit columns from the standard parameters
// (CircuitFromStandard; the table's present circuit decides between realisations), Ls = Xl,
// R = Ra, and from the rating Sn (column 1; In = Sn/(sqrt(3) Un) so that the relative values
// are of Sn, Pn = Sn cosfin), Un, fn, p, J = H Sn p^2/omegaN^2, D (column 21) = D Sn p^2/omegaN^2;
// the power system's Us and fs and the rated field current Iwn keep their ratios to Un and fn.
// A datasheet's values not given are the table's (its standard parameters in the datasheet's
// definition, its rating); its model type is the highest order it gives. A record gives the whole
// machine: two rotor circuits per axis, GENSAL's q axis one (the other linked loosely).
// Throws Error naming the parameter; the table is unchanged then.
void ApplyMachineSheet(ParameterTable& table, const MachineSheet& sheet);

// The table's machine as a datasheet (exact standard parameters, every order of its model
// type, Xc, the rating with Sn = sqrt(3) Un In, the base of its relative values) or as a record
// (classical; GENSAL when the q axis' first circuit is a loosely linked one, else GENROU; model
// type 2 only, and X''q = X''d as the records take it). The saturation comes from `saturation`
// (a sheet read before), as the table has no place for it.
MachineSheet MachineSheetOfTable(const ParameterTable& table, bool record, const MachineSheet& saturation = {});

// The form a file name asks for: ".dyr" a record, ".txt" a datasheet; throws Error otherwise.
bool RecordFormOfPath(const std::string& path);

}  // namespace gentrans
