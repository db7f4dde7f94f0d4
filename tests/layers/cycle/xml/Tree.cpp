#include "xml/Tree.h"
#include "xml/Reader.h"
