/*
 * Checks how the 4x4 inductance matrices of the d and q axes are built from data set columns,
 * reduced by model type, saturated by the currents and inverted. The tests turn a data set into a
 * vector of columns, derive the magnetic constants and the inductance parameters from that same
 * vector, and hand both to the builders with a state vector. Index 0 of a matrix is the stator
 * winding and 1 to 3 are the rotor windings. Many comparisons are exact to the bit, so the order
 * of the sums in the expected values matters.
 */
#include "model/InductanceMatrices.h"

#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "core/Error.h"
#include "core/FloatingPoint.h"
#include "model/DataSets.h"
#include "model/NumberText.h"
#include "model/Saturation.h"

namespace gentrans {
namespace {

// Turns the texts of a data set into numbers indexed by column. Column 0 is not read and stays 0,
// and the infinity and zero texts become 0 without reaching ParseNumber.
Vector dataSetValues(const DataSet& set) {
    Vector values(GeneratorColumnCount, 0.0);
    for (std::size_t c = 1; c < values.size(); ++c) {
        const std::string_view text = set[c];
        values[c] = (text == InfinityText || text == ZeroText) ? 0.0 : ParseNumber(text);
    }
    return values;
}

// Sets the flag after SetMagneticConstants, so the caller's choice of dqSame holds whatever that
// call leaves in the record.
ModelConstantsRecord magneticConstants(const Vector& values, bool dqSame) {
    ModelConstantsRecord c;
    SetMagneticConstants(c, values);
    c.dqSameNonlinearity = dqSame;
    return c;
}

Matrix4 product(const Matrix4& a, const Matrix4& b) {
    // The braces zero the matrix, which the += below relies on.
    Matrix4 p{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) p[i][j] += a[i][k] * b[k][j];
    return p;
}

// Multiplying on one side is enough, because a right inverse of a square matrix is also its left
// inverse. The tolerance is absolute.
void expectInverse(const Matrix4& matrix, const Matrix4& inverse) {
    const Matrix4 p = product(matrix, inverse);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(p[i][j], i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
}

// A removed winding must be uncoupled both ways, so its row and its column are both checked
// against the identity.
void expectIdentityWinding(const Matrix4& m, int w) {
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(m[w][k], k == w ? 1.0 : 0.0) << "row " << w << " col " << k;
        EXPECT_EQ(m[k][w], k == w ? 1.0 : 0.0) << "col " << w << " row " << k;
    }
}

// Places the currents where the builders read them: d axis in 1 to 4, q axis in 5 to 8, with the
// stator current first in each group. Slot 0 and the slots from 9 on stay 0.
Vector stateWithCurrents(double id, double ifield, double iD1, double iD2, double iq, double iQ1, double iQ2,
                         double iQ3) {
    Vector x(20, 0.0);
    x[1] = id, x[2] = ifield, x[3] = iD1, x[4] = iD2;
    x[5] = iq, x[6] = iQ1, x[7] = iQ2, x[8] = iQ3;
    return x;
}

TEST(InductanceMatricesTest, ParametersComeFromTheirColumns) {
    Vector values(GeneratorColumnCount, 0.0);
    // Column c holds c + 0.5, so a parameter read from a wrong column shows up as a wrong number.
    // The half also shows that the model type is truncated: 30.5 becomes 30.
    for (std::size_t c = 0; c < values.size(); ++c) values[c] = 0.5 + static_cast<double>(c);
    const InductanceParameters p = ExtractInductanceParameters(values);
    EXPECT_EQ(p.modelType, 30);
    EXPECT_EQ(p.Ls, 33.5);
    EXPECT_EQ(p.Lsf, 35.5);
    EXPECT_EQ(p.LD1, 37.5);
    EXPECT_EQ(p.Lsf1, 39.5);
    EXPECT_EQ(p.LD2, 40.5);
    EXPECT_EQ(p.Lsf2, 42.5);
    EXPECT_EQ(p.LQ1, 43.5);
    EXPECT_EQ(p.Lsmf1, 45.5);
    EXPECT_EQ(p.LQ2, 46.5);
    EXPECT_EQ(p.Lsmf2, 48.5);
    EXPECT_EQ(p.LQ3, 49.5);
}

// With no current the saturated matrices are the constant ones of the linear model, built from
// the columns in their own written order, with Ladr(0) in place of Lad.
TEST(InductanceMatricesTest, ZeroStateGivesTheConstantMatricesAtLadrOfZero) {
    const Vector c = dataSetValues(DataSet2);  // model type 3: nothing removed
    const ModelConstantsRecord constants = magneticConstants(c, false);
    const InductanceParameters parameters = ExtractInductanceParameters(c);
    const double Ld = constants.Lad * (0.506 + 1.0 / 2.001);
    const double Lq = Laqr(constants, 0.0);
    ASSERT_NEAR(Ladr(constants, 0.0), Ld, 1e-15);
    // The formula above matches only to 1e-15, so the exact comparisons below use the value Ladr
    // itself returns.
    const double L = Ladr(constants, 0.0);

    // clang-format off
    const Matrix4 LD = {{
        {c[33] + L, L, L, L},
        {L, ((L + c[35]) + c[39]) + c[42], L + c[39], (L + c[39]) + c[42]},
        {L, L + c[39], (L + c[37]) + c[39], L + c[39]},
        {L, (L + c[39]) + c[42], L + c[39], ((L + c[39]) + c[40]) + c[42]},
    }};
    const Matrix4 LQ = {{
        {c[33] + Lq, Lq, Lq, Lq},
        {Lq, (Lq + c[45]) + c[43], Lq + c[45], Lq + c[45]},
        {Lq, Lq + c[45], ((Lq + c[45]) + c[48]) + c[46], (Lq + c[45]) + c[48]},
        {Lq, Lq + c[45], (Lq + c[45]) + c[48], ((Lq + c[45]) + c[48]) + c[49]},
    }};
    // clang-format on
    EXPECT_EQ(BuildLD(parameters, L, L), LD);
    // The static and the incremental inductance are passed as the same value, because with no
    // current the slope is multiplied by a current sum of 0.
    EXPECT_EQ(BuildLQ(parameters, Lq, Lq), LQ);

    const Vector x(20, 0.0);
    const Matrix4 inverseLD = BuildInverseLD(constants, parameters, x.data());
    const Matrix4 inverseLQ = BuildInverseLQ(constants, parameters, x.data());
    Matrix4 expected;
    // An assertion that stops the test, since `expected` is uninitialised until the inversion has
    // succeeded.
    ASSERT_EQ(InvertMatrix4(LD, expected, 1e-10), SolveStatus::Solved);
    EXPECT_EQ(inverseLD, expected);
    ASSERT_EQ(InvertMatrix4(LQ, expected, 1e-10), SolveStatus::Solved);
    EXPECT_EQ(inverseLQ, expected);
}

// The rotor entries of the saturated LD of data set 2, bit for bit, at magnetising inductances
// Ladr(id) for five d-axis currents. Together the five tell every other order of the sums of an
// entry that can give other bits from the written one.
TEST(InductanceMatricesTest, SaturatedLDSumsKeepTheirWrittenOrder) {
    // L is the inductance handed to BuildLD, and rotor[i - 1][k - 1] is the expected LD[i][k].
    // Hexadecimal literals state each double exactly, with no decimal rounding.
    struct Case {
        double L;
        std::array<std::array<double, 3>, 3> rotor;
    };
    // clang-format off
    const Case cases[] = {
    {0x1.d93963b662c0cp-1, {{{0x1.0635a3af1eb2ep+0, 0x1.d686a3db15fe7p-1, 0x1.f0df9aed30b32p-1}, {0x1.d686a3db15fe7p-1, 0x1.d766c5ef3cfcep-1, 0x1.d686a3db15fe7p-1}, {0x1.f0df9aed30b32p-1, 0x1.d686a3db15fe7p-1, 0x1.0db5d81ce4892p+0}}}},  // id = -1.696
    {0x1.e9bbf3eefadf1p-1, {{{0x1.0e76ebcb6ac2p+0, 0x1.e7093413ae1ccp-1, 0x1.00b11592e468cp+0}, {0x1.e7093413ae1ccp-1, 0x1.e7e95627d51b3p-1, 0x1.e7093413ae1ccp-1}, {0x1.00b11592e468cp+0, 0x1.e7093413ae1ccp-1, 0x1.15f7203930984p+0}}}},  // id = -1.545
    {0x1.b6605d7bdaeb7p-1, {{{0x1.e9924123b5906p-1, 0x1.b3ad9da08e292p-1, 0x1.ce0694b2a8dddp-1}, {0x1.b3ad9da08e292p-1, 0x1.b48dbfb4b5279p-1, 0x1.b3ad9da08e292p-1}, {0x1.ce0694b2a8dddp-1, 0x1.b3ad9da08e292p-1, 0x1.f892a9ff413cdp-1}}}},  // id = -2.669
    {0x1.00740ba5f828dp+0, {{{0x1.1a0cfd79e57b5p+0, 0x1.fe355770a38f5p-1, 0x1.0c4727415f22p+0}, {0x1.fe355770a38f5p-1, 0x1.ff157984ca8ddp-1, 0x1.fe355770a38f5p-1}, {0x1.0c4727415f22p+0, 0x1.fe355770a38f5p-1, 0x1.218d31e7ab519p+0}}}},  // id = -1.399
    {0x1.664b0281da1e4p+0, {{{0x1.7fe3f455c770cp+0, 0x1.64f1a29433bd1p+0, 0x1.721e1e1d41177p+0}, {0x1.64f1a29433bd1p+0, 0x1.6561b39e473c5p+0, 0x1.64f1a29433bd1p+0}, {0x1.721e1e1d41177p+0, 0x1.64f1a29433bd1p+0, 0x1.876428c38d46fp+0}}}},  // id = -0.818
    };
    // clang-format on
    const InductanceParameters parameters = ExtractInductanceParameters(dataSetValues(DataSet2));
    for (const Case& c : cases) {
        // Passing L for both arguments keeps the static and incremental inductance from differing,
        // so only the order of the sums is under test.
        const Matrix4 LD = BuildLD(parameters, c.L, c.L);
        // Row and column 0 are left out: they hold L alone or the single sum c[33] + L, which has
        // no order to get wrong.
        for (int i = 1; i < 4; ++i)
            for (int k = 1; k < 4; ++k)
                EXPECT_EQ(LD[i][k], c.rotor[i - 1][k - 1]) << "L = " << c.L << " at " << i << "," << k;
    }
}

// The constant matrices of data set 1 and their inverses, as the matrix grids show them.
TEST(InductanceMatricesTest, DataSet1LinearMatrices) {
    const Vector c = dataSetValues(DataSet1);
    const InductanceParameters parameters = ExtractInductanceParameters(c);
    // The columns 31 and 32 are used directly, without saturation, so static and incremental
    // values are equal. For example, LD[0][0] is 2.48 + 0.139 = 2.619.
    Matrix4 LD = BuildLD(parameters, c[31], c[31]);
    Matrix4 LQ = BuildLQ(parameters, c[32], c[32]);
    // Done here so that LD and LQ themselves can be compared with the shown matrices, whose last
    // row and column are those of the identity. InvertInductanceMatrix gets the model type as
    // well, and a second removal changes nothing.
    RemoveWindingsByModelType(LD, parameters.modelType);
    RemoveWindingsByModelType(LQ, parameters.modelType);
    // clang-format off
    const Matrix4 shownLD = {{{2.619, 2.48, 2.48, 0}, {2.48, 2.619, 2.48, 0}, {2.48, 2.48, 2.54, 0}, {0, 0, 0, 1}}};
    const Matrix4 shownLQ = {{{2.619, 2.48, 2.48, 0}, {2.48, 2.812, 2.48, 0}, {2.48, 2.48, 2.592, 0}, {0, 0, 0, 1}}};
    const Matrix4 shownLD_1 = {{{5.549, -1.6453, -3.8115, 0}, {-1.6453, 5.549, -3.8115, 0},
                                {-3.8115, -3.8115, 7.8367, 0}, {0, 0, 0, 1}}};
    const Matrix4 shownLQ_1 = {{{4.5452, -1.1091, -3.2876, 0}, {-1.1091, 2.5477, -1.3765, 0},
                                {-3.2876, -1.3765, 4.8484, 0}, {0, 0, 0, 1}}};
    // clang-format on
    const Matrix4 LD_1 = InvertInductanceMatrix(LD, parameters.modelType, "LD");
    const Matrix4 LQ_1 = InvertInductanceMatrix(LQ, parameters.modelType, "LQ");
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(LD[i][k], shownLD[i][k], 1e-12) << i << "," << k;
            EXPECT_NEAR(LQ[i][k], shownLQ[i][k], 1e-12) << i << "," << k;
            // The shown inverses are rounded to at most four decimals, hence a much wider
            // tolerance than for the matrices.
            EXPECT_NEAR(LD_1[i][k], shownLD_1[i][k], 5e-4) << i << "," << k;
            EXPECT_NEAR(LQ_1[i][k], shownLQ_1[i][k], 5e-4) << i << "," << k;
        }
    }
}

TEST(InductanceMatricesTest, ModelTypeRemovesWindings) {
    struct Case {
        double modelType;
        int firstRemoved;  // windings from here to 3 are identity rows and columns
    };
    const Vector x = stateWithCurrents(0.7, 1.2, 0.1, -0.2, 0.4, -0.1, 0.05, 0.3);
    // The type is truncated to an integer, so 3.9 acts as 3 and 2.5 as 2. Type 3 keeps all four
    // windings, type 2 keeps 0 to 2, and type 1 keeps 0 and 1, as does -1.
    for (const Case& c : {Case{3.9, 4}, Case{3.0, 4}, Case{2.5, 3}, Case{2.0, 3}, Case{1.0, 2}, Case{-1.0, 2}}) {
        Vector values = dataSetValues(DataSet2);
        // Must precede the two calls below, which both read this vector.
        values[30] = c.modelType;
        const ModelConstantsRecord constants = magneticConstants(values, false);
        const InductanceParameters parameters = ExtractInductanceParameters(values);
        const Matrix4 inverseLD = BuildInverseLD(constants, parameters, x.data());
        const Matrix4 inverseLQ = BuildInverseLQ(constants, parameters, x.data());
        for (int w = c.firstRemoved; w < 4; ++w) {
            expectIdentityWinding(inverseLD, w);
            expectIdentityWinding(inverseLQ, w);
        }
        // Guards against removing too much: each remaining winding must still be coupled to the
        // stator.
        for (int w = 0; w < c.firstRemoved; ++w) {
            EXPECT_NE(inverseLD[0][w], 0.0) << c.modelType << " winding " << w;
            EXPECT_NE(inverseLQ[0][w], 0.0) << c.modelType << " winding " << w;
        }
    }
}

TEST(InductanceMatricesTest, SaturatedMatrixIsIncrementalAndNotSymmetric) {
    const Vector values = dataSetValues(DataSet2);
    const ModelConstantsRecord constants = magneticConstants(values, false);
    const InductanceParameters parameters = ExtractInductanceParameters(values);
    const Vector x = stateWithCurrents(0.9, 1.5, 0.2, 0.1, 0.6, 0.05, -0.02, 0.01);

    const double Ld = Ladr(constants, x[1]);
    // The inductance depends on the stator current alone, so differentiating L(id) times the
    // current sum by id gives L plus slope times sum. Here the d sum is 0.9 + 1.5 + 0.2 + 0.1 =
    // 2.7 and the q sum is 0.64.
    const double LdynD = Ld + dLadr(constants, x[1]) * (((x[1] + x[2]) + x[3]) + x[4]);
    const double Lq = Laqr(constants, x[5]);
    const double LdynQ = Lq + dLaqr(constants, x[5]) * (((x[5] + x[6]) + x[7]) + x[8]);
    const Matrix4 LD = BuildLD(parameters, Ld, LdynD);
    const Matrix4 LQ = BuildLQ(parameters, Lq, LdynQ);
    // The curves fall with current and both sums are positive, so the slope term lowers the
    // incremental value below the static one.
    EXPECT_LT(LdynD, Ld);
    EXPECT_LT(LdynQ, Lq);
    // Only column 0, the derivative by the stator current, takes the incremental value; row 0
    // beyond the diagonal keeps the static one. This is what makes the matrix unsymmetric.
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(LD[i][0], LdynD);
        EXPECT_EQ(LD[0][i], Ld);
        EXPECT_EQ(LQ[i][0], LdynQ);
        EXPECT_EQ(LQ[0][i], Lq);
    }
    const Matrix4 inverseLD = BuildInverseLD(constants, parameters, x.data());
    const Matrix4 inverseLQ = BuildInverseLQ(constants, parameters, x.data());
    expectInverse(LD, inverseLD);
    expectInverse(LQ, inverseLQ);
    EXPECT_NE(inverseLD[0][1], inverseLD[1][0]);
    EXPECT_NE(inverseLQ[0][1], inverseLQ[1][0]);
}

// The inversion takes a register-only path while every pivot is already on the diagonal and
// must give exactly the bits of InvertMatrix4 on every path.
TEST(InductanceMatricesTest, InversionMatchesInvertMatrix4BitForBit) {
    const unsigned seed = 20240611u;
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    int exchanged = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        Matrix4 m;
        for (auto& row : m)
            for (double& v : row) v = uniform(random);
        // Even trials get diagonals of magnitude 4 or more against off-diagonal entries of at most
        // 1, so no row exchange is needed. Odd trials stay arbitrary and can need exchanges.
        if (trial % 2 == 0)  // dominant diagonal, as the inductance matrices have
            for (int i = 0; i < 4; ++i) m[i][i] += 4.0 * (m[i][i] < 0 ? -1.0 : 1.0);
        // Cycles through types 1, 2 and 3. With the even and odd trials alternating, each type
        // meets both kinds of matrix.
        const int modelType = 1 + trial % 3;
        // The reference needs a reduced copy, while `m` stays whole because InvertInductanceMatrix
        // removes the windings itself.
        Matrix4 reduced = m;
        RemoveWindingsByModelType(reduced, modelType);
        Matrix4 expected;
        const SolveStatus status = InvertMatrix4(reduced, expected, 1e-10);
        // Where the reference finds no solution, the function under test must throw instead of
        // returning a matrix.
        if (status != SolveStatus::Solved) {
            EXPECT_THROW(InvertInductanceMatrix(m, modelType, "LD"), Error);
            continue;
        }
        // Counts entries below the diagonal that exceed the diagonal entry of their column, in the
        // matrix before elimination. One trial can add up to six.
        for (int k = 0; k < 3; ++k)
            for (int p = k + 1; p < 4; ++p)
                if (std::fabs(reduced[p][k]) > std::fabs(reduced[k][k])) ++exchanged;
        const Matrix4 inverse = InvertInductanceMatrix(m, modelType, "LD");
        // Comparing bytes also tells 0.0 from -0.0, which == would accept as equal.
        ASSERT_EQ(std::memcmp(&inverse, &expected, sizeof inverse), 0) << "seed " << seed << " trial " << trial;
    }
    // Without enough such entries the trials would say little about the path with row exchanges.
    EXPECT_GT(exchanged, 100);
}

TEST(InductanceMatricesTest, BothAxesAtOnceGiveTheSameNumbers) {
    for (const DataSet* set : {&DataSet1, &DataSet2}) {
        const Vector values = dataSetValues(*set);
        for (bool dqSame : {false, true}) {
            const ModelConstantsRecord constants = magneticConstants(values, dqSame);
            const InductanceParameters parameters = ExtractInductanceParameters(values);
            const Vector x = stateWithCurrents(-0.4, 1.3, 0.2, -0.1, 0.5, 0.1, -0.3, 0.2);
            SaturatedInverses both;
            BuildSaturatedInverses(constants, parameters, x.data(), both);
            const Matrix4 inverseLD = BuildInverseLD(constants, parameters, x.data());
            const Matrix4 inverseLQ = BuildInverseLQ(constants, parameters, x.data());
            EXPECT_EQ(std::memcmp(&both.inverseLD, &inverseLD, sizeof inverseLD), 0);
            EXPECT_EQ(std::memcmp(&both.inverseLQ, &inverseLQ, sizeof inverseLQ), 0);
            // The inductances handed back are the static ones at the stator currents, not the
            // incremental ones used in column 0.
            EXPECT_EQ(both.Ld, Ladr(constants, x[1]));
            EXPECT_EQ(both.Lq, Laqr(constants, x[5]));
        }
    }
}

// A singular matrix used to come back as zeros and silently zero the current derivatives.
TEST(InductanceMatricesTest, SingularMatrixIsAnError) {
    // With all leakages 0, every entry of a matrix is the same L, so its four rows are equal and
    // elimination finds a zero pivot after the first.
    Vector values(GeneratorColumnCount, 0.0);  // no leakage: every winding sees only L
    values[30] = 3.0;
    values[31] = 2.48;
    values[32] = 2.48;
    const ModelConstantsRecord constants = magneticConstants(values, false);
    const InductanceParameters parameters = ExtractInductanceParameters(values);
    const Vector x(20, 0.0);
    struct Case {
        // Both builders share this signature, so one loop can check that each names its own matrix
        // in the message.
        Matrix4 (*build)(const ModelConstantsRecord&, const InductanceParameters&, const double*);
        const char* message;
    };
    for (const Case& c : {Case{&BuildInverseLD, "Inductance matrix LD is singular"},
                          Case{&BuildInverseLQ, "Inductance matrix LQ is singular"}}) {
        try {
            c.build(constants, parameters, x.data());
            ADD_FAILURE() << "no error: " << c.message;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // Both matrices are singular here, so the expected message also fixes that the d axis is
    // reported first.
    try {
        SaturatedInverses both;
        BuildSaturatedInverses(constants, parameters, x.data(), both);
        ADD_FAILURE() << "no error for both axes";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Inductance matrix LD is singular");
    }
}

// A pivot that is not a number is the trace of an earlier fault: that fault is the message.
TEST(InductanceMatricesTest, NonFinitePivotReportsTheFaultThatMadeIt) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        // Sets the floating point flag that an earlier fault would have left behind, or does
        // nothing.
        void (*raise)();
        double entry;
        const char* message;
    };
    const Case cases[] = {
        {"division by zero", [] { std::feraiseexcept(FE_DIVBYZERO); }, nan, "Floating point division by zero"},
        {"overflow", [] { std::feraiseexcept(FE_OVERFLOW); }, nan, "Floating point overflow"},
        {"invalid", [] { std::feraiseexcept(FE_INVALID); }, nan, "Invalid floating point operation"},
        {"NaN without a flag", [] {}, nan, "Invalid floating point operation"},
        {"finite, below the tolerance", [] {}, 0.0, "Inductance matrix LD is singular"},
    };
    for (const Case& c : cases) {
        // Every winding sees only the entry: a zero makes the first pivot 0, a NaN makes it NaN.
        Matrix4 LD;
        for (auto& row : LD) row.fill(c.entry);
        // Clearing comes before raising, so the flag seen by the inversion is the one this case
        // sets.
        ClearFloatingPointFlags();
        c.raise();
        try {
            InvertInductanceMatrix(LD, 3, "LD");
            ADD_FAILURE() << "no error: " << c.name;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
        // Keeps a raised flag from reaching the next case or a later test.
        ClearFloatingPointFlags();
    }
}

}  // namespace
}  // namespace gentrans
