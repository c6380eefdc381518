/*
 * Checks how a row of generator column values becomes a ModelConstantsRecord. The values go in as
 * a Vector indexed by zero-based column. SetMagneticConstants and SetRemainingConstants each fill
 * part of the record, and the tests compare fields with exact equality. Besides plain copies they
 * pin the derived quantities, the conversion of the model type to int, and the state of the record
 * after a FloatingPointError. For that last part, fields are preset to marker numbers, so an early
 * stop shows in what was left untouched.
 */
#include "model/ModelConstants.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "core/Error.h"
#include "model/DataSets.h"
#include "model/NumberText.h"
#include "tests/model/DataSetValues.h"

namespace gentrans {
namespace {

Vector dataSet1Values() { return test::DataSet1Values(); }

// Every slot a different number, so a field read from the wrong column shows.
Vector distinctValues() {
    // Steps of 0.25 are exact in binary, so a copied value compares equal without a tolerance;
    // column 2 holds 1.5 and column 57 holds 15.25.
    Vector values(GeneratorColumnCount, 0.0);
    for (std::size_t c = 0; c < values.size(); ++c) values[c] = 1.0 + 0.25 * static_cast<double>(c);
    return values;
}

// Pairs a record field, held as a pointer to member, with the column it is copied from, so one
// loop can check them all. Two fields may share a column: In and Ib both come from column 4.
struct CopiedField {
    double ModelConstantsRecord::*field;
    int column;
    const char* name;
};

// clang-format off
const CopiedField CopiedFields[] = {
    {&ModelConstantsRecord::Pn, 2, "Pn"},     {&ModelConstantsRecord::Un, 3, "Un"},
    {&ModelConstantsRecord::In, 4, "In"},     {&ModelConstantsRecord::fn, 6, "fn"},
    {&ModelConstantsRecord::Us, 16, "Us"},    {&ModelConstantsRecord::fs, 17, "fs"},
    {&ModelConstantsRecord::p, 7, "p"},       {&ModelConstantsRecord::Iwn, 11, "Iwn"},
    {&ModelConstantsRecord::cw, 14, "cw"},    {&ModelConstantsRecord::ksi, 15, "ksi"},
    {&ModelConstantsRecord::kF, 51, "kF"},    {&ModelConstantsRecord::J, 20, "J"},
    {&ModelConstantsRecord::D, 21, "D"},      {&ModelConstantsRecord::Tmr, 22, "Tmr"},
    {&ModelConstantsRecord::b, 18, "b"},      {&ModelConstantsRecord::R, 34, "R"},
    {&ModelConstantsRecord::Rf, 36, "Rf"},    {&ModelConstantsRecord::RD1, 38, "RD1"},
    {&ModelConstantsRecord::RD2, 41, "RD2"},  {&ModelConstantsRecord::RQ1, 44, "RQ1"},
    {&ModelConstantsRecord::RQ2, 47, "RQ2"},  {&ModelConstantsRecord::RQ3, 50, "RQ3"},
    {&ModelConstantsRecord::Tw1, 55, "Tw1"},  {&ModelConstantsRecord::Tw2, 56, "Tw2"},
    {&ModelConstantsRecord::Ug_zad_r, 57, "Ug_zad_r"}, {&ModelConstantsRecord::K, 52, "K"},
    {&ModelConstantsRecord::TI, 53, "TI"},    {&ModelConstantsRecord::Ib, 4, "Ib"},
    {&ModelConstantsRecord::Lad, 31, "Lad"},  {&ModelConstantsRecord::Laq, 32, "Laq"},
    {&ModelConstantsRecord::Ls, 33, "Ls"},
};
// clang-format on

TEST(ModelConstantsTest, FieldsComeFromTheirColumns) {
    const Vector values = distinctValues();
    ModelConstantsRecord constants;
    // Both setters run before the loop because the table mixes fields filled by either of them.
    SetMagneticConstants(constants, values);
    SetRemainingConstants(constants, values);
    for (const CopiedField& f : CopiedFields)
        EXPECT_EQ(constants.*(f.field), values[static_cast<std::size_t>(f.column)]) << f.name;
    EXPECT_EQ(constants.modelType, 8);  // 1 + 0.25 * 30 = 8.5
}

// Exact equality makes the order of the arithmetic part of the contract: regrouping a product or
// quotient may change the last bit and fail here.
TEST(ModelConstantsTest, DataSet1DerivedFieldsInWrittenOrder) {
    const Vector values = dataSet1Values();
    ModelConstantsRecord constants;
    SetOperatingOptions(constants, true);
    SetMagneticConstants(constants, values);
    SetRemainingConstants(constants, values);

    // Two pi times the nominal frequency of 50 from column 6.
    const double omegaN = 6.283185307179586 * 50.0;
    const double Ub = 15750.0 / std::sqrt(3.0);
    EXPECT_TRUE(constants.separateWork);
    EXPECT_EQ(constants.modelType, 2);
    EXPECT_EQ(constants.omegaN, omegaN);
    EXPECT_EQ(constants.omegaS, omegaN);
    // Pole number times nominal power comes first, then the division by omegaN.
    EXPECT_EQ(constants.torqueBase, (1.0 * 230e6) / omegaN);
    EXPECT_EQ(constants.Ub, Ub);
    EXPECT_EQ(constants.Ib, 8625.0);
    EXPECT_EQ(constants.psiB, Ub / omegaN);
    EXPECT_EQ(constants.Tmr, -0.5);
    EXPECT_EQ(constants.RD2, 0.0);               // "  infinity"
    EXPECT_FALSE(constants.dqSameNonlinearity);  // only the nonlinear preparation sets it
}

// With fn = 0 the base torque divides by omegaN = 0. A nonzero Pn gives 230e6 / 0, a division by
// zero, while Pn = 0 gives 0 / 0, an invalid operation; the two must stay distinguishable by
// message.
TEST(ModelConstantsTest, ZeroFrequencyStopsAtTheBaseTorque) {
    struct Case {
        double Pn;
        const char* message;
    };
    for (const Case& c :
         {Case{230e6, "Floating point division by zero"}, Case{0.0, "Invalid floating point operation"}}) {
        Vector values = dataSet1Values();
        values[6] = 0.0;
        values[2] = c.Pn;
        ModelConstantsRecord constants;
        // Marker numbers that data set 1 would not leave in place, so a field still holding its
        // marker was not yet written when the error was thrown.
        constants.Iwn = 11.0;
        constants.TI = 12.0;
        constants.Ub = 13.0;
        constants.psiB = 14.0;
        try {
            SetRemainingConstants(constants, values);
            ADD_FAILURE() << "no error for Pn = " << c.Pn;
        } catch (const FloatingPointError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // These three were assigned before the torque was computed and keep their new values; the
        // call does not roll the record back.
        EXPECT_EQ(constants.omegaN, 0.0);
        EXPECT_EQ(constants.Us, 15750.0);
        EXPECT_EQ(constants.p, 1.0);
        // These four are assigned after the torque, so they still hold the markers. Moving an
        // assignment across the division changes this outcome.
        EXPECT_EQ(constants.Iwn, 11.0);
        EXPECT_EQ(constants.TI, 12.0);
        EXPECT_EQ(constants.Ub, 13.0);
        EXPECT_EQ(constants.psiB, 14.0);
    }
}

TEST(ModelConstantsTest, ModelTypeTruncatesTowardZero) {
    struct Case {
        double value;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {2.0, 2}, {2.9, 2}, {3.9, 3}, {2.5, 2}, {-1.0, -1}, {-1.7, -1}, {-0.5, 0},
        {2147483647.5, INT_MAX}, {-2147483648.9, INT_MIN},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The other columns stay zero, since the magnetic constants accept an all-zero row and
        // only column 30 matters here.
        Vector values(GeneratorColumnCount, 0.0);
        // The fraction is dropped before the range matters: 2147483647.5 still gives INT_MAX and
        // -2147483648.9 still gives INT_MIN, although both lie outside the int limits as doubles.
        values[30] = c.value;
        ModelConstantsRecord constants;
        SetMagneticConstants(constants, values);
        EXPECT_EQ(constants.modelType, c.expected) << c.value;
    }
}

// The truncation of a value no int holds is an invalid operation, not a clamp.
TEST(ModelConstantsTest, ModelTypeBeyondIntIsAnInvalidOperation) {
    // 2147483648.0 and -2147483649.0 are the nearest whole numbers outside int on each side; NaN
    // must be refused as well, though it fails no ordinary less-than or greater-than test.
    for (double value : {1e10, -1e10, 2147483648.0, -2147483649.0, 1e300, std::nan("")}) {
        Vector values(GeneratorColumnCount, 0.0);
        values[30] = value;
        ModelConstantsRecord constants;
        // The 7 must survive the throw, which proves that the conversion fails before the field is
        // assigned.
        constants.modelType = 7;
        try {
            SetMagneticConstants(constants, values);
            ADD_FAILURE() << "no error for " << value;
        } catch (const FloatingPointError& e) {
            EXPECT_EQ(e.message(), "Invalid floating point operation") << value;
        }
        EXPECT_EQ(constants.modelType, 7) << value;
    }
}

}  // namespace
}  // namespace gentrans
