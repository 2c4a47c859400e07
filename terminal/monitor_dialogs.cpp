// The monitor dialogs (placeholder).
#include "monitor_dialogs.h"

void monitor_options() {}
