#pragma once
// Trasklet's own version information, shown on its version page.

#define TRASKLET_PRODUCT_NAME "Dovetrask"
#define TRASKLET_FILE_VERSION "0.1.0.0"
#define TRASKLET_LEGAL_COPYRIGHT "Copyright (C) Tollimar"
#define TRASKLET_URL ""
#define TRASKLET_MAIL ""
