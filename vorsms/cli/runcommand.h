// vorsms from its command line to its exit status: the command found in the
// table, its options and operands checked, its history opened, then its
// work run here over a port it opens, or handed to a watch of the port.
#pragma once

int RunCommandLine(int argc, char **argv);
