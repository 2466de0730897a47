/*
 * The Windows entry point: hands control to shell::run and returns its exit code.
 */
#include "shell/win32/run.hpp"

int main() { return shell::run(); }
