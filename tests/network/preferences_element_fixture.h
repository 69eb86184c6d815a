// One element of the preferences under test: its defaults put in force before
// and after each test, its parser under an empty root, a parse that records
// the warnings, and the writer's lines caught as text.
#ifndef CORVANE_TEST_PREFERENCES_ELEMENT_FIXTURE_H
#define CORVANE_TEST_PREFERENCES_ELEMENT_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "XML_ElementParser.h"
#include "zml_fixtures.h"

template <void (*Defaults)(), XML_ElementParser* (*Parser)(), void (*Write)(FILE*)>
class PreferencesElementTest : public testing::Test {
protected:
  void SetUp() override
  {
    Defaults();
    root.attach_child(Parser());
  }
  void TearDown() override { Defaults(); }

  bool parse(const std::string& text)
  {
    block.interpret_errors.clear();
    return parse_block(block, &root, text);
  }

  static std::string written()
  {
    char* text = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&text, &size);
    Write(file);
    fclose(file);
    std::string lines(text, size);
    free(text);
    return lines;
  }

  XML_ElementParser root{""};
  RecordingDataBlock block;
};

#endif
