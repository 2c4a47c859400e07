// The host editor dialog " Config Hosts ".
#pragma once

// Opens the host editor; returns when it closes.
void host_editor();
