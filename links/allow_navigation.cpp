#include "links/allow_navigation.h"

void AllowNavigation(HostServices&) {}
