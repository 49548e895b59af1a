/*
 * Builds a line in one reused string. beginCell writes the comma separator and returns the offset
 * where the cell's text starts. endCell escapes that text if it is not printable ASCII, then pads
 * it in aligned mode.
 */
#include "CellLine.h"

#include <algorithm>

#include "EscapedText.h"

namespace sim {
namespace {

// Whether every byte from `start` on is a printable ASCII character, which printable() keeps.
bool isPrintableAscii(const std::string& text, size_t start) {
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(),
                       [](char c) { return c >= 0x20 && c < 0x7f; });
}

}  // namespace

void CellLine::cell(const std::string& text) {
    const size_t start = beginCell();
    myText += text;
    endCell(start);
}

const std::string& CellLine::end() {
    myText += '\n';
    return myText;
}

size_t CellLine::beginCell() {
    // No comma goes before the first cell of a line.
    if (myCsv && myCells > 0) {
        myText += ',';
    }
    ++myCells;
    return myText.size();
}

void CellLine::endCell(size_t start) {
    // Text is rewritten only when needed, so plain ASCII cells are not copied.
    if (!isPrintableAscii(myText, start)) {
        const std::string shown = printable(myText.substr(start));
        myText.replace(start, std::string::npos, shown);
    }
    if (!myCsv) {
        const size_t length = myText.size() - start;
        // A 5-byte cell gets 7 spaces to reach 12 bytes, plus the separating space; a 15-byte cell
        // gets only the space.
        myText.append(length < kColumnWidth ? kColumnWidth - length : 0, ' ');
        myText += ' ';
    }
}

}  // namespace sim
