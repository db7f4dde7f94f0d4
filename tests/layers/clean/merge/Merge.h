#pragma once
#include "codelist/Codes.h"
