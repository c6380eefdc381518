/*
 * Checks the path from machine text to parameter table and back: text is parsed into a sheet, the
 * sheet is applied to a generator table, and a sheet is made from that table and written as text
 * again. Two kinds of input take this path, datasheets of 'name = value' lines and GENROU or
 * GENSAL records. Where a sheet is applied, it is laid over the table of a data set, so what the
 * sheet leaves out comes from there. Refusals are compared by the start of their message, which
 * names the file and mostly the line.
 */
#include "analysis/MachineSheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "analysis/MachineTable.h"
#include "core/Error.h"
#include "model/ModelConstants.h"
#include "model/NumberText.h"
#include "tests/TemporaryFolder.h"
#include "tests/analysis/AnalysisFixtures.h"

namespace gentrans {
namespace {

using test::AnalysisCase;

// The index counts from 0: dataSet(0) is data set 1, dataSet(1) is data set 2 with three circuits
// per axis.
ParameterTable dataSet(int set) { return AnalysisCase{"", set, ProblemType::LinearGenerator, false, {}}.table(); }

// Only Error is turned into text; another exception type escapes and fails the calling test.
std::string refusal(const std::string& text) {
    try {
        ParseMachineSheet(text, "m.txt");
    } catch (const Error& e) {
        return e.what();
    }
    return "accepted";
}

// Names match in either case, with the primes before or after the axis letter, and an underscore
// stands for a prime: Tq_ lands in q.Tk[0]. A decimal comma is read like a point.
TEST(MachineSheet, ReadsADatasheetWithCommentsUnitsAndEitherSpelling) {
    const MachineSheet sheet = ParseMachineSheet(
        "# a 555 MVA machine\n"
        "definition = Classical\n"
        "XD = 1.81   # p.u.\n"
        "X'd = 0,30 p.u.\n"
        "xd'' = 0.23 pu\n"
        "\n"
        "T'd0 = 8 s\n"
        "Td0'' = 30 ms\n"
        "Tq_ = 0.4\n"
        "Sn = 555 MVA\n"
        "Un = 24 kV\n"
        "fn = 60 Hz\n"
        "saturation = quadratic\n",
        "m.txt");
    EXPECT_EQ(sheet.form, MachineForm::Datasheet);
    EXPECT_EQ(sheet.definition, StandardDefinition::Classical);
    EXPECT_EQ(sheet.d.X, 1.81);
    EXPECT_EQ(sheet.d.Xk[0], 0.30);
    EXPECT_EQ(sheet.d.Xk[1], 0.23);
    EXPECT_EQ(sheet.d.Tk0[0], 8.0);
    // Compared exactly: 30 ms must become the same double as the literal 0.03.
    EXPECT_EQ(sheet.d.Tk0[1], 0.03);
    EXPECT_EQ(sheet.q.Tk[0], 0.4);
    EXPECT_EQ(sheet.Sn, 555e6);
    EXPECT_EQ(sheet.Un, 24e3);
    EXPECT_EQ(sheet.fn, 60.0);
    EXPECT_EQ(sheet.saturation, "quadratic");
    // A value the text does not give stays NaN, which keeps it apart from a given 0.
    EXPECT_TRUE(std::isnan(sheet.H));
}

TEST(MachineSheet, RefusesBadDatasheetLinesNamingLineAndReason) {
    // clang-format off
    const struct { const char* text; const char* message; } cases[] = {
        {"Xd = 1.8\nXdd = 0.3\n", "m.txt, line 2: unknown name 'Xdd'; the names are Xd, Xd', "},
        {"Xd = 1.8 Ohm\n", "m.txt, line 1: unknown unit 'Ohm' for Xd (none or p.u.)"},
        {"Sn = 555 mva\n", "m.txt, line 1: unknown unit 'mva' for Sn (VA, kVA or MVA)"},
        {"# header\nTd0' =\n", "m.txt, line 2: the value of Td0' is missing"},
        {"Xd = 1,8,1\n", "m.txt, line 1: the value of Xd is no number: '1,8,1'"},
        {"Xd = 1.8\nXD = 1.9\n", "m.txt, line 2: XD is given twice (first on line 1)"},
        {"Xd = 1.8\nXd 0.3\n", "m.txt, line 2: a line of a datasheet reads 'name = value', not 'Xd 0.3'"},
        {"definition = approximate\n", "m.txt, line 1: the definition is exact or classical, not 'approximate'"},
    };
    // clang-format on
    for (const auto& c : cases) {
        const std::string message = refusal(c.text);
        EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message) << message;
    }
}

// The record starts after a comment and a record of another model, runs over two lines, and has
// text behind its closing '/'. It holds 14 values after bus, model and machine.
const char* const RoundRotorRecord =
    "/ a dynamic-data file: machines, exciters\n"
    "  101 'ESST1A' 1 0.0 99.0 -99.0 /\n"
    "  101 'GENROU' '1' 7.0 0.035 0.75 0.05 3.5 0.0\n"
    "     1.84 1.75 0.41 0.6 0.2 0.16 0.11 0.39 / the generator\n";

// The same layout with commas and an unquoted machine id; this model has 12 values.
const char* const SalientPoleRecord =
    "7, 'GENSAL', 2, 5.0, 0.04, 0.06, 3.0, 0.5, 1.1, 0.7, 0.3, 0.22, 0.12, 0.1, 0.3 /\n";

// A record is read into the table, written and read again: the same table bit for bit, and
// the written record gives every value as read.
TEST(MachineSheet, RecordsRoundTripBitForBit) {
    for (const char* text : {RoundRotorRecord, SalientPoleRecord}) {
        SCOPED_TRACE(text);
        const MachineSheet read = ParseMachineSheet(text, "m.dyr");
        ParameterTable first = dataSet(0);
        ApplyMachineSheet(first, read);
        const MachineSheet written = MachineSheetOfTable(first, true, read);
        EXPECT_EQ(written.form, read.form);
        const std::string record = MachineSheetText(written);
        const MachineSheet again = ParseMachineSheet(record, "m.dyr");
        ParameterTable second = dataSet(0);
        ApplyMachineSheet(second, again);
        // Cells are text, so equality here means that each number was written with enough digits
        // to be read back unchanged.
        for (int c = 0; c < GeneratorColumnCount; ++c) EXPECT_EQ(second.cell(c, 1), first.cell(c, 1)) << "column " << c;
        EXPECT_EQ(MachineSheetText(MachineSheetOfTable(second, true, again)), record);
        // Only names that both records give are listed. T'q0 and X'q are absent from the GENSAL
        // record, and a NaN would not even equal itself.
        for (const char* name : {"Xd", "Xq", "X'd", "X''d", "T'd0", "T''d0", "T''q0", "Xl", "H", "D"}) {
            MachineSheet a = read, b = again;
            EXPECT_EQ(*MachineSheetField(b, name), *MachineSheetField(a, name)) << name;
        }
        EXPECT_EQ(again.S12, read.S12);
        EXPECT_EQ(again.bus, read.bus);
        EXPECT_EQ(again.id, read.id);
    }
}

TEST(MachineSheet, SalientPoleRecordKeepsOneQAxisCircuit) {
    const MachineSheet read = ParseMachineSheet(SalientPoleRecord, "m.dyr");
    EXPECT_EQ(read.form, MachineForm::SalientPoleRecord);
    // Starting from three circuits per axis shows that the record brings the model type down to 2.
    ParameterTable table = dataSet(1);
    ApplyMachineSheet(table, read);
    const MachineCircuit circuit = CircuitOfTable(table);
    EXPECT_EQ(circuit.modelType, 2);
    const AxisStandardParameters q =
        StandardParametersOfCircuit(circuit, false, StandardDefinition::Classical, TwoPi * 50);
    // The record's single q-axis circuit sits at index 1, the subtransient place; index 0 holds
    // the added one.
    EXPECT_NEAR(q.Xk[1], 0.22, 1e-12);  // X''q = X''d
    EXPECT_NEAR(q.Tk0[1], 0.06, 1e-12);
    // The other circuit is there only for the model type: it leaves Xq nearly whole.
    EXPECT_NEAR(q.Xk[0], 0.7, 0.7e-3);
}

TEST(MachineSheet, RefusesMalformedRecords) {
    // clang-format off
    const struct { const char* text; const char* message; } cases[] = {
        {"1 'GENROU' 1 7 0.03 0.7 0.05 3.5 0 1.8 1.7 0.3 0.5 0.2 0.1 0.1 /\n",
         "m.dyr, line 1: the GENROU record has 13 values after bus, model and machine, not 14 (T'd0 T''d0 T'q0 "},
        {"1 'GENSAL' 1 5 0.04 0.06 3 0.5\n 1.1 0.7 x 0.22 0.12 0.1 0.3 /\n",
         "m.dyr, line 2: X'd of the GENSAL record is no number: 'x'"},
        {"1 'GENSAL' 1 5 0.04 0.06 3 0.5 1.1 0.7 0.3 0.22 0.12 0.1 0.3\n",
         "m.dyr, line 1: the GENSAL record does not end with '/'"},
        {"1 'ESST1A' 1 0 /\n", "m.dyr holds no GENROU or GENSAL record"},
        {"1 'GENSAL' 1 5 0.04 0.06 3 0.5 1.1 0.7 0.3 0.22 0.12 0.1 0.3 /\n"
         "2 'GENSAL' 1 5 0.04 0.06 3 0.5 1.1 0.7 0.3 0.22 0.12 0.1 0.3 /\n",
         "m.dyr, line 2: a second machine record (the first is on line 1); the file must hold one"},
        {"1 'GENSAL 1 5 /\n", "m.dyr, line 1: the quoted text"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // refusal() passes the name m.txt, but these messages begin with m.dyr, so the parser is
        // called directly.
        std::string message;
        try {
            ParseMachineSheet(c.text, "m.dyr");
            message = "accepted";
        } catch (const Error& e) {
            message = e.what();
        }
        EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message) << message;
    }
}

// A datasheet that gives one value changes that value; the rest stays the table's machine.
TEST(MachineSheet, ValuesNotGivenKeepTheTables) {
    ParameterTable table = dataSet(1);
    const MachineCircuit before = CircuitOfTable(table);
    MachineSheet sheet = ParseMachineSheet("Xd''' = 0.14\nSn = 300 MVA\nH = 3\n", "m.txt");
    ApplyMachineSheet(table, sheet);
    const MachineCircuit after = CircuitOfTable(table);
    EXPECT_EQ(after.modelType, 3);
    const double omegaN = TwoPi * 50;
    const auto exactBefore = StandardParametersOfCircuit(before, true, StandardDefinition::Exact, omegaN);
    const auto exactAfter = StandardParametersOfCircuit(after, true, StandardDefinition::Exact, omegaN);
    EXPECT_NEAR(exactAfter.Xk[2], 0.14, 1e-12);
    // Only the third d-axis reactance was given, so the first two circuits must keep their exact
    // parameters although the whole axis is converted anew.
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_NEAR(exactAfter.Xk[k], exactBefore.Xk[k], 1e-10 * exactBefore.Xk[k]);
        EXPECT_NEAR(exactAfter.Tk0[k], exactBefore.Tk0[k], 1e-10 * exactBefore.Tk0[k]);
    }
    EXPECT_EQ(table.cell(1, 1), "3e+08");
    // In from Sn and Un, J = H Sn p^2 / omegaN^2.
    EXPECT_DOUBLE_EQ(ParseNumber(table.cell(4, 1)), 300e6 / (Sqrt3 * 15750));
    // With p = 1 this is 9e8 / 314.16^2, about 9119.
    EXPECT_DOUBLE_EQ(ParseNumber(table.cell(20, 1)), 3 * 300e6 / (TwoPi * 50 * (TwoPi * 50)));
    // A datasheet the table cannot complete is refused, and the table stays as it was.
    const ParameterTable kept = table;
    // Completing the sheet has to fail before any cell is written, or the comparison with the copy
    // would find a half-changed table.
    EXPECT_THROW(ApplyMachineSheet(table, ParseMachineSheet("Xd'' = 0.5\n", "m.txt")), Error);
    for (int c = 0; c < GeneratorColumnCount; ++c) EXPECT_EQ(table.cell(c, 1), kept.cell(c, 1));
}

TEST(MachineSheet, ReadingIsBoundedAndWritingRefusesWhatARecordCannotHold) {
    const auto folder = test::EmptyTemporaryFolder("MachineSheet");
    const std::string large = (folder / "large.txt").string();
    {
        // The inner block closes the stream, so the whole file is on disk before it is read.
        std::ofstream out(large);
        // With its newline each line has 1024 bytes; 1100 of them make 1126400, above the limit of
        // 1048576.
        const std::string line(1023, '#');
        for (int i = 0; i < 1100; ++i) out << line << '\n';
    }
    try {
        ReadMachineSheet(large);
        ADD_FAILURE() << "a file of 1.1 MiB was read";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("is larger than 1 MiB"), std::string::npos) << e.what();
    }
    // Data set 2 has three circuits per axis: no record, but a datasheet.
    EXPECT_THROW(MachineSheetOfTable(dataSet(1), true), Error);
    const MachineSheet datasheet = MachineSheetOfTable(dataSet(1), false);
    ParameterTable table = dataSet(0);
    // Data set 1 has no third circuits, so the T'''d0 checked below can only have come through the
    // written datasheet.
    ApplyMachineSheet(table, ParseMachineSheet(MachineSheetText(datasheet), "m.txt"));
    const auto back = StandardParametersOfCircuit(CircuitOfTable(table), true, StandardDefinition::Exact, TwoPi * 50);
    EXPECT_NEAR(back.Tk0[2], datasheet.d.Tk0[2], 1e-9 * datasheet.d.Tk0[2]);
}

}  // namespace
}  // namespace gentrans
