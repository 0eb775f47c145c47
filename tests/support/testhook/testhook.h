#pragma once
// A hook for the tests that stop the program at random moments while it
// saves (scripts/killtest.sh), reached only through the environment and built
// only into the test program veltrano-testhook (the window's main with
// VELTRANO_TEST_HOOK); the shipped veltrano has none. With
// VELTRANO_TEST_SAVE=FILE.PLU the program, once its window shows, uploads the
// items named in VELTRANO_TEST_UPLOAD (a comma list of plu, department,
// recycling, parameter) or else fills the tables with test data, saves the
// item file set as FILE.PLU the way Save As does, and quits: exit status 0
// when the set was saved, 1 when not (the reason on stderr, no message box).
// Without the variable it does nothing.

class TMainForm;

// True when the hook runs: it ends the application itself.
bool StartTestHook(TMainForm &form);
