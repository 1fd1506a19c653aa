#pragma once
// The program's one version (project() of CMakeLists.txt through a generated header) and what
// the about box, the bug report, the automation object and --version say of the program.

#include "RUV/RuvFileUtils.h"

#include <QString>

// "0.1.0" and the like.
QString WendlarixVersionText();
// What a version resource would hold: product, company, version, copyright, home page.
TFileVersionInfo WendlarixVersionInfo();
// The credits the about box shows below its caption.
QString WendlarixCredits();
// Tells the application object (and through it the module-version registry) the version.
void RegisterWendlarixVersion();
