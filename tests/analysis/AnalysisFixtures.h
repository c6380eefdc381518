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

}  // namespace gentrans::test
