/*
 * Looks up what a parameter column means in two constant arrays indexed by column number, one for
 * the generator layout and one for the RLC layout. ParameterMeaning picks the array by its rlc
 * flag and lets describe join text and unit; ParameterUnit reads the generator array alone. Both
 * check the column first and return an empty string outside the layout.
 */
#include "ui/ParameterMeanings.h"

namespace gentrans {

namespace {

// An entry's position is its column number, so one put in or taken out shifts the meaning of the
// columns after it. Too many entries do not compile, but too few do: the rest would hold null
// pointers and be shown as just " []".
struct Meaning {
    const char* meaning;
    const char* unit;  // "–" for a plain number, "rel." for a per-unit value
};

// clang-format off
const std::array<Meaning, GeneratorColumnCount> GeneratorMeanings = {{
    {"name of the data set (text)", "–"},
    {"rated apparent power", "VA"},
    {"rated active power", "W"},
    {"rated line voltage", "V"},
    {"rated stator current", "A"},
    {"rated power factor", "–"},
    {"rated frequency", "Hz"},
    {"number of pole pairs", "–"},
    {"rated efficiency", "–"},
    {"spare", "–"},
    {"rated field voltage", "–"},
    {"rated field current", "A"},
    {"a field current", "A"},
    {"a field current", "A"},
    {"factor of the field voltage", "–"},
    {"factor of the field voltage", "–"},
    {"voltage of the power system", "V"},
    {"frequency of the power system", "Hz"},
    {"decay coefficient of the stator currents in separate operation, relative to ωN", "–"},
    {"spare", "–"},
    {"inertia of the rotor (swing equation)", "–"},
    {"damping coefficient (swing equation)", "–"},
    {"mechanical load torque; negative = driving", "rel. (of torqueBase)"},
    {"spare", "–"},
    {"spare", "–"},
    {"spare", "–"},
    {"spare", "–"},
    {"spare", "–"},
    {"spare", "–"},
    {"spare", "–"},
    {"rotor circuits per axis, 1 to 3 (truncated)", "count"},
    {"d-axis magnetising inductance (unsaturated)", "rel."},
    {"q-axis magnetising inductance (unsaturated)", "rel."},
    {"stator leakage inductance", "rel."},
    {"stator resistance", "rel."},
    {"field-winding leakage inductance", "rel."},
    {"field-winding resistance", "rel."},
    {"leakage inductance of damper D1", "rel."},
    {"resistance of damper D1", "rel."},
    {"mutual leakage common to field, D1 and D2", "rel."},
    {"leakage inductance of damper D2", "rel."},
    {"resistance of damper D2", "rel."},
    {"mutual leakage common to field and D2", "rel."},
    {"leakage inductance of damper Q1", "rel."},
    {"resistance of damper Q1", "rel."},
    {"mutual leakage common to Q1, Q2 and Q3", "rel."},
    {"leakage inductance of damper Q2", "rel."},
    {"resistance of damper Q2", "rel."},
    {"mutual leakage common to Q2 and Q3", "rel."},
    {"leakage inductance of damper Q3", "rel."},
    {"resistance of damper Q3", "rel."},
    {"factor of the field voltage", "–"},
    {"gain of the voltage regulator", "–"},
    {"integral time of the voltage regulator", "s"},
    {"derivative time", "s"},
    {"time constant of the first lag", "s"},
    {"time constant of the second lag", "s"},
    {"reference of the generator voltage", "rel."},
    {"transformer reactance", "rel."},
    {"kept with the others", "–"},
}};

// The same column numbers with other meanings: column 3 is the capacitance here and the rated line
// voltage in the generator array.
const std::array<Meaning, RlcColumnCount> RlcMeanings = {{
    {"source voltage", "V"},
    {"series resistance", "Ω"},
    {"series inductance", "H"},
    {"capacitance", "F"},
    {"initial charge of the capacitor", "C"},
    {"initial current", "A"},
}};
// clang-format on

QString describe(const Meaning& m) {
    // The literals hold characters outside ASCII, such as ω and Ω, so they are decoded as UTF-8
    // explicitly.
    const QString unit = QString::fromUtf8(m.unit);
    const QString text = QString::fromUtf8(m.meaning);
    // The mark for a plain number is an en dash and must match the arrays' character exactly; a
    // hyphen there would be shown as "[-]". Generator column 1 gives "rated apparent power [VA]",
    // column 5 just "rated power factor".
    return unit == QStringLiteral("–") ? text : text + QStringLiteral(" [") + unit + QLatin1Char(']');
}

}  // namespace

QString ParameterMeaning(int column, bool rlc) {
    if (column < 0) return {};
    if (rlc) return column < RlcColumnCount ? describe(RlcMeanings[static_cast<std::size_t>(column)]) : QString();
    return column < GeneratorColumnCount ? describe(GeneratorMeanings[static_cast<std::size_t>(column)]) : QString();
}

QString ParameterUnit(int column) {
    if (column < 0 || column >= GeneratorColumnCount) return {};
    // Unlike describe, this hands the en dash of a plain number on to the caller.
    return QString::fromUtf8(GeneratorMeanings[static_cast<std::size_t>(column)].unit);
}

}  // namespace gentrans
