#pragma once
// Resource ids shared by Cobranth.rc and the window code.
#define IDI_COBRANTH 101
