#pragma once

// The program's font and colours, and Qt's own texts in Chinese, for the program and
// for anything that renders its windows.
void applyProgramLook();
