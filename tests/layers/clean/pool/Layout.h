#pragma once
#include "xml/Document.h"
