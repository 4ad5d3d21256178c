// The subcommands of modtool, one source file each.
#pragma once

int runRender(int argc, char** argv);
int runLength(int argc, char** argv);
int runBench(int argc, char** argv);
