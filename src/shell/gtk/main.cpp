/*
 * Passes the command line to shell::run, whose status ends the process.
 */
#include "shell/gtk/run.hpp"

int main(int argc, char** argv) { return shell::run(argc, argv); }
