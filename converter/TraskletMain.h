#pragma once
// The program block of Trasklet. A converting run with at least three arguments makes no
// window and needs no display; every other start opens the window.
int TraskletMain(int argc, char** argv);
