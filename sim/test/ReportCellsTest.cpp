// The cells of the report's cycle table: values with nine significant digits as a stream writes
// them (printf's %.*g), status words with their flags and fields, and lines of cells in CSV or in
// aligned columns, each cell printable.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "CellLine.h"
#include "ScenarioChecks.h"

namespace {

// The value as a stream with `digits` of precision writes it: what the report always showed.
std::string streamed(double value, int digits) {
    // A stream with default float format and this precision writes as printf's %.*g does, so this
    // text is what formatValue is held to.
    std::ostringstream text;
    text << std::setprecision(digits) << value;
    return text.str();
}

TEST(ReportCellsTest, AValueReadsAsAStreamWritesIt) {
    struct Case {
        double value;
        const char* text;  // with kValueDigits digits
    };
    const std::vector<Case> cases = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {0.1, "0.1"},
        {2.0 / 3.0, "0.666666667"},
        {123456789.0, "123456789"},
        {1234567890.0, "1.23456789e+09"},
        {0.0001, "0.0001"},
        {0.00001234, "1.234e-05"},
        {-273.15, "-273.15"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::max(), "1.79769313e+308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065646e-324"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sim::formatValue(c.value), c.text);
        // Each finite case is checked twice: against its literal text, and against the stream at
        // kValueDigits. For example, 1234567890 needs ten significant digits, so at nine it turns
        // into "1.23456789e+09", while 123456789 fits and stays fixed.
        EXPECT_EQ(sim::formatValue(c.value), streamed(c.value, sim::kValueDigits));
        for (const int digits : {1, 10, 17}) {
            EXPECT_EQ(sim::formatValue(c.value, digits), streamed(c.value, digits)) << digits;
        }
    }
    // Non-finite values are checked only against fixed words, never against the stream's text.
    EXPECT_EQ(sim::formatValue(std::nan("")), "NaN");
    EXPECT_EQ(sim::formatValue(HUGE_VAL), "Infinity");
    EXPECT_EQ(sim::formatValue(-HUGE_VAL), "-Infinity");
    // appendValue adds to text already in `out` rather than replacing it.
    std::string out = "x=";
    sim::appendValue(out, 0.5);
    EXPECT_EQ(out, "x=0.5");
}

TEST(ReportCellsTest, AStatusWordNamesItsFlagsAndFields) {
    struct Case {
        uint32_t status;
        const char* described;
        const char* csv;
    };
    // The cases fix the layout. Bits 0–11 are flags in the order of the 0xfff line, and the fields
    // are SET in bits 16–17, OVR in 18–19, NEW in 20–22 and LOP in 24–26. For example, 0x80000 is
    // 2 in bits 18–19, hence OVR:2. The CSV form is always the bare hex.
    const std::vector<Case> cases = {
        {0x0, "0x0", "0x0"},
        {0x401, "0x401 OOU OOC", "0x401"},
        {0xfff, "0xfff OOU INIT NOT_AVAIL OOS HIDDEN NOT_ACK LOCKED OOO OLL OUL OOC TEST", "0xfff"},
        {0x10000, "0x10000 SET:1", "0x10000"},
        {0x30000, "0x30000 SET:3", "0x30000"},
        {0x80000, "0x80000 OVR:2", "0x80000"},
        {0x700000, "0x700000 NEW:7", "0x700000"},
        {0x7000000, "0x7000000 LOP:7", "0x7000000"},
        {0x7ff0082, "0x7ff0082 INIT OOO SET:3 OVR:3 NEW:7 LOP:7", "0x7ff0082"},
        {0xf8000000, "0xf8000000", "0xf8000000"},  // bits no flag or field names
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.described);
        EXPECT_EQ(sim::describeStatus(c.status), c.described);
        EXPECT_EQ(sim::formatStatus(c.status), c.csv);
        std::string out = "s ";
        sim::appendStatusDescription(out, c.status);
        EXPECT_EQ(out, std::string("s ") + c.described);
    }
}

// A line of `cells` as CellLine builds it, `csv` or aligned.
std::string lineOf(const std::vector<std::string>& cells, bool csv) {
    sim::CellLine line(csv);
    // clear resets the line, so each call starts from an empty line.
    line.clear();
    for (const std::string& cell : cells) {
        line.cell(cell);
    }
    return line.end();
}

TEST(ReportCellsTest, CellsLineUpOrGoBetweenCommasEachPrintable) {
    struct Case {
        std::vector<std::string> cells;
        const char* aligned;
        const char* csv;
    };
    const std::vector<Case> cases = {
        {{"1", "2.000", "cycle"}, "1            2.000        cycle        \n", "1,2.000,cycle\n"},
        {{"", "", "x"}, "                          x            \n", ",,x\n"},
        {{"exactly12chr", "longer than twelve"},
         "exactly12chr longer than twelve \n",
         "exactly12chr,longer than twelve\n"},
        {{"tab\there", "a\\b \"q\""},
         "tab\\u0009here a\\b \"q\"      \n",
         "tab\\u0009here,a\\b \"q\"\n"},
        {{"\xc3\xa9t\xc3\xa9", "\xff"},
         "\xc3\xa9t\xc3\xa9        \\xff         \n",
         "\xc3\xa9t\xc3\xa9,\\xff\n"},
        {{}, "\n", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        EXPECT_EQ(lineOf(c.cells, false), c.aligned);
        EXPECT_EQ(lineOf(c.cells, true), c.csv);
    }
}

TEST(ReportCellsTest, ACellBuiltInPlaceIsPaddedAndTheNextLineStartsEmpty) {
    sim::CellLine line(false);
    line.cellOf([](std::string& out) { sim::appendValue(out, 1.5); });
    line.cellOf([](std::string& out) { out += "a\nb"; });
    EXPECT_EQ(line.end(), "1.5          a\\u000ab     \n");
    // After end, clear must run before the next line, or the old cells would stay.
    line.clear();
    line.cell("z");
    EXPECT_EQ(line.end(), "z            \n");
    sim::CellLine csv(true);
    csv.cell("a");
    csv.end();
    csv.clear();
    // After end and clear, the CSV line holds only the new cells, with no leading comma.
    csv.cellOf([](std::string& out) { sim::appendStatus(out, 0x80); });
    csv.cell("b");
    EXPECT_EQ(csv.end(), "0x80,b\n");
}

}  // namespace
