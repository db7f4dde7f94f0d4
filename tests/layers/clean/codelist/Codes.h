#pragma once
#include "pool/Layout.h"
