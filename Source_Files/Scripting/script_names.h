// The predefined names of the script language: its instruction names with
// their opcodes, then its named constants.
#ifndef CORVANE_SCRIPT_NAMES_H
#define CORVANE_SCRIPT_NAMES_H

#include "cstypes.h"

struct script_name_row {
  const char* name; // null in the row that ends the table
  int32 value;
};

const int32 NUMBER_OF_SCRIPT_INSTRUCTION_NAMES = 119;
const int32 NUMBER_OF_SCRIPT_CONSTANTS = 611;
const int32 NUMBER_OF_PREDEFINED_SCRIPT_NAMES = NUMBER_OF_SCRIPT_INSTRUCTION_NAMES + NUMBER_OF_SCRIPT_CONSTANTS;

// The instruction names first, then the constants, then the null row.
extern const script_name_row predefined_script_names[NUMBER_OF_PREDEFINED_SCRIPT_NAMES + 1];

#endif
