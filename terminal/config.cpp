// The settings file (placeholder until the reader and writer land).
#include "config.h"

char cfg_path[CFG_PATH_BYTES];

void load_config() {}
void save_config() {}
