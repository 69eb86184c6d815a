// Parsing one block of ZML text in memory.
#include "XML_DataBlock.h"

#include <cstdio>
#include <cstdlib>

#include "Logging.h"
#include "csalerts.h"

// More errors than this in one block are counted but not shown.
static const int32 MAXIMUM_SHOWN_ERRORS = 6;

bool XML_DataBlock::fetch_next_chunk()
{
  // A length of 0 or less is an empty text (maps may carry empty scripts);
  // a length without a buffer is the caller's mistake.
  if (BufLen > 0) vassert(Buffer);
  else BufLen = 0;
  LastOne = true;
  return true;
}

void XML_DataBlock::on_read_error()
{
  fprintf(stderr, "Error in reading data/resources from object %s\n", get_source_name());
  exit(1);
}

void XML_DataBlock::on_parse_error(const char* text, int line)
{
  fprintf(stderr, "XML parsing error: %s at line %d in object %s\n", text, line, get_source_name());
}

void XML_DataBlock::on_interpret_error(const char* message)
{
  if (interpret_error_count <= MAXIMUM_SHOWN_ERRORS) logNote("%s", message);
  else if (interpret_error_count == MAXIMUM_SHOWN_ERRORS + 1) logNote("(more errors not shown)");
}

bool XML_DataBlock::should_abort()
{
  return interpret_error_count > MAXIMUM_SHOWN_ERRORS;
}
