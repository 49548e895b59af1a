// The program's display entry and its two handlers of fixed items: the entry to the
// preprocessing page (items 1000 to 1999) and the calculation-method label with the lines that
// belong to the method (items 2000 to 2999). They keep no state and answer each command from the
// current method code and tree. Display-service task; they only read the tree, the taste and
// the method code.
#pragma once

#include <cstdint>

#include "PEG.h"

// The program's display entry, called by the display-service client on its task with the
// service object of the display service and each command record. The preprocessing page takes
// its own records first; the rest are routed by item id / 1000. Every answer is sent through
// `pService` (PEG_setHidden, PEG_setLanguageTextKey). A null or incomplete record reaches no
// handler; without a tree there is no preprocessing page. Returns 0.
int OnPegEvent(ServiceObject* pService, const PEGCommand* pCommand);

// Command 2: shows item 1701 when the tree has a preprocessing group, else hides it. Returns 0.
int ShowPreprocessingEntry(ServiceObject* pService, const PEGCommand* pCommand);

// Commands 2, 3 and 7: labels the method in use (item 2000) and shows its item group, hiding the
// other two: the constant method (2100, "C_CONST_LR") while either code switches it on, else by
// "CalcMethod" the AGA8 methods 2, 3 and 19 (2300, "AGA8_DC92_LR") and the SGERG-88 methods 4 to
// 13, 18 and 20 to 23 (2200 with its input lines, "SGERG_LR"). A code without a label (1, 14 to
// 16, and codes outside 1 to 23) hides the label and all three groups; "CalcMethod" 1 and codes
// outside the table are traced.
// Returns 0.
int ShowCalcMethod(ServiceObject* pService, const PEGCommand* pCommand);

// The separate-input lines of the SGERG-88 method `method` (2240 CO2, 2250 H2, 2260 N2) and, in
// ZM1, the density input lines 2220 and 2230.
void ShowSgergInputs(ServiceObject* pService, int32_t method);
