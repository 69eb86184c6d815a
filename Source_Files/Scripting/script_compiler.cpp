/*
 * Turns a script text into instruction records in two passes over the same lines: the first gives
 * each label its value, the second encodes the instructions and applies the directives, so a jump
 * may name a label further down. Both passes must count instructions by the same rule, because the
 * second writes into a list sized by the first. Operand names are looked up among the script's
 * labels before the predefined names, which must be filled in before anything is compiled. Errors
 * are collected without stopping the compile and reach a file only when the script asks.
 */
#include "script_compiler.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AtomicFileWriter.h"
#include "FileHandler.h"
#include "game_wad.h"
#include "script_names.h"

ScriptSymbolTable predefined_symbols;
ScriptSymbolTable label_symbols;

const char* const SCRIPT_ERROR_REPORT_NAME = "vhuultran_error_report.txt";

namespace {

bool tables_ready = false;
std::vector<script_compile_error> compile_errors;
bool report_errors = false;

const int32 TRAP_EVENT_COUNT = NUMBER_OF_SCRIPT_TRAPS - 1;
// Entry e names trap e + 1; trap 0 has no event name, so no _procedure line can set it.
const char* const event_names[TRAP_EVENT_COUNT] = {
    "idle", "load", "init", "tag_switch", "light_switch", "platform_switch", "terminal_enter",
    "terminal_exit", "pattern_buffer", "got_item", "light_activated", "platform_activated"};

const char* const error_formats[] = {
    nullptr,
    "Invalid Instruction Error, Line %d",
    "Invalid Directive Error, Line %d",
    "Invalid Operator Error, Line %d",
    "Unknown Symbol Error, Line %d",
    "Invalid Mode Error, Line %d",
    "Too Few Arguments Error, Line %d",
    "Bad Arguments Error, Line %d"};

char lowered(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Lower-cased and cut into a buffer of capacity + 1.
void lower_into(const char* name, char* out, size_t capacity)
{
  size_t n = 0;
  for (; name[n] && n < capacity; ++n)
    out[n] = lowered(name[n]);
  out[n] = 0;
}

bool is_separator(char c) { return c == ' ' || c == ',' || c == '\t'; }
bool ends_line(char c) { return c == 10 || c == 13 || c == 0 || c == 17; }

// The longest prefix that reads as a decimal number, as a float; 0 without one.
float number_of(const char* token)
{
  // Reads "12abc" as 12, "-.5e2" as -50 and "1e" as 1: an exponent counts only when a digit
  // follows.
  const char* p = token;
  while (*p == ' ')
    ++p;
  const char* start = p;
  if (*p == '+' || *p == '-')
    ++p;
  const char* digits = p;
  while (*p >= '0' && *p <= '9')
    ++p;
  bool any = p > digits;
  if (*p == '.') {
    const char* fraction = ++p;
    while (*p >= '0' && *p <= '9')
      ++p;
    any = any || p > fraction;
  }
  if (!any)
    return 0.0f;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-')
      ++q;
    const char* exponent = q;
    while (*q >= '0' && *q <= '9')
      ++q;
    if (q > exponent)
      p = q;
  }
  // strtod sees only the prefix checked above, so spellings it would accept by itself, such as
  // hexadecimal or "inf", are not read: "0x10" gives 0.
  char number[SCRIPT_TOKEN_CAPACITY + 1];
  const size_t n = std::min(size_t(p - start), sizeof(number) - 1);
  memcpy(number, start, n);
  number[n] = 0;
  // Past the floats' range a number is an infinity, never an undefined narrowing.
  const double value = strtod(number, nullptr);
  if (value > double(FLT_MAX))
    return INFINITY;
  if (value < -double(FLT_MAX))
    return -INFINITY;
  return float(value);
}

// An operand's value and kind.
void evaluate(const char* token, float& value, int16& kind)
{
  // A lookup that misses leaves the kind alone, so it must be 0 beforehand. Labels come first, so
  // a script's label hides a predefined name spelt the same.
  kind = 0;
  if (!token[0] || token[0] == '#') {
    value = SCRIPT_NO_OPERAND;
    return;
  }
  if (label_symbols.lookup(token, &value, &kind))
    return;
  int16 ignored;
  if (predefined_symbols.lookup(token, &value, &ignored))
    return;
  value = number_of(token);
}

void record_error(int16 kind, int32 line) { compile_errors.push_back({kind, int16(line)}); }

// Calls each(line) for every line of the text, each cut to its capacity.
template <typename Each>
void for_each_line(const char* text, Each each)
{
  char line[SCRIPT_LINE_CAPACITY + 1];
  const char* p = text;
  for (;;) {
    size_t n = 0;
    while (!ends_line(*p)) {
      if (n < SCRIPT_LINE_CAPACITY)
        line[n++] = *p;
      ++p;
    }
    line[n] = 0;
    const char end = *p;
    // A CR LF pair ends two lines, the second empty and skipped here; 0 and 17 end the whole text.
    if (n)
      each(line);
    if (end == 0 || end == 17)
      return;
    ++p;
  }
}

void write_error_report()
{
  FileSpecifier report;
  report.set_to_preferences_dir();
  report.append_part(SCRIPT_ERROR_REPORT_NAME);
  // A report that cannot be written is no error of the game's.
  pending_game_error_kept kept;
  write_file_atomically(report, [](FileStream& stream) {
    for (const script_compile_error& e : compile_errors) {
      char text[64];
      const int n = snprintf(text, sizeof(text), error_formats[e.kind], int(e.line));
      // Keeps n at 62 or less, so the newline that replaces the terminator lies inside the 64
      // bytes.
      if (n < 0 || size_t(n) >= sizeof(text) - 1)
        return false;
      text[n] = '\n';
      if (!stream.write(n + 1, text))
        return false;
    }
    return true;
  });
  kept.put_back();
}

} // namespace

// ---- The name tables ----

void ScriptSymbolTable::reset()
{
  // The first 256 entries are the chain heads and stay at their indexes; names that collide are
  // appended behind them.
  entries.assign(NUMBER_OF_CHAINS, entry{NONE, NONE, 0.0f, 0});
  pool.clear();
}

int32 ScriptSymbolTable::chain_of(const char* lowered_name)
{
  // Sums the bytes after the first character and takes bits 12 to 19 of the square, a number from
  // 0 to 255. For "ab" the sum is 98, the square 9604 and the chain 2, and "cb" lands there too.
  uint32 s = 0;
  if (lowered_name[0])
    for (const char* p = lowered_name + 1; *p; ++p)
      s += uint8(*p);
  return int32(((s * s) << 12) >> 24);
}

int32 ScriptSymbolTable::add_name(const char* lowered_name)
{
  const int32 position = int32(pool.size());
  // The terminator is stored as well, so that name_at yields a C string. Entries keep a position,
  // not a pointer, because the pool may move as it grows.
  pool.insert(pool.end(), lowered_name, lowered_name + strlen(lowered_name) + 1);
  return position;
}

void ScriptSymbolTable::insert(const char* name, float value, int16 kind)
{
  char key[SCRIPT_LINE_CAPACITY + 1];
  lower_into(name, key, SCRIPT_LINE_CAPACITY);
  int32 at = chain_of(key);
  if (entries[size_t(at)].name_position == NONE) {
    entries[size_t(at)] = entry{add_name(key), NONE, value, kind};
    return;
  }
  for (;;) {
    entry& e = entries[size_t(at)];
    if (strcmp(name_at(e), key) == 0) {
      e.value = value;
      e.kind = kind;
      return;
    }
    if (e.next == NONE)
      break;
    at = e.next;
  }
  // Here at is the chain's last entry. push_back may move the entries, so the tail is reached by
  // its index again and not through the reference e.
  const int32 added = int32(entries.size());
  const entry fresh{add_name(key), NONE, value, kind};
  entries.push_back(fresh);
  entries[size_t(at)].next = added;
}

bool ScriptSymbolTable::lookup(const char* name, float* value, int16* kind) const
{
  char key[SCRIPT_LINE_CAPACITY + 1];
  lower_into(name, key, SCRIPT_LINE_CAPACITY);
  for (int32 at = chain_of(key); at != NONE;) {
    const entry& e = entries[size_t(at)];
    if (e.name_position == NONE)
      return false;
    if (strcmp(name_at(e), key) == 0) {
      *value = e.value;
      *kind = e.kind;
      return true;
    }
    at = e.next;
  }
  return false;
}

void fill_predefined_symbols()
{
  tables_ready = false;
  predefined_symbols.reset();
  for (const script_name_row* row = predefined_script_names; row->name; ++row)
    predefined_symbols.insert(row->name, float(row->value), 0);
  tables_ready = true;
}

bool script_name_tables_ready() { return tables_ready; }

// ---- Lines ----

void split_script_line(const char* line, script_line_tokens& out)
{
  char text[SCRIPT_LINE_CAPACITY + 1];
  size_t n = 0;
  for (; line[n] && line[n] != '#' && n < SCRIPT_LINE_CAPACITY; ++n)
    text[n] = line[n];
  text[n] = 0;

  out.label[0] = 0;
  const char* rest = text;
  if (strchr(text, ':')) {
    const char* p = text;
    while (*p == ':')
      ++p;
    const char* run = p;
    while (*p && *p != ':')
      ++p;
    // Skips to the first character from 'A' to 'z', a range that holds the underscore too: "12
    // _go: Jump 5" has the label "_go".
    while (run < p && !(*run >= 'A' && *run <= 'z'))
      ++run;
    const size_t length = size_t(p - run);
    memcpy(out.label, run, length);
    out.label[length] = 0;
    rest = *p ? p + 1 : p;
  }

  for (int t = 0; t < 4; ++t) {
    while (is_separator(*rest))
      ++rest;
    size_t k = 0;
    while (*rest && !is_separator(*rest)) {
      // A long token loses its tail, which is still consumed and so never becomes the next
      // operand.
      if (k < SCRIPT_TOKEN_CAPACITY)
        out.tokens[t][k++] = *rest;
      ++rest;
    }
    out.tokens[t][k] = 0;
  }
}

// ---- Compiling ----

const std::vector<script_compile_error>& script_compile_errors() { return compile_errors; }

void compile_script(const char* text, std::vector<compiled_instruction>& instructions)
{
  label_symbols.reset();
  for (int16 t = 0; t < NUMBER_OF_SCRIPT_TRAPS; ++t)
    script_trap(t) = script_event_trap{};
  compile_errors.clear();
  instructions.clear();
  report_errors = false;

  script_line_tokens line;
  float value;
  int16 kind;

  // Pass 1: the labels.
  int32 count = 0;
  int32 variables = 0;
  for_each_line(text, [&](const char* text_line) {
    split_script_line(text_line, line);
    const char* mnemonic = line.tokens[0];
    if (line.label[0]) {
      // 13 is the opcode of define: a label there names a variable, numbered from 0, while any
      // other label is the index of the next instruction.
      if (mnemonic[0] && predefined_symbols.lookup(mnemonic, &value, &kind) && value == 13.0f)
        label_symbols.insert(line.label, float(variables++), 1);
      else
        label_symbols.insert(line.label, float(count), 0);
    }
    if (mnemonic[0] && mnemonic[0] != '_')
      ++count;
  });

  instructions.assign(size_t(count), compiled_instruction{0, 0, 0.0f, 0.0f, 0.0f});

  // Pass 2: the instructions and the directives.
  int32 k = 0;
  for_each_line(text, [&](const char* text_line) {
    split_script_line(text_line, line);
    const char* mnemonic = line.tokens[0];
    if (!mnemonic[0])
      return;
    if (mnemonic[0] == '_') {
      char directive[SCRIPT_TOKEN_CAPACITY + 1], operand[SCRIPT_TOKEN_CAPACITY + 1];
      lower_into(mnemonic, directive, SCRIPT_TOKEN_CAPACITY);
      lower_into(line.tokens[1], operand, SCRIPT_TOKEN_CAPACITY);
      if (strcmp(directive, "_procedure") == 0) {
        for (int32 e = 0; e < TRAP_EVENT_COUNT; ++e)
          if (strcmp(operand, event_names[e]) == 0) {
            script_event_trap& trap = script_trap(int16(e + 1));
            trap = script_event_trap{};
            // current is left at -1 when the index does not fit 16 bits; start keeps it whole.
            trap.current = k <= 32767 ? int16(k) : int16(-1);
            trap.start = k;
            trap.has_procedure = true;
            return;
          }
        // k + 1 counts instructions, not text lines; a directive reports the number of the
        // instruction after it.
        record_error(_script_bad_arguments, k + 1);
      } else if (strcmp(directive, "_report_errors") == 0) {
        if (strcmp(operand, "true") == 0)
          report_errors = true;
        else if (strcmp(operand, "false") == 0)
          report_errors = false;
        else
          record_error(_script_bad_arguments, k + 1);
      } else {
        record_error(_script_invalid_directive, k + 1);
      }
      return;
    }

    compiled_instruction& record = instructions[size_t(k)];
    if (predefined_symbols.lookup(mnemonic, &value, &kind)) {
      record.opcode = int16(script_truncate(value));
    } else {
      // An unknown name still fills its record, so the label indexes from pass 1 stay right.
      record.opcode = 0;
      record_error(_script_invalid_instruction, k + 1);
    }
    int16 kinds[3] = {0, 0, 0};
    float* operands[3] = {&record.op1, &record.op2, &record.op3};
    // The operand that is absent holds SCRIPT_NO_OPERAND and those after it keep the 0 they were
    // assigned.
    for (int i = 0; i < 3; ++i) {
      evaluate(line.tokens[i + 1], *operands[i], kinds[i]);
      if (*operands[i] == SCRIPT_NO_OPERAND)
        break;
    }
    bool valid = true;
    for (int16 kind_of : kinds)
      valid = valid && (kind_of == 0 || kind_of == 1);
    if (valid) {
      // Bit 0 stands for op1, bit 1 for op2, bit 2 for op3, set when that operand is a variable: a
      // variable followed by a number gives 1, two variables give 3.
      record.mode = int16(kinds[0] + 2 * kinds[1] + 4 * kinds[2]);
    } else {
      record.mode = -1;
      record_error(_script_invalid_mode, k + 1);
    }
    ++k;
  });

  if (report_errors && !compile_errors.empty())
    write_error_report();
}
