/*
 * Passes the command line to runApp, whose result becomes the exit status.
 */
#include "app/app.h"

int main(int argc, char** argv) { return vorna::runApp(argc, argv); }
