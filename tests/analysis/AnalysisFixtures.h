#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/Calculate.h"
#include "model/DataSets.h"
#include "model/ParameterTable.h"

namespace gentrans::test {

// A data set with a few cells changed and the options of a run.
struct AnalysisCase {
    std::string name;
    int dataSet = 0;  // 0: data set 1, 1: data set 2
    ProblemType problemType = ProblemType::LinearGenerator;
    bool separateWork = false;
    std::vector<std::pair<int, std::string>> cells;

    ParameterTable table() const {
        ParameterTable t;
        t.writeGeneratorHeaders();
        LoadDataSet(t, dataSet + 1);
        for (const auto& [column, text] : cells) t.setCell(column, 1, text);
        return t;
    }
    RunSettings settings() const {
        RunSettings s;
        s.problemType = problemType;
        s.operatingMode = separateWork ? OperatingMode::Separate : OperatingMode::PowerSystem;
        return s;
    }
};

// Operating points that exist: data set 2 as it is (no torque), data set 1 with a driving
// torque the machine can carry at full field (column 22, Tmr).
inline std::vector<AnalysisCase> SteadyCases() {
    return {
        {"DataSet1LinearTorque01", 0, ProblemType::LinearGenerator, false, {{22, "-0,1"}}},
        {"DataSet1NonlinearTorque01", 0, ProblemType::NonlinearGenerator, false, {{22, "-0,1"}}},
        {"DataSet2Linear", 1, ProblemType::LinearGenerator, false, {}},
        {"DataSet2Nonlinear", 1, ProblemType::NonlinearGenerator, false, {}},
    };
}

// P. Kundur's 555 MVA, 60 Hz turbine generator (Power System Stability and Control, Examples
// 3.1 and 3.2) in data set 1's table: its circuit values, no mutual leakages, Ra = 0.003.
inline AnalysisCase KundurMachine() {
    return {"Kundur",
            0,
            ProblemType::LinearGenerator,
            false,
            {{6, "60"},
             {17, "60"},
             {30, "2"},
             {31, "1,66"},
             {32, "1,61"},
             {33, "0,15"},
             {34, "0,003"},
             {35, "0,165"},
             {36, "0,0006"},
             {37, "0,1713"},
             {38, "0,0284"},
             {39, "0"},
             {43, "0,7252"},
             {44, "0,00619"},
             {45, "0"},
             {46, "0,125"},
             {47, "0,02368"},
             {48, "0"}}};
}

}  // namespace gentrans::test
