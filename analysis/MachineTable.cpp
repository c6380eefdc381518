/*
 * Carries a machine between the value cells of a parameter table and a sheet of standard
 * parameters, in both directions by way of an equivalent circuit. Going in, the sheet's values,
 * topped up from the table's present circuit for a datasheet, become a new circuit whose cells are
 * written to a copy that replaces the table at the end. Going out, the circuit is read from the
 * cells, checked, and turned into standard parameters. Both directions use the same column numbers
 * and the same scale for inertia and damping, so they must be changed together.
 */
#include "analysis/MachineTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "core/Error.h"
#include "model/ModelConstants.h"
#include "model/NumberText.h"

namespace gentrans {
namespace {

constexpr int SnColumn = 1, PnColumn = 2, UnColumn = 3, InColumn = 4, CosfinColumn = 5, FnColumn = 6, PColumn = 7;
constexpr int IwnColumn = 11, UsColumn = 16, FsColumn = 17;
constexpr int JColumn = 20, DColumn = 21, ModelTypeColumn = 30;
constexpr int LadColumn = 31, LaqColumn = 32, LsColumn = 33, RColumn = 34;
// Index k is rotor circuit k + 1. The mutuals lie between the circuits in the numbering, so a
// column cannot be computed from k: the d axis leakages are 35, 37 and 40.
constexpr int DLeakage[] = {35, 37, 40}, DResistance[] = {36, 38, 41}, DMutual1 = 39, DMutual2 = 42;
constexpr int QLeakage[] = {43, 46, 49}, QResistance[] = {44, 47, 50}, QMutual1 = 45, QMutual2 = 48;

// The two special texts are compared before parsing; other text that is no number comes back as
// NaN, which leaves it to the caller whether the cell matters.
double cellValue(const ParameterTable& table, int column) {
    const std::string& text = table.cell(column, 1);
    if (text == InfinityText) return std::numeric_limits<double>::infinity();
    if (text == ZeroText) return 0.0;
    double value = 0;
    return TryParseNumber(text, value) ? value : std::numeric_limits<double>::quiet_NaN();
}

// For messages only. Six significant digits with sign and exponent fit easily in 32 characters, so
// the conversion's error code is not looked at.
std::string sixDigits(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    return std::string(text, end);
}

std::string columnName(int column) {
    return "column " + std::to_string(column) + " (" + std::string(GeneratorHeaders[std::size_t(column)]) + ")";
}

// Refuses infinity as well as NaN, so a cell holding the infinity text counts as missing here
// although cellValue accepts it.
double required(const ParameterTable& table, int column) {
    const double value = cellValue(table, column);
    if (!std::isfinite(value))
        throw Error("The machine needs " + columnName(column) + " of the table, which holds '" + table.cell(column, 1) +
                    "', not a number");
    return value;
}

bool given(double value) { return !std::isnan(value); }

// The test is written as !(value > 0) so that NaN, which fails every ordering comparison, is
// refused too.
double positive(double value, const char* name) {
    if (!(value > 0) || !std::isfinite(value))
        throw Error(std::string(name) + " must be a positive number, not " + sixDigits(value));
    return value;
}

// The highest order with at least one value counts, even if lower ones are absent: an axis with
// nothing but Xk[1] gives 2. An axis that gives X alone yields 0.
int orderGiven(const GivenAxis& axis) {
    int order = 0;
    for (int k = 0; k < 3; ++k) {
        const std::size_t K = std::size_t(k);
        if (given(axis.Xk[K]) || given(axis.Tk0[K]) || given(axis.Tk[K])) order = k + 1;
    }
    return order;
}

// The base of the table's relative values: sqrt(3) Un In (Ub = Un/sqrt(3), Ib = In).
double basePower(const ParameterTable& table) { return Sqrt3 * required(table, UnColumn) * required(table, InColumn); }

// A datasheet's missing values from the table's own standard parameters.
void fillFromTable(GivenAxis& axis, const AxisStandardParameters& table, int modelType) {
    if (!given(axis.X)) axis.X = table.X;
    // Stops at the smaller order: a sheet of order 1 takes nothing from the second circuit of a
    // table of order 3, and a table of order 1 cannot fill order 2.
    for (int k = 0; k < std::min(modelType, table.order); ++k) {
        const std::size_t K = std::size_t(k);
        if (!given(axis.Xk[K])) axis.Xk[K] = table.Xk[K];
        // A time constant of either kind in the sheet blocks the table's Tk0; otherwise the order
        // would carry two time constants from two different machines.
        if (!given(axis.Tk0[K]) && !given(axis.Tk[K])) axis.Tk0[K] = table.Tk0[K];
    }
}

// Throws at the first cell that is not finite. Circuits above modelType are not looked at, since
// their cells may hold the infinity text.
void checkCircuitCells(const ParameterTable& table, int modelType) {
    std::vector<int> columns = {LadColumn, LaqColumn, LsColumn, RColumn, DMutual1, DMutual2, QMutual1, QMutual2};
    for (int k = 0; k < modelType; ++k)
        for (int c : {DLeakage[k], DResistance[k], QLeakage[k], QResistance[k]}) columns.push_back(c);
    for (int c : columns) required(table, c);
}

}  // namespace

MachineCircuit CircuitOfTable(const ParameterTable& table) {
    MachineCircuit c;
    const double type = cellValue(table, ModelTypeColumn);
    // The fraction is cut off, so 2.7 reads as 2; text, infinity and numbers outside 1 to below 4
    // become 0, which callers take as no valid model type.
    c.modelType = std::isfinite(type) && type >= 1 && type < 4 ? int(type) : 0;
    c.Ls = cellValue(table, LsColumn);
    c.R = cellValue(table, RColumn);
    c.d.magnetising = cellValue(table, LadColumn);
    c.q.magnetising = cellValue(table, LaqColumn);
    c.d.mutual1 = cellValue(table, DMutual1);
    c.d.mutual2 = cellValue(table, DMutual2);
    c.q.mutual1 = cellValue(table, QMutual1);
    c.q.mutual2 = cellValue(table, QMutual2);
    // Reads three circuits whatever the model type, so entries at or above modelType may be
    // infinite or NaN and must not enter a calculation.
    for (std::size_t k = 0; k < 3; ++k) {
        c.d.leakage[k] = cellValue(table, DLeakage[k]);
        c.d.resistance[k] = cellValue(table, DResistance[k]);
        c.q.leakage[k] = cellValue(table, QLeakage[k]);
        c.q.resistance[k] = cellValue(table, QResistance[k]);
    }
    return c;
}

void ApplyMachineSheet(ParameterTable& table, const MachineSheet& sheet) {
    const bool datasheet = sheet.form == MachineForm::Datasheet;
    const double Un = positive(given(sheet.Un) ? sheet.Un : required(table, UnColumn), "Un");
    const double fn = positive(given(sheet.fn) ? sheet.fn : required(table, FnColumn), "fn");
    const double p = positive(given(sheet.p) ? sheet.p : required(table, PColumn), "p");
    if (p != std::floor(p)) throw Error("p, the number of pole pairs, must be a whole number, not " + sixDigits(p));
    // Without Sn the rating is the table's own, from its old Un and In, even when the sheet brings
    // a new Un.
    const double Sb = positive(given(sheet.Sn) ? sheet.Sn : basePower(table), "Sn");
    const double omegaN = TwoPi * fn;

    const MachineCircuit near = CircuitOfTable(table);
    MachineStandardValues v;
    v.definition = sheet.definition;
    v.d = sheet.d;
    v.q = sheet.q;
    v.Xl = given(sheet.Xl) ? sheet.Xl : near.Ls;
    v.Ra = given(sheet.Ra) ? sheet.Ra : near.R;
    v.Xc = sheet.Xc;
    // The axis with more orders decides for both; the shorter one has to be completed from the
    // table.
    const int order = std::max(orderGiven(sheet.d), orderGiven(sheet.q));
    if (!datasheet) {
        v.modelType = 2;
    } else {
        // A datasheet that gives no order, for example only H or Xd, keeps the table's model type.
        v.modelType = order > 0 ? order : near.modelType;
        if (v.modelType == 0)
            throw Error("The machine's model type (" + columnName(ModelTypeColumn) + ") is not 1, 2 or 3 and the " +
                        "datasheet gives no X'd");
        // Values not given are the table's, where its circuit has them.
        std::optional<AxisStandardParameters> tableD, tableQ;
        try {
            checkCircuitCells(table, near.modelType);
            // The table's time constants are worked out at the table's own frequency, not at the
            // sheet's fn; the new circuit is then built for the new omegaN.
            const double tableOmegaN = TwoPi * required(table, FnColumn);
            tableD = StandardParametersOfCircuit(near, true, sheet.definition, tableOmegaN);
            tableQ = StandardParametersOfCircuit(near, false, sheet.definition, tableOmegaN);
        } catch (const Error&) {
            // A table without a usable circuit supplies nothing; the datasheet must then be whole.
        }
        if (tableD) fillFromTable(v.d, *tableD, v.modelType);
        if (tableQ) fillFromTable(v.q, *tableQ, v.modelType);
    }
    const MachineCircuit circuit = CircuitFromStandard(v, omegaN, near);

    // Writes go to the copy while the old values are still read from table. The ratios below
    // depend on that, and an Error on the way leaves the caller's table as it was.
    ParameterTable result = table;
    auto set = [&](int column, double value) { result.setCell(column, 1, FormatRoundTrip(value)); };
    result.setCell(ModelTypeColumn, 1, std::to_string(circuit.modelType));
    set(LadColumn, circuit.d.magnetising);
    set(LaqColumn, circuit.q.magnetising);
    set(LsColumn, circuit.Ls);
    set(RColumn, circuit.R);
    set(DMutual1, circuit.d.mutual1);
    set(DMutual2, circuit.d.mutual2);
    set(QMutual1, circuit.q.mutual1);
    set(QMutual2, circuit.q.mutual2);
    // With model type 2 the third circuits, columns 40, 41, 49 and 50, get the infinity text, so
    // nothing of a former third circuit stays behind.
    for (int k = 0; k < 3; ++k) {
        const std::size_t K = std::size_t(k);
        for (const auto& [column, value] : {std::pair{DLeakage[k], circuit.d.leakage[K]},
                                            {DResistance[k], circuit.d.resistance[K]},
                                            {QLeakage[k], circuit.q.leakage[K]},
                                            {QResistance[k], circuit.q.resistance[K]}}) {
            // The cells of circuits the model type leaves out are the reminder the data sets use.
            if (k < circuit.modelType)
                set(column, value);
            else
                result.setCell(column, 1, std::string(InfinityText));
        }
    }
    // In follows from the new rating and voltage: 100 MVA at 10 kV gives about 5774 A. With a new
    // Un alone the rating is kept, so doubling Un halves In.
    if (given(sheet.Sn)) {
        set(SnColumn, sheet.Sn);
        set(InColumn, sheet.Sn / (Sqrt3 * Un));
        set(PnColumn, sheet.Sn * required(table, CosfinColumn));
    } else if (given(sheet.Un)) {
        set(InColumn, Sb / (Sqrt3 * Un));
    }
    // The power system and the excitation stay where they were relative to the machine: Us and
    // the rated field current Iwn (the field voltage is Iwn cw ksi kF / Ub) go with Un, fs with fn.
    if (given(sheet.Un)) {
        // Taken from the old Un in table, not from result: going from 10 to 20 kV gives 2, and Us
        // and Iwn double.
        const double ratio = Un / required(table, UnColumn);
        set(UnColumn, Un);
        set(UsColumn, required(table, UsColumn) * ratio);
        set(IwnColumn, required(table, IwnColumn) * ratio);
    }
    if (given(sheet.fn)) {
        set(FsColumn, required(table, FsColumn) * (fn / required(table, FnColumn)));
        set(FnColumn, fn);
    }
    if (given(sheet.p)) set(PColumn, p);
    // Uses the final Sb, p and omegaN. If the sheet leaves out H or D, the cell keeps its absolute
    // value, so its per-unit value shifts when the rating, p or fn changes.
    const double scale = Sb * p * p / (omegaN * omegaN);
    if (given(sheet.H)) set(JColumn, positive(sheet.H, "H") * scale);
    if (given(sheet.D)) {
        if (!(sheet.D >= 0) || !std::isfinite(sheet.D)) throw Error("D must be 0 or more, not " + sixDigits(sheet.D));
        set(DColumn, sheet.D * scale);
    }
    // The only write to the caller's table, after the last check that can throw.
    table = result;
}

MachineSheet MachineSheetOfTable(const ParameterTable& table, bool record, const MachineSheet& saturation) {
    const MachineCircuit circuit = CircuitOfTable(table);
    if (circuit.modelType == 0)
        throw Error("The machine's model type (" + columnName(ModelTypeColumn) + ") is not 1, 2 or 3");
    // Stops with the column's name before an infinite or unreadable cell can reach the conversion
    // to standard parameters.
    checkCircuitCells(table, circuit.modelType);
    const double fn = positive(required(table, FnColumn), "fn");
    const double p = positive(required(table, PColumn), "p");
    const double Sb = positive(basePower(table), "Sn");
    const double omegaN = TwoPi * fn;
    const double scale = Sb * p * p / (omegaN * omegaN);

    MachineSheet sheet;
    sheet.S10 = saturation.S10;
    sheet.S12 = saturation.S12;
    sheet.saturation = saturation.saturation;
    sheet.Xl = circuit.Ls;
    // Undoes the multiplication in ApplyMachineSheet, with the scale taken from the table's own
    // rating.
    sheet.H = required(table, JColumn) / scale;
    sheet.D = required(table, DColumn) / scale;
    const auto definition = record ? StandardDefinition::Classical : StandardDefinition::Exact;
    const AxisStandardParameters d = StandardParametersOfCircuit(circuit, true, definition, omegaN);
    const AxisStandardParameters q = StandardParametersOfCircuit(circuit, false, definition, omegaN);
    sheet.definition = definition;
    sheet.d.X = d.X;
    sheet.q.X = q.X;
    if (record) {
        if (circuit.modelType != 2)
            throw Error("A GENROU or GENSAL record holds two rotor circuits per axis, the machine has model type " +
                        std::to_string(circuit.modelType) + "; write a datasheet (.txt) instead");
        // Loose means a leakage of at least 100 times the q axis' synchronous value: with a
        // magnetising 1.6 and Ls 0.2 the limit is 180. Such a circuit hardly acts, so the q axis
        // counts as having one circuit.
        const bool loose = circuit.q.leakage[0] >= 100 * (circuit.q.magnetising + circuit.Ls);
        const char* model = loose ? "GENSAL" : "GENROU";
        // A relative tolerance for rounding: at X''d = 0.2 the two may differ by 2e-10. The
        // negated comparison also refuses NaN.
        if (!(std::abs(q.Xk[1] - d.Xk[1]) <= 1e-9 * d.Xk[1]))
            throw Error(std::string("A ") + model +
                        " record takes X''q = X''d; the machine has X''q = " + sixDigits(q.Xk[1]) +
                        " and X''d = " + sixDigits(d.Xk[1]) + ": write a datasheet (.txt) instead");
        sheet.form = loose ? MachineForm::SalientPoleRecord : MachineForm::RoundRotorRecord;
        // The q axis' X'' stays not given because it equals the d axis' one, while its time
        // constant is separate and is kept. The rating, Ra and Xc are not set for a record either.
        for (std::size_t k = 0; k < 2; ++k) {
            sheet.d.Xk[k] = d.Xk[k];
            sheet.d.Tk0[k] = d.Tk0[k];
        }
        sheet.q.Tk0[1] = q.Tk0[1];
        if (!loose) {
            sheet.q.Xk[0] = q.Xk[0];
            sheet.q.Tk0[0] = q.Tk0[0];
        }
        // A record gets 0 where no saturation is known; a datasheet keeps NaN, meaning not stated.
        if (std::isnan(sheet.S10)) sheet.S10 = 0;
        if (std::isnan(sheet.S12)) sheet.S12 = 0;
        // Bus and identifier are taken over only from a sheet that was itself a record; otherwise
        // the defaults of MachineSheet remain.
        if (saturation.form != MachineForm::Datasheet) {
            sheet.bus = saturation.bus;
            sheet.id = saturation.id;
        }
        return sheet;
    }
    sheet.form = MachineForm::Datasheet;
    // Only the Tk0 are filled and Tk stays not given, so each order carries one time constant.
    for (int k = 0; k < circuit.modelType; ++k) {
        const std::size_t K = std::size_t(k);
        sheet.d.Xk[K] = d.Xk[K];
        sheet.d.Tk0[K] = d.Tk0[K];
        sheet.q.Xk[K] = q.Xk[K];
        sheet.q.Tk0[K] = q.Tk0[K];
    }
    sheet.Ra = circuit.R;
    sheet.Xc = CharacteristicReactance(circuit, true);
    sheet.Sn = Sb;
    sheet.Un = required(table, UnColumn);
    sheet.fn = fn;
    sheet.p = p;
    return sheet;
}

// A dot before the last slash belongs to a directory, so "runs.dyr/machine" has no ending and is
// refused. Case does not matter: "G1.DYR" is a record.
bool RecordFormOfPath(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    std::string ending =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot);
    for (char& c : ending) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ending == ".dyr") return true;
    if (ending == ".txt") return false;
    throw Error("A machine is written as a record (.dyr) or a datasheet (.txt); '" + path + "' ends in neither");
}

}  // namespace gentrans
