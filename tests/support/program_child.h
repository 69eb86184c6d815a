// The program run in a child of the test process, in a directory of its own:
//
//   const pid_t child = start_program_child(dir.path(), [&] { ...; std::exit(0); });
//
// The child works in the directory, keeps its log in "Corvane Log.txt" and
// its standard output and error in "stdout.txt" and "stderr.txt" there, and
// starts as a program just started: none of the level loader's
// once-a-program warnings given yet, whatever earlier tests of this process
// gave.  The body ends the child itself (a body that returns ends it with
// status 91).  The child's pid, -1 when the fork failed.
#ifndef CORVANE_TEST_PROGRAM_CHILD_H
#define CORVANE_TEST_PROGRAM_CHILD_H

#include <functional>
#include <string>
#include <sys/types.h>

pid_t start_program_child(const std::string& directory, const std::function<void()>& body);

#endif
