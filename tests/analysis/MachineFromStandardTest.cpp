#include "analysis/MachineFromStandard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/MachineTable.h"
#include "analysis/ShortCircuitTest.h"
#include "core/Error.h"
#include "model/ModelConstants.h"
#include "tests/analysis/AnalysisFixtures.h"

namespace gentrans {
namespace {

using test::AnalysisCase;

constexpr double OmegaN50 = TwoPi * 50;
constexpr double OmegaN60 = TwoPi * 60;

MachineCircuit dataSetCircuit(int set, int modelType) {
    ParameterTable table = AnalysisCase{"", set, ProblemType::LinearGenerator, false, {}}.table();
    table.setCell(30, 1, std::to_string(modelType));
    return CircuitOfTable(table);
}

GivenAxis givenOf(const AxisStandardParameters& p, bool openCircuit) {
    GivenAxis axis;
    axis.X = p.X;
    for (std::size_t k = 0; k < std::size_t(p.order); ++k) {
        axis.Xk[k] = p.Xk[k];
        (openCircuit ? axis.Tk0 : axis.Tk)[k] = openCircuit ? p.Tk0[k] : p.Tk[k];
    }
    return axis;
}

// Everything the standard parameters leave to the circuit's shape is handed over as it was.
MachineStandardValues standardValuesOf(const MachineCircuit& c, StandardDefinition definition, bool openCircuit,
                                       double omegaN) {
    MachineStandardValues v;
    v.definition = definition;
    v.modelType = c.modelType;
    v.d = givenOf(StandardParametersOfCircuit(c, true, definition, omegaN), openCircuit);
    v.q = givenOf(StandardParametersOfCircuit(c, false, definition, omegaN), openCircuit);
    v.Xl = c.Ls;
    v.Ra = c.R;
    v.Xc = CharacteristicReactance(c, true);
    v.Xcq = CharacteristicReactance(c, false);
    v.mutual2d = c.d.mutual2;
    v.mutual2q = c.q.mutual2;
    return v;
}

void expectSameCircuit(const MachineCircuit& found, const MachineCircuit& expected, double relative) {
    auto near = [&](double a, double b, const std::string& name) {
        EXPECT_NEAR(a, b, relative * std::abs(b) + 1e-15) << name;
    };
    EXPECT_EQ(found.modelType, expected.modelType);
    near(found.Ls, expected.Ls, "Ls");
    near(found.R, expected.R, "R");
    for (const bool d : {true, false}) {
        const AxisCircuitValues& f = d ? found.d : found.q;
        const AxisCircuitValues& e = d ? expected.d : expected.q;
        const std::string axis = d ? "d " : "q ";
        near(f.magnetising, e.magnetising, axis + "magnetising");
        near(f.mutual1, e.mutual1, axis + "mutual1");
        near(f.mutual2, e.mutual2, axis + "mutual2");
        for (std::size_t k = 0; k < std::size_t(expected.modelType); ++k) {
            near(f.leakage[k], e.leakage[k], axis + "leakage " + std::to_string(k));
            near(f.resistance[k], e.resistance[k], axis + "resistance " + std::to_string(k));
        }
    }
}

// Both data sets at every model type they hold values for (data set 1 has no third circuits;
// data set 2 has mutual leakages and a negative LQ3),
// both definitions, open- and short-circuit time constants: the circuit comes back. The exact
// definition leaves open which circuit is the field; the present circuit decides, as the
// table's does when a datasheet is read.
TEST(MachineFromStandard, RoundTripReproducesEveryCircuit) {
    for (const int set : {0, 1})
        for (const int modelType : {1, 2, 3})
            for (const auto definition : {StandardDefinition::Exact, StandardDefinition::Classical})
                for (const bool open : {true, false}) {
                    SCOPED_TRACE("data set " + std::to_string(set + 1) + ", model type " + std::to_string(modelType) +
                                 (definition == StandardDefinition::Exact ? ", exact" : ", classical") +
                                 (open ? ", open circuit" : ", short circuit"));
                    if (set == 0 && modelType == 3) continue;
                    const MachineCircuit circuit = dataSetCircuit(set, modelType);
                    const MachineStandardValues values = standardValuesOf(circuit, definition, open, OmegaN50);
                    expectSameCircuit(CircuitFromStandard(values, OmegaN50, circuit), circuit, 1e-9);
                    // The classical parameters name each circuit: no present circuit is needed.
                    if (definition == StandardDefinition::Classical)
                        expectSameCircuit(CircuitFromStandard(values, OmegaN50, MachineCircuit{}), circuit, 1e-9);
                }
}

// P. Kundur, "Power System Stability and Control", McGraw-Hill 1994, Examples 3.1 and 3.2: the
// 555 MVA, 24 kV, 60 Hz turbine generator, whose standard parameters (classical, rounded) and
// circuit values the book gives side by side.
TEST(MachineFromStandard, TextbookMachineFromItsDatasheet) {
    MachineCircuit book;
    book.modelType = 2;
    book.Ls = 0.15;
    book.R = 0.003;
    book.d = {1.66, 0, 0, {0.165, 0.1713, 0}, {0.0006, 0.0284, 1}};
    book.q = {1.61, 0, 0, {0.7252, 0.125, 0}, {0.00619, 0.02368, 1}};

    MachineStandardValues published;
    published.definition = StandardDefinition::Classical;
    published.d.X = 1.81, published.d.Xk = {0.30, 0.23, NotGiven}, published.d.Tk0 = {8.0, 0.03, NotGiven};
    published.q.X = 1.76, published.q.Xk = {0.65, 0.25, NotGiven}, published.q.Tk0 = {1.0, 0.07, NotGiven};
    published.Xl = 0.15;
    published.Ra = 0.003;
    expectSameCircuit(CircuitFromStandard(published, OmegaN60, MachineCircuit{}), book, 0.02);

    const MachineStandardValues exact = standardValuesOf(book, StandardDefinition::Exact, true, OmegaN60);
    expectSameCircuit(CircuitFromStandard(exact, OmegaN60, MachineCircuit{}), book, 1e-6);
}

// The book machine as a datasheet of exact short-circuit values, read into data set 1's table
// and short-circuited on the test bench: the test gives the datasheet back.
TEST(MachineFromStandard, ShortCircuitTestGivesTheDatasheetBack) {
    MachineSheet sheet;
    sheet.d.X = 1.81, sheet.d.Xk = {0.28, 0.22, NotGiven}, sheet.d.Tk = {1.1, 0.025, NotGiven};
    sheet.q.X = 1.76, sheet.q.Xk = {0.6, 0.23, NotGiven}, sheet.q.Tk = {0.4, 0.05, NotGiven};
    sheet.Xl = 0.15, sheet.Ra = 0.003, sheet.fn = 60, sheet.H = 3.5;
    AnalysisCase machine{"DataSet1", 0, ProblemType::LinearGenerator, false, {{17, "60"}}};
    ParameterTable table = machine.table();
    ApplyMachineSheet(table, sheet);
    RunSettings settings = machine.settings();
    settings.stepsPerSecond = 5000;
    const ShortCircuitTestResult result = RunShortCircuitTest(table, settings, 3.0);
    const struct {
        double test, datasheet;
        const char* name;
    } rows[] = {{result.fitted.X1, 0.28, "X'd"},
                {result.fitted.X2, 0.22, "X''d"},
                {result.fitted.T1, 1.1, "T'd"},
                {result.fitted.T2, 0.025, "T''d"}};
    for (const auto& row : rows) EXPECT_NEAR(row.test, row.datasheet, 0.02 * row.datasheet) << row.name;
}

std::string refusal(const MachineStandardValues& values) {
    try {
        CircuitFromStandard(values, OmegaN50, MachineCircuit{});
    } catch (const Error& e) {
        return e.what();
    }
    return "accepted";
}

TEST(MachineFromStandard, RefusesSetsNoCircuitRealises) {
    MachineStandardValues good;
    good.d.X = 1.8, good.d.Xk = {0.3, 0.2, NotGiven}, good.d.Tk0 = {7, 0.04, NotGiven};
    good.q.X = 1.7, good.q.Xk = {0.6, 0.2, NotGiven}, good.q.Tk0 = {1, 0.06, NotGiven};
    good.Xl = 0.15;
    ASSERT_EQ(refusal(good), "accepted");
    // clang-format off
    const struct { void (*change)(MachineStandardValues&); const char* message; } cases[] = {
        {[](MachineStandardValues& v) { v.d.Xk[1] = 0.3; }, "X''d must be below X'd (0.3), not 0.3"},
        {[](MachineStandardValues& v) { v.q.Tk0[1] = 2; }, "T''q0 must be below T'q0 (1), not 2"},
        {[](MachineStandardValues& v) { v.d.Xk[0] = NotGiven; }, "A value of X'd is missing (T'd0 or T'd is given)"},
        {[](MachineStandardValues& v) { v.q.Tk0[0] = NotGiven; }, "A value of T'q0 or T'q is missing"},
        {[](MachineStandardValues& v) { v.d.X = NotGiven; }, "A value of Xd is missing"},
        {[](MachineStandardValues& v) { v.d.Tk0[0] = -7; }, "T'd0 must be a positive number, not -7"},
        {[](MachineStandardValues& v) { v.Xl = 1.75; }, "Xl must be below Xq (1.7), not 1.75"},
        {[](MachineStandardValues& v) { v.Xl = NotGiven; }, "A value of Xl is missing"},
        {[](MachineStandardValues& v) { v.Ra = -0.01; }, "Ra must be 0 or more, not -0.01"},
        {[](MachineStandardValues& v) { v.d.Xk[2] = 0.18, v.d.Tk0[2] = 0.01; },
         "X'''d belongs to rotor circuit 3 of an axis, but model type 2 has 2"},
        {[](MachineStandardValues& v) { v.d.Tk[0] = 2; },
         "T'd = 2 does not belong to T'd0 = 7 and the reactances, which give "},
        // X'd/Xd fixes T'd/T'd0 in the classical way; exactly, a T'd0 this close to T''d0 leaves
        // no room for a positive resistance.
        {[](MachineStandardValues& v) { v.d.Tk0[0] = 0.05; },
         "No circuit realises the d-axis standard parameters (exact definition): "},
    };
    // clang-format on
    for (const auto& c : cases) {
        MachineStandardValues values = good;
        c.change(values);
        const std::string message = refusal(values);
        EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message);
    }
}

}  // namespace
}  // namespace gentrans
