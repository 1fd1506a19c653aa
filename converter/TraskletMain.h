#pragma once
// The program block of Trasklet. A converting run with at least three arguments makes no
// window and needs no display; "--help" and "--version" print and end; every other start opens
// the window, and ends with the usage and exit status 2 when there is no display for it.
int TraskletMain(int argc, char** argv);
