/*
 * Holds two sets of generator parameters as text and copies a chosen one into a parameter table.
 * The entries keep their decimal commas and leading blanks, and an entry's position in the array
 * is its table column. CriticalClearingTime loads a set into its own copy of the table before
 * preparing the model.
 */
#include "model/DataSets.h"

#include <string>

namespace gentrans {

// clang-format off: ten table columns a row, as the table shows them
const DataSet DataSet1 = {"  DO_22",    "270e+6",     "230,0e+6",   "15750", "8625",     "0,85", "50",        "1",
                          "0,945",      "0",          "330",        "2435",  "766",      "1900", "0,0789",    "0,0114",
                          "15750",      "50",         "-5,01",      "0",     "6100",     "22",   "-0,5",      "0",
                          "0",          "0",          "0",          "0",     "0",        "0",    "2",         "2,48",
                          "2,48",       "0,139",      "0,001676",   "0,139", "0,001128", "0,06", "0,0004046", "0",
                          "  infinity", "  infinity", "0",          "0,332", "0,011",    "0",    "0,112",     "0,024",
                          "0",          "  infinity", "  infinity", "1,5",   "11",       "2,7",  "0",         "0,1",
                          "0,2",        "1",          "0",          "0"};

// Ten entries a row, so the row that starts with 0,0504 holds columns 50 to 59. An entry inserted
// or dropped shifts all later ones; too few entries still compile and leave empty texts at the
// end.
const DataSet DataSet2 = {
    "  DO_33", "277e+6", "235,3e+6", "15750",  "8625",    "0,85",   "50",       "1",       "0,945",   "0",
    "330",     "2435",   "766",      "1900",   "0,0789",  "0,0114", "15750",    "50",      "-5,01",   "0",
    "6100",    "22",     "0,00",     "0",      "0",       "0",      "0",        "0",       "0",       "0",
    "3",       "1,663",  "1,662",    "0,15",   "0,00181", "0,0538", "0,001284", "0,00171", "0,00275", "-0,00527",
    "0,0831",  "0,0027", "0,05146",  "0,4062", "0,00345", "0",      "0,256",    "0,0134",  "0",       "-0,0096",
    "0,0504",  "1,5",    "11",       "2,7",    "0",       "0,1",    "0,2",      "1",       "0",       "0"};

// clang-format on

void LoadDataSet(ParameterTable& table, int number) {
    const DataSet* set = number == 1 ? &DataSet1 : number == 2 ? &DataSet2 : nullptr;
    // An unknown number raises no error, so a caller that wants one must check the number itself.
    if (set == nullptr) return;
    for (int c = 0; c < GeneratorColumnCount; ++c)
        table.setCell(c, 1, std::string((*set)[static_cast<std::size_t>(c)]));
}

}  // namespace gentrans
