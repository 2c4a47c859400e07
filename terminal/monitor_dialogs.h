// The Monitor Options and Port Selection dialogs.
#pragma once

// Opens Monitor Options; returns when the dialogs close.
void monitor_options();
