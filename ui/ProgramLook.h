#pragma once

// The program's font and colours, for the program and for anything that renders its windows.
void applyProgramLook();
