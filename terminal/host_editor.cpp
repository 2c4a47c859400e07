// The host editor (placeholder).
#include "host_editor.h"

void host_editor() {}
