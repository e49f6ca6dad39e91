// The program's start-up, callable in-process.
#pragma once

// Initialises the application, creates Form1 from its description and runs
// the message loop until the window is closed. programPath names the program
// file (the application's title comes from it); nothing else of the command
// line is used. Failures at start-up are shown in the error box. Returns the
// exit status, always 0.
int CannyEdgeMain(const char* programPath);
