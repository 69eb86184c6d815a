// The script language's compiler: script texts into instruction lists, and
// the name tables it looks names up in.
#ifndef CORVANE_SCRIPT_COMPILER_H
#define CORVANE_SCRIPT_COMPILER_H

#include <vector>

#include "cstypes.h"
#include "script_state.h"

// A hash table of names, each with a value and a kind (0 a number or an
// instruction's label, 1 a variable).  Names are kept in lower case (A to Z
// only), cut to 255 characters.
class ScriptSymbolTable {
public:
  static constexpr int32 NUMBER_OF_CHAINS = 256;

  ScriptSymbolTable() { reset(); }
  // Leaves only the empty chain heads.
  void reset();
  // A name already there takes the new value and kind.
  void insert(const char* name, float value, int16 kind);
  bool lookup(const char* name, float* value, int16* kind) const;

  int32 entry_count() const { return int32(entries.size()); }
  // The chain a name is kept in.
  static int32 chain_of(const char* lowered_name);

private:
  static constexpr int32 NONE = -1;
  struct entry {
    int32 name_position; // in the pool; NONE for an empty head
    int32 next;          // the chain's next entry; NONE at its end
    float value;
    int16 kind;
  };
  const char* name_at(const entry& e) const { return &pool[size_t(e.name_position)]; }
  int32 add_name(const char* lowered_name);

  std::vector<entry> entries;
  std::vector<char> pool;
};

// The instruction names and constants; filled once at start.
extern ScriptSymbolTable predefined_symbols;
// The labels of the script compiled last.
extern ScriptSymbolTable label_symbols;

// Fills predefined_symbols from the table of predefined names.
void fill_predefined_symbols();
bool script_name_tables_ready();

enum script_error_kind {
  _script_invalid_instruction = 1,
  _script_invalid_directive,
  _script_invalid_operator,
  _script_unknown_symbol,
  _script_invalid_mode,
  _script_too_few_arguments,
  _script_bad_arguments
};
struct script_compile_error {
  int16 kind;
  int16 line; // the instruction line it arose at, from 1
};

// The longest line and the longest token a script may use; longer ones are cut.
const int SCRIPT_LINE_CAPACITY = 255;
const int SCRIPT_TOKEN_CAPACITY = 63;

// One line split: its label (empty when none), its mnemonic and three operands.
struct script_line_tokens {
  char label[SCRIPT_LINE_CAPACITY + 1];
  char tokens[4][SCRIPT_TOKEN_CAPACITY + 1];
};
void split_script_line(const char* line, script_line_tokens& out);

// Compiles a NUL-terminated text into the instructions and the traps; the
// errors stay readable until the next compile.  With the report switch on
// and an error found, writes the error report.
void compile_script(const char* text, std::vector<compiled_instruction>& instructions);
const std::vector<script_compile_error>& script_compile_errors();
// The name of the error report in the preferences directory.
extern const char* const SCRIPT_ERROR_REPORT_NAME;

#endif
