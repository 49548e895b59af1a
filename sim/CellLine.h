// One line of cells of the report's cycle table (a row or the table's head), built in place:
// CSV (cells between commas) or left-aligned columns (each cell padded to kColumnWidth bytes and
// followed by a space), every cell made printable (EscapedText.h). The line keeps its room from
// one line to the next, so that the rows of a run, once the first took its room, allocate
// nothing.
#pragma once

#include <cstddef>
#include <string>

namespace sim {

class CellLine {
  public:
    // The width of an aligned column; a longer cell is not cut.
    static constexpr size_t kColumnWidth = 12;

    // Lines of CSV cells (`csv`) or of aligned ones.
    explicit CellLine(bool csv) : myCsv(csv) {}

    // Begins a new line, empty.
    void clear() {
        myText.clear();
        myCells = 0;
    }
    // Appends a cell of `text`.
    void cell(const std::string& text);
    // Appends a cell whose text `write(std::string&)` appends to the string it is given.
    template <typename Write>
    void cellOf(Write write) {
        const size_t start = beginCell();
        write(myText);
        endCell(start);
    }
    // Ends the line with its newline; the whole line.
    const std::string& end();

  private:
    // Separates the cell about to begin from the one before it; where its text begins.
    size_t beginCell();
    // Makes the text from `start` on printable, and pads it in an aligned line.
    void endCell(size_t start);

    bool myCsv;
    std::string myText;
    size_t myCells = 0;  // in the line so far
};

}  // namespace sim
