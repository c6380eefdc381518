// Failing runs end with the fault that happened first, in full.
#include "tests/cli/RunCliForTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace gentrans {
namespace {

using test::CliResult;

// A zero among the constants the equations divide by. Where the first evaluation divides 0 by 0
// (p in the torque factor, TI with the regulator integral still 0, Tw2 with alfa = beta) the run
// ends with the invalid operation, although later stages divide by zero too; nowhere is a matrix
// that turned into NaN called singular.
TEST(FailureMessages, FirstFaultOfTheRunIsReported) {
    struct Case {
        const char* column;
        const char* message;
    };
    const Case cases[] = {
        {"20=0", "Floating point division by zero"},   // J
        {"2=0", "Floating point division by zero"},    // Pn
        {"3=0", "Floating point division by zero"},    // Un
        {"6=0", "Floating point division by zero"},    // fn
        {"7=0", "Invalid floating point operation"},   // p
        {"53=0", "Invalid floating point operation"},  // TI
        {"55=0", "Floating point division by zero"},   // Tw1
        {"56=0", "Invalid floating point operation"},  // Tw2
    };
    for (const char* problem : {"linear", "nonlinear"}) {
        for (const char* mode : {"grid", "separate"}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(problem) + " " + mode + " " + c.column);
                const CliResult result = test::RunCliForTest(
                    {"--problem", problem, "--mode", mode, "--set", c.column, "--duration", "0.05", "--csv", "-"});
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(result.err, std::string(c.message) + "\n");
            }
        }
    }
}

TEST(FailureMessages, ModelTypeBeyondIntIsAnInvalidOperation) {
    for (const char* problem : {"linear", "nonlinear"}) {
        for (const char* value : {"30=1e10", "30=-3e9", "30=2147483648"}) {
            const CliResult result = test::RunCliForTest({"--problem", problem, "--set", value, "--duration", "0.01"});
            EXPECT_EQ(result.status, 1) << problem << " " << value;
            EXPECT_EQ(result.err, "Invalid floating point operation\n") << problem << " " << value;
        }
    }
    EXPECT_EQ(test::RunCliForTest({"--set", "30=2147483647", "--duration", "0.01"}).status, 0);
}

// A cell read from a file may hold any byte but a control character (refused by the reader);
// the message quotes all of them.
TEST(FailureMessages, MessageKeepsEveryByteOfTheText) {
    const auto path = std::filesystem::temp_directory_path() / "gentrans-odd-cell.txt";
    const std::string cell(
        "12\xfe\xff"
        "34 x",
        8);
    {
        std::ofstream file(path, std::ios::binary);
        file << "Liczba parametrow dla modelu  =\r\n2\r\nName =\r\n  DO_22\r\nSn =\r\n" << cell << "\r\n";
    }
    const CliResult result = test::RunCliForTest({"--params", path.string(), "--duration", "0.01"});
    std::filesystem::remove(path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "'" + cell + "' is not a valid floating point value\n");
}

}  // namespace
}  // namespace gentrans
